/*
 * Runs a DownLoadManager against a local HTTP test server and compares what ends up on disk, in
 * the signals and in the receive records. Most tests build their own manager, attach signal spies,
 * call downloadFile and let the event loop run until the expected number of signals has arrived.
 * They share one server, one cache tree and one catcher of opened URLs, so the tree, the records
 * and the catcher are emptied before each test. The later tests cover opening received files,
 * choosing folders and sweeping away partial copies, for which a child process is forked to leave
 * real ones behind.
 */
#include "media/downloadmanager.h"
#include "platform/stagedfile.h"
#include "shell/chatfilename.h"
#include "shell/fileio.h"
#include "tests/support/oaserver.h"
#include "tests/support/openedurls.h"
#include "tests/support/testfiles.h"

#include <QDate>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TestSupport::readFile;
using TestSupport::writeFile;

// Byte i is i % 251, so pattern(300) starts again from 0 at byte 251. The period divides no
// power-of-two block size, so a block lost, repeated or moved during a transfer changes the
// content. A shorter pattern is a prefix of a longer one; only the length tells them apart.
QByteArray pattern(qint64 size)
{
    QByteArray out(int(size), '\0');
    for (int i = 0; i < out.size(); ++i)
        out[i] = char(i % 251);
    return out;
}

// Ends in a slash so that file names can be appended directly; tests that need the folder itself
// cut off the last character. The month comes from the clock at each call.
QString cacheFolder(const QString &kind)
{
    return FileIo::documentsLocation() + "/lumora_kvt/Cache/" + kind + "/" +
           QDate::currentDate().toString("yyyy-MM") + "/";
}

// Sorted by name. Hidden entries are not listed, so a partial copy such as ".x.part-…" does not
// show up here, and a folder that doesn't exist gives an empty list.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Qt Test calls the private slots in the order they are declared, and runs a slot once per row of
// its "_data" partner. The helpers below the second "private:" are not slots and so are not run as
// tests.
class TestDownLoadManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(m_oa.start(), qPrintable(m_oa.errorText()));
        QDir().mkpath(FileIo::dataFolder());
    }
    // Called before every test and every data row. The rows of completionBySize, for example,
    // reuse the name f.bin, and a file left by the row before would make the next arrival a second
    // one, stored under a stamped name.
    void init()
    {
        QDir(FileIo::documentsLocation() + "/lumora_kvt/Cache").removeRecursively();
        QFile::remove(FileIo::receiveRecordsFilePath());
        m_catcher.urls.clear();
    }

    void secondArrivalIsStamped()
    {
        // Three downloads share one name. The first keeps it, the second gets its send time worked
        // into the name, and the third resolves to that same stamped name and replaces it, so two
        // files remain, of 100 and 300 bytes. Each is awaited before the next starts, so that it
        // meets the files already in place.
        DownLoadManager manager;
        QSignalSpy finished(&manager, &DownLoadManager::signalReplyFinished);
        const QString url = m_oa.url("/test/blob/100/x");
        manager.downloadFile(url, "report.pdf", "1", "1714572202", "jid-1", "u1");
        QTRY_COMPARE(finished.count(), 1);
        manager.downloadFile(m_oa.url("/test/blob/200/x"), "report.pdf", "1", "1714572999", "jid-1",
                             "u2");
        QTRY_COMPARE(finished.count(), 2);
        // The same moment as the second download, in milliseconds instead of seconds; both forms
        // must give one stamp.
        manager.downloadFile(m_oa.url("/test/blob/300/x"), "report.pdf", "1", "1714572999000",
                             "jid-1", "u3");
        QTRY_COMPARE(finished.count(), 3);

        const QString folder = cacheFolder("file");
        const QString stamped = "report" + ChatFileName::stamp("1714572999") + ".pdf";
        QCOMPARE(filesIn(folder), QStringList({"report.pdf", stamped}));
        QCOMPARE(readFile(folder + "report.pdf"), pattern(100));
        QCOMPARE(readFile(folder + stamped), pattern(300));
        // The signal carries the name as requested, even when the file was stored under the
        // stamped one.
        for (const QList<QVariant> &signal : finished) {
            QCOMPARE(signal.at(0).toInt(), 300);
            QCOMPARE(signal.at(1).toString(), QString("report.pdf"));
            QCOMPARE(signal.at(2).toString(), QString("jid-1"));
        }
        FileIo io;
        // The records are kept per message id, which is how two files received under one name are
        // told apart.
        QCOMPARE(io.readiniRevfilenotes("report.pdf", "", "u3"), folder + stamped);
        QCOMPARE(io.readiniRevfilenotes("report.pdf", "", "u1"), folder + "report.pdf");
        QVERIFY(io.findfilepathissame("report.pdf", "1714572999000", "other"));
    }

    void voiceIsReplaced()
    {
        // Type "3" overwrites instead of stamping. The second body is far shorter than the first,
        // so any tail left over from the 3000000 bytes would show in the comparison. The code is
        // 666 for both sizes, whereas a type "1" file changes code above 2 MiB.
        DownLoadManager manager;
        QSignalSpy finished(&manager, &DownLoadManager::signalReplyFinished);
        manager.downloadFile(m_oa.url("/test/blob/3000000/v"), "a.amr", "3", "1", "j", "u1");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        manager.downloadFile(m_oa.url("/test/blob/50/v"), "a.amr", "3", "2", "j", "u2");
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(finished.at(0).at(0).toInt(), 666);
        QCOMPARE(finished.at(1).at(0).toInt(), 666);
        QCOMPARE(filesIn(cacheFolder("voice")), QStringList{"a.amr"});
        QCOMPARE(readFile(cacheFolder("voice") + "a.amr"), pattern(50));
    }

    void completionBySize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("code");
        // 2 MiB is 2 * 1024 * 1024 = 2097152 bytes. That size still reports 300, and a single byte
        // more reports 200.
        QTest::newRow("2 MiB") << "/test/blob/2097152/f"
                               << "1" << 300;
        QTest::newRow("one byte more") << "/test/blob/2097153/f"
                                       << "1" << 200;
        QTest::newRow("picture, small") << "/test/blob/10/f"
                                        << "2" << 300;
        // An empty body reports 200, the same code as a large file, although it lies below the
        // limit.
        QTest::newRow("empty body") << "/test/blob/0/f"
                                    << "1" << 200;
    }
    void completionBySize()
    {
        QFETCH(QString, path);
        QFETCH(QString, type);
        QFETCH(int, code);
        DownLoadManager manager;
        QSignalSpy finished(&manager, &DownLoadManager::signalReplyFinished);
        QSignalSpy progress(&manager, &DownLoadManager::signalDownloadProcess);
        manager.downloadFile(m_oa.url(path), "f.bin", type, "1", "j", "u");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(finished.at(0).at(0).toInt(), code);
        // The path starts with a slash, so section 0 is empty, 1 is "test", 2 is "blob" and 3 is
        // the size.
        const qint64 size = path.section('/', 3, 3).toLongLong();
        // With an empty body there may be no progress signal at all, and last() must not be called
        // on an empty spy.
        if (size > 0) {
            QCOMPARE(progress.last().at(0).toLongLong(), size);
            QCOMPARE(progress.last().at(1).toLongLong(), size);
            QCOMPARE(readFile(cacheFolder(type == "2" ? "img" : "file") + "f.bin"), pattern(size));
        }
    }

    void secondDownloadIsQueued()
    {
        DownLoadManager manager;
        QSignalSpy finished(&manager, &DownLoadManager::signalReplyFinished);
        // The server holds this reply back until release("first"), which keeps the first download
        // running while the second is added. queuedCount() counts only the one that waits.
        manager.downloadFile(m_oa.url("/test/blob/5000/a?gate=first"), "first.txt", "1", "1", "ja",
                             "u1");
        manager.downloadFile(m_oa.url("/test/blob/7000/b"), "second.txt", "1", "1", "jb", "u2");
        QCOMPARE(manager.queuedCount(), 1);
        // Keeps the event loop running long enough for the ungated second download to finish, had
        // it been started alongside the first.
        QTest::qWait(300);
        QCOMPARE(finished.count(), 0);
        m_oa.release("first");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
        QCOMPARE(finished.at(0).at(1).toString(), QString("first.txt"));
        QCOMPARE(finished.at(0).at(2).toString(), QString("ja"));
        QCOMPARE(finished.at(1).at(1).toString(), QString("second.txt"));
        QCOMPARE(finished.at(1).at(2).toString(), QString("jb"));
        QCOMPARE(readFile(cacheFolder("file") + "second.txt"), pattern(7000));
        QVERIFY(manager.isIdle());
    }

    void namesReducedToOneComponent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::newRow("folder parts") << "sub/../report.pdf"
                                      << "report.pdf";
        QTest::newRow("climbing out") << "../../../etc/x.conf"
                                      << "x.conf";
        QTest::newRow("backslashes") << "..\\..\\win.ini"
                                     << "win.ini";
        // Nothing usable is left of this name, so the download is dropped with neither a finished
        // nor an error signal.
        QTest::newRow("dotdot only") << ".."
                                     << "";
    }
    void namesReducedToOneComponent()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        DownLoadManager manager;
        QSignalSpy finished(&manager, &DownLoadManager::signalReplyFinished);
        QSignalSpy failed(&manager, &DownLoadManager::signalDownloadError);
        manager.downloadFile(m_oa.url("/test/blob/10/x"), name, "1", "1", "j", "u");
        // Shows that the queue moves on after an odd name, including one that was dropped. It also
        // gives the test something to wait for in that case.
        manager.downloadFile(m_oa.url("/test/blob/20/x"), "after.txt", "1", "1", "j", "u");
        QTRY_COMPARE(finished.count(), stored.isEmpty() ? 1 : 2);
        QCOMPARE(failed.count(), 0);
        QStringList expected{"after.txt"};
        if (!stored.isEmpty())
            expected << stored;
        // filesIn returns names in sorted order, so the expected list has to be sorted as well.
        expected.sort();
        QCOMPARE(filesIn(cacheFolder("file")), expected);
        // A name that kept its folder parts could have created another folder next to "file".
        QCOMPARE(QDir(FileIo::documentsLocation() + "/lumora_kvt/Cache")
                     .entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{"file"});
    }

    void failedDownloadLeavesNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("http 404") << "/test/blob/4000/x?status=404";
        QTest::newRow("http 500") << "/test/blob/4000/x?status=500";
        // The reply breaks off part-way through the body, so some data has already arrived when
        // the error comes.
        QTest::newRow("connection cut") << "/test/blob/3000000/x?cut=1000000";
    }
    void failedDownloadLeavesNothing()
    {
        QFETCH(QString, path);
        DownLoadManager manager;
        QSignalSpy finished(&manager, &DownLoadManager::signalReplyFinished);
        QSignalSpy failed(&manager, &DownLoadManager::signalDownloadError);
        manager.downloadFile(m_oa.url(path), "broken.bin", "1", "1", "j", "u-broken");
        // Queued behind the failing download. Downloads run one after another, so once this one
        // has finished the failure is settled and can be checked without a further wait.
        manager.downloadFile(m_oa.url("/test/blob/10/x"), "good.bin", "1", "1", "j", "u-good");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(finished.at(0).at(1).toString(), QString("good.bin"));
        QCOMPARE(filesIn(cacheFolder("file")), QStringList{"good.bin"});
        // A failed download must not leave a record either, or a later lookup by its id would lead
        // to a file that doesn't exist.
        QCOMPARE(FileIo().readiniRevfilenotes("broken.bin", "", "u-broken"), QString());
    }

    void monthFolderCannotBeCreated()
    {
        // A plain file stands where the month folder should be.
        const QString month = cacheFolder("file").chopped(1);
        writeFile(month, "in the way");
        // Has the same name as the download that is about to fail, but lies in the picture folder;
        // the failure must not touch it.
        writeFile(cacheFolder("img") + "kept.png", "picture");
        DownLoadManager manager;
        QSignalSpy finished(&manager, &DownLoadManager::signalReplyFinished);
        QSignalSpy failed(&manager, &DownLoadManager::signalDownloadError);
        // The server is shared by all tests, so the request count checked at the end has to start
        // from zero here.
        m_oa.clearRequests();
        manager.downloadFile(m_oa.url("/test/blob/10/x"), "kept.png", "1", "1", "j", "u");
        // Checked without running the event loop: the error is signalled before downloadFile
        // returns. No request is sent for it, so the server sees only the picture's.
        QCOMPARE(failed.count(), 1);
        manager.downloadFile(m_oa.url("/test/blob/10/x"), "pic.png", "2", "1", "j", "u");
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(readFile(month), QByteArray("in the way"));
        QCOMPARE(readFile(cacheFolder("img") + "kept.png"), QByteArray("picture"));
        QCOMPARE(m_oa.requests().size(), 1);
    }

    void pictureReplacesFile()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("face.png");
        writeFile(target, QByteArray(5000, 'z'));
        DownLoadManager manager;
        // downloadPicture takes a full target path and replaces the file there without stamping.
        // The test polls the file's content for the result.
        manager.downloadPicture(m_oa.url("/test/blob/300/p"), target);
        QTRY_COMPARE(readFile(target), pattern(300));
        manager.downloadPicture(m_oa.url("/test/blob/40/p?status=404"), target);
        // A failed picture download changes nothing that could be polled for, so the test waits a
        // fixed time and then checks that the earlier picture is intact.
        QTest::qWait(300);
        QCOMPARE(readFile(target), pattern(300));
    }

    void exploreFetchesIntoMonthFolder()
    {
        QTemporaryDir dir;
        const QString script = dir.filePath("browser.sh");
        const QString argsFile = dir.filePath("args.txt");
        // A shell script plays the part of the file browser and writes each argument it receives
        // on a line of its own. Comparing the whole output therefore also proves that exactly one
        // argument was passed.
        writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argsFile.toUtf8() + "'\n");
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        DownLoadManager manager;
        QSignalSpy finished(&manager, &DownLoadManager::signalReplyFinished);
        manager.startExploreExe(script, "../../outside.txt", m_oa.url("/test/blob/77/o"));
        QString folder = cacheFolder("file");
        // The browser is given the folder without its trailing slash.
        folder.chop(1);
        QTRY_COMPARE(readFile(folder + "/outside.txt"), pattern(77));
        QTRY_COMPARE(readFile(argsFile), QDir::toNativeSeparators(folder).toUtf8() + "\n");
        QVERIFY(!QFile::exists(FileIo::documentsLocation() + "/lumora_kvt/outside.txt"));
        // A download started this way doesn't announce itself through signalReplyFinished, so the
        // test follows the files instead.
        QCOMPARE(finished.count(), 0);
        QVERIFY(manager.isIdle());
    }

    void startExeFallsBack()
    {
        const QString folder = cacheFolder("file");
        const QString plain = folder + "r.pdf";
        const QString stamped = folder + "r" + ChatFileName::stamp("1714572202") + ".pdf";
        QTemporaryDir dir;
        const QString recorded = dir.filePath("rec.pdf");
        writeFile(recorded, "r");
        writeFile(stamped, "s");
        // Ties the id "uu" to a file outside the cache, which startExe must prefer over anything
        // derived from the path it is given.
        FileIo().writeiniRevfilenotes(recorded, "r.pdf", "", "uu");

        DownLoadManager manager;
        // The order tried is recorded file, stamped name, plain path. With the flag set, the
        // folder is opened instead of the file. Files are removed between the calls to force each
        // fallback in turn; the plain file never exists, yet its path is still opened as the last
        // resort.
        manager.startExe("", plain, "1714572202", false, "uu");
        manager.startExe("", plain, "1714572202", true, "uu");
        QFile::remove(recorded);
        manager.startExe("", plain, "1714572202000", false, "uu");
        QFile::remove(stamped);
        manager.startExe("", plain, "1714572202", false, "uu");
        manager.startExe("", plain, "1714572202", true);
        // The file was removed above, so both calls show that the path is used as given, without a
        // check that it exists.
        manager.startSendfileExe(recorded, true);
        manager.startSendfileExe(recorded);
        const QList<QUrl> expected{
            QUrl::fromLocalFile(recorded),          QUrl::fromLocalFile(dir.path()),
            QUrl::fromLocalFile(stamped),           QUrl::fromLocalFile(plain),
            QUrl::fromLocalFile(folder.chopped(1)), QUrl::fromLocalFile(dir.path()),
            QUrl::fromLocalFile(recorded)};
        QCOMPARE(m_catcher.urls, expected);
    }

    void folders_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("kind");
        QTest::newRow("file") << "1"
                              << "file";
        QTest::newRow("picture") << "2"
                                 << "img";
        QTest::newRow("voice") << "3"
                               << "voice";
    }
    void folders()
    {
        QFETCH(QString, type);
        QFETCH(QString, kind);
        DownLoadManager manager;
        QCOMPARE(manager.strGetFilePath(type), cacheFolder(kind));
        // Asking for the path must not create the folder.
        QVERIFY(!QFileInfo::exists(cacheFolder(kind)));
    }
    // What downloads killed half-way leave in the month folders goes at the next start,
    // and nothing else: not the copy a running download writes, not one written to
    // lately (an older client's, which holds no lock), not the user's own files, not a
    // link.
    void leftoversOfKilledDownloadsGoAtStart()
    {
        const QString file = cacheFolder("file");
        const QString picture = cacheFolder("img");
        // A month long past, so the sweep has to visit all month folders and not just the current
        // one.
        const QString oldVoice = FileIo::documentsLocation() + "/lumora_kvt/Cache/voice/2020-01/";
        for (const QString &folder : {file, picture, oldVoice})
            QVERIFY(QDir().mkpath(folder));
        const QString killedFile = leaveKilledDownload(file, "report.pdf");
        const QString killedPicture = leaveKilledDownload(picture, "pic.png");
        const QString killedVoice = leaveKilledDownload(oldVoice, "v.wav");
        const QString recent = leaveKilledDownload(file, "recent.bin", false);
        QVERIFY(!killedFile.isEmpty() && !killedPicture.isEmpty() && !killedVoice.isEmpty() &&
                !recent.isEmpty());

        // Held open by this process throughout the sweep, in the place of a download in progress.
        Platform::StagedFile running;
        QString error;
        QVERIFY2(running.open(file, "running.bin", false, &error), qPrintable(error));
        QVERIFY(running.write("half", 4));
        const QString runningPath = file + entryStartingWith(file, ".running.bin.part-");
        // Made old after the write, which would have refreshed its time. Its age no longer
        // protects it, so only the lock can.
        QVERIFY(makeOld(runningPath));
        // Old enough to go, but without the leading dot and the ".part-" ending of a staged copy.
        const QString users = file + "notes.txt.part";
        QVERIFY(writeFile(users, "the user's"));
        QVERIFY(makeOld(users));
        const QString elsewhere = m_dir.filePath("elsewhere.bin");
        QVERIFY(writeFile(elsewhere, "outside"));
        const QString link = file + ".link.bin.part-abc";
        QVERIFY(QFile::link(elsewhere, link));

        // Getting the shared instance performs the sweep, and the files must be gone by the time
        // the call returns.
        QVERIFY(DownLoadManager::instance());
        for (const QString &gone : {killedFile, killedPicture, killedVoice})
            QVERIFY2(!QFileInfo::exists(gone), qPrintable(gone));
        for (const QString &kept : {recent, runningPath, users})
            QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
        // isSymLink looks at the link itself, while exists() would follow it to its target.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(elsewhere), QByteArray("outside"));
        // The running download still puts its file in place.
        QVERIFY(running.commit());
        QCOMPARE(readFile(file + "running.bin"), QByteArray("half"));
        // A second sweep removes nothing: what was spared the first time is still spared.
        QCOMPARE(DownLoadManager::removeLeftovers(), 0);
    }

    void downloadPathUsesSendMonth()
    {
        DownLoadManager manager;
        // Noon in the middle of a month, so no time zone offset can move the date into another
        // month.
        const QDateTime sent = QDateTime(QDate(2024, 5, 15), QTime(12, 0));
        const QString expected = FileIo::documentsLocation() + "/lumora_kvt/Cache/file/2024-05/";
        QCOMPARE(manager.getDownloadPath(QString::number(sent.toSecsSinceEpoch())), expected);
        QCOMPARE(manager.getDownloadPath(QString::number(sent.toMSecsSinceEpoch())), expected);
        // A configured save path replaces only the documents folder at the front; the part from
        // "/lumora_kvt" on stays the same.
        FileIo().writeIniFile("openfiledialog", "savepath", "/srv/elsewhere");
        QCOMPARE(manager.getDownloadPath(QString::number(sent.toSecsSinceEpoch())),
                 QString("/srv/elsewhere/lumora_kvt/Cache/file/2024-05/"));
        // init() doesn't reset this setting, so it is undone here.
        FileIo().writeIniFile("openfiledialog", "savepath", "");
    }

private:
    // Gives the name only if exactly one entry matches, and an empty string for none or several.
    // Staged copies start with a dot, so hidden entries have to be included. The start is used as
    // a wildcard pattern.
    static QString entryStartingWith(const QString &folder, const QString &start)
    {
        const QStringList names =
            QDir(folder).entryList({start + "*"}, QDir::Files | QDir::Hidden | QDir::System);
        return names.size() == 1 ? names.first() : QString();
    }
    // A file not written to for two hours.
    static bool makeOld(const QString &path)
    {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - 7200;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        // Sets the access and modification times; for a link, those of the link itself and not of
        // its target.
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times,
                           AT_SYMLINK_NOFOLLOW) == 0;
    }
    // The unfinished copy of a download whose program was killed half-way (a child process
    // that writes part of it and ends at once); old unless told otherwise. Its path.
    static QString leaveKilledDownload(const QString &folder, const QString &name, bool old = true)
    {
        // A real process is needed here, because the copy must outlast its writer while no running
        // process holds its lock any more.
        const pid_t child = ::fork();
        if (child == 0) {
            Platform::StagedFile staged;
            QString error;
            // _exit ends the child without running destructors, so the StagedFile gets no chance
            // to tidy up its copy. It also keeps the child from running the exit handlers
            // inherited from the test program.
            if (staged.open(folder, name, false, &error) && staged.write("half", 4))
                ::_exit(0);
            ::_exit(1);
        }
        int status = 0;
        // The failed fork is tested first, since waitpid with -1 would wait for any child. Every
        // failure gives an empty path, which the caller checks for.
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            return QString();
        const QString entry = entryStartingWith(folder, "." + name + ".part-");
        if (entry.isEmpty() || (old && !makeOld(folder + entry)))
            return QString();
        return folder + entry;
    }

    // Lies outside the cache tree, so init() doesn't clear it.
    QTemporaryDir m_dir;
    TestSupport::OaServer m_oa;
    // Stands in for the desktop's handler of file URLs.
    TestSupport::OpenedUrls m_catcher{{"file"}};
};

// Creates a QCoreApplication, which supplies the event loop for network and timers without needing
// a display. The moc output is included below because the Q_OBJECT class is declared in a source
// file.
QTEST_GUILESS_MAIN(TestDownLoadManager)
#include "tst_downloadmanager.moc"
