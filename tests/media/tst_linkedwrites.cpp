/*
 * Plants a symbolic link somewhere below the client's data folder, performs one kind of write and
 * verifies that nothing behind the link has changed. Each row names the place of the link, whether
 * it points to a file or a folder, and the write to try; one test function plants the link, takes
 * a snapshot of the outside folder, runs the matching case and compares. How a refusal shows
 * differs by write: an error signal, a message box, an empty or false result, or a line in the
 * captured log. init() resets dialogs, log and data folder, since these carry over between rows.
 */
#include "media/chatvoicemessage.h"
#include "media/downloadmanager.h"
#include "media/screenshot.h"
#include "shell/fileio.h"
#include "tests/support/capturedlog.h"
#include "tests/support/rawhttpserver.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using TestSupport::RawHttpServer;
using TestSupport::readFile;
using TestSupport::writeFile;

// Has the form of the cache's month folders, such as "2024-05", so rows can place a link exactly
// where the client would write.
QString month()
{
    return QDate::currentDate().toString("yyyy-MM");
}

// Every entry below the folder with its content (links as links, with their target).
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    // Without FollowSymlinks the iterator lists a link but does not descend into it, so the
    // snapshot stays within the folder.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // isSymLink() has to be asked first, because isDir() looks through a link at its target.
        // File contents are stored along with the names, so an overwritten file counts as a change
        // just as a new one does.
        entries.insert(path, info.isSymLink() ? "link to " + info.symLinkTarget().toUtf8()
                             : info.isDir()   ? QByteArray("folder")
                                              : readFile(path));
    }
    return entries;
}

} // namespace

// A link planted at any step below the client's folder (a folder of the cache, the data
// folder itself, a record file, setting.ini) never leads a write elsewhere: the write is
// refused and said, and nothing outside changes.
class TestLinkedWrites : public QObject
{
    Q_OBJECT
public:
    enum Write { Download, Capture, Voice, Copy, Records, Setting, Seed };
    // Makes the enum known to Qt's type system, so it can serve as a test data column and failures
    // can print its names.
    Q_ENUM(Write)

private slots:
    void initTestCase()
    {
        TestSupport::installLogCapture();
        QVERIFY(m_server.listen());
        // Registered once for the whole run: the download row with a link at the file's name
        // relies on this answer after init() has called clear().
        m_server.answer("/x", RawHttpServer::plain("HTTP/1.1 200 OK", "from the chat"));
    }
    void init()
    {
        m_dialogs.reset();
        TestSupport::clearCapturedLog();
        // A row that failed halfway may have left the data folder as a link. remove() deletes such
        // a link but not a real folder, which the next line then takes away with its contents.
        QFile::remove(FileIo::dataFolder());
        QDir(FileIo::dataFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(FileIo::dataFolder()));
        m_server.clear();
    }

    void linkOnTheWayIsRefused_data()
    {
        QTest::addColumn<QString>("linkAt"); // below the documents folder
        QTest::addColumn<bool>("toFile");    // the link points to a file, else to a folder
        QTest::addColumn<Write>("write");
        const QString cache = "lumora_kvt/Cache/";
        QTest::newRow("download: data folder") << "lumora_kvt" << false << Download;
        // The download rows move the link down one level at a time, from the data folder to the
        // file itself, because a check of the last folder alone would miss a link higher up.
        QTest::newRow("download: Cache") << "lumora_kvt/Cache" << false << Download;
        QTest::newRow("download: Cache/file") << cache + "file" << false << Download;
        QTest::newRow("download: month folder") << cache + "file/" + month() << false << Download;
        QTest::newRow("download: the file")
            << cache + "file/" + month() + "/x.bin" << true << Download;
        QTest::newRow("capture: Cache") << "lumora_kvt/Cache" << false << Capture;
        QTest::newRow("capture: Cache/img") << cache + "img" << false << Capture;
        QTest::newRow("voice recording: Cache/voice") << cache + "voice" << false << Voice;
        QTest::newRow("file copy: month folder") << cache + "file/" + month() << false << Copy;
        QTest::newRow("records: data folder") << "lumora_kvt" << false << Records;
        QTest::newRow("records: send records") << "lumora_kvt/SendfileNote.ini" << true << Records;
        QTest::newRow("records: receive records")
            << "lumora_kvt/ReceivedfileNote.ini" << true << Records;
        QTest::newRow("records: flag store") << "lumora_kvt/filecallback.log" << true << Records;
        QTest::newRow("setting.ini: data folder") << "lumora_kvt" << false << Setting;
        QTest::newRow("setting.ini") << "lumora_kvt/setting.ini" << true << Setting;
        QTest::newRow("setting.ini seeded: data folder") << "lumora_kvt" << false << Seed;
    }
    void linkOnTheWayIsRefused()
    {
        QFETCH(QString, linkAt);
        QFETCH(bool, toFile);
        QFETCH(Write, write);
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        const QString planted = FileIo::documentsLocation() + "/" + linkAt;
        QString target = outside.path();
        if (toFile) {
            target = outside.filePath("planted");
            // The file has real settings content, so a write that followed the link would alter a
            // known value: the Setting case would turn "outside" into "inside".
            QVERIFY(writeFile(target, "[login]\ndnsip=outside\n"));
        }
        // The name must be free before QFile::link() can use it, whether a file, a link or a
        // folder is there. The parent folders are made afterwards, as the cache does not exist yet
        // after init().
        QFile::remove(planted);
        QDir(planted).removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(planted).absolutePath()));
        QVERIFY(QFile::link(target, planted));
        // Taken after the target file is written and before the client acts, so any difference
        // later comes from the client.
        const QMap<QString, QByteArray> before = snapshot(outside.path());

        switch (write) {
        case Download: {
            DownLoadManager manager;
            QSignalSpy finished(&manager, &DownLoadManager::signalReplyFinished);
            QSignalSpy failed(&manager, &DownLoadManager::signalDownloadError);
            manager.downloadFile(m_server.url("/x"), "x.bin", "1", "1714572202", "j", "u");
            if (toFile) {
                // A link at the file's name is an entry like any other: the download takes
                // the stamped name beside it.
                QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
                QCOMPARE(finished.at(0).at(0).toInt(), 300);
                QVERIFY(QFileInfo(planted).isSymLink());
            } else {
                // No wait is needed, because the refusal is signalled during the downloadFile()
                // call; the server must not have been asked at all.
                QCOMPARE(failed.count(), 1);
                QCOMPARE(finished.count(), 0);
                QCOMPARE(m_server.requests().size(), 0);
            }
            break;
        }
        case Capture: {
            ScreenShot shot;
            QSignalSpy sent(&shot, &ScreenShot::finishPixmap);
            // The capture is driven as a user would do it: the window is shown, an area is dragged
            // from (10, 10) to (200, 150), and the confirm button, found by its label, is clicked.
            // The save happens only at that click.
            shot.show();
            QVERIFY(QTest::qWaitForWindowExposed(&shot));
            QImage picture(400, 300, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            shot.loadBackgroundPixmap(QPixmap::fromImage(picture), 0, 0, 400, 300);
            QTest::mousePress(shot.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
            QTest::mouseMove(shot.windowHandle(), QPoint(200, 150));
            QTest::mouseRelease(shot.windowHandle(), Qt::LeftButton, {}, QPoint(200, 150));
            for (QPushButton *button : shot.findChildren<QPushButton *>()) {
                if (button->text() == QStringLiteral("确定"))
                    QTest::mouseClick(button, Qt::LeftButton);
            }
            // The picture must not be passed on when it could not be stored, and exactly one
            // message box must report the failed save.
            QCOMPARE(sent.count(), 0);
            QCOMPARE(m_dialogs.boxes.size(), 1);
            QVERIFY(m_dialogs.boxes.first().startsWith(QStringLiteral("错误提示|截图保存失败")));
            break;
        }
        case Voice: {
            ChatVoiceMessage voice;
            voice.startRecorder("1714572202");
            // An empty path is how stopRecorder() tells that no recording was kept.
            QCOMPARE(voice.stopRecorder(true), QString());
            break;
        }
        case Copy: {
            // The source lies in the temporary folder, away from the link, so only the destination
            // can be the reason for the refusal.
            const QString source = QDir::temp().filePath("source.txt");
            QVERIFY(writeFile(source, "copied"));
            const QString folder =
                FileIo::documentsLocation() + "/lumora_kvt/Cache/file/" + month();
            QVERIFY(!FileIo().copyFile(source, folder + "/copy.txt", folder));
            break;
        }
        case Records: {
            // All three record writers run in each of these rows, although the link may sit on
            // just one of their files; the writes to the other files may succeed.
            FileIo io;
            io.writeiniSendfilenotes("/tmp/a.txt", "a.txt", "1");
            io.writeiniRevfilenotes("/tmp/a.txt", "a.txt", "1", "u");
            io.writeCallBackIniFile("k", "1");
            break;
        }
        case Setting: {
            FileIo().writeIniFile("login", "dnsip", "inside");
            break;
        }
        case Seed: {
            // Gives initDataFolder() older settings to find. The file lies beside the data folder,
            // where init() does not clean up, so it is removed before the comparison, which would
            // leave the function on a failure.
            const QString older = FileIo::documentsLocation() + "/setting.ini";
            QVERIFY(writeFile(older, "[login]\ndnsip=older\n"));
            FileIo().initDataFolder();
            QFile::remove(older);
            QCOMPARE(m_dialogs.boxes.size(), 1);
            break;
        }
        }
        QCOMPARE(snapshot(outside.path()), before);
        // The link must survive as well: replacing it with a real file or folder would leave the
        // outside unchanged and yet not be a refusal.
        QVERIFY(QFileInfo(planted).isSymLink());
        // The records and the settings have no place in the window to say it: the log does.
        if (write == Records || write == Setting)
            QVERIFY(TestSupport::capturedLog().contains(QStringLiteral("拒绝写入")));
        QFile::remove(planted);
    }

private:
    RawHttpServer m_server;
    TestSupport::ScriptedDialogs m_dialogs;
};

// Needs a full widget application, since the Capture case shows a real window and clicks its
// button.
QTEST_MAIN(TestLinkedWrites)
#include "tst_linkedwrites.moc"
