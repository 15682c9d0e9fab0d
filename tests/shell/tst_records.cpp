/*
 * Qt Test cases for chat file names, the send and receive record files, the remembered save folder
 * and the file copies behind FileIo, ChatFileName and RecordStore. State passes between steps
 * through files on disk, so checks often read back through a fresh FileIo or a plain QSettings
 * instead of the object that wrote. init() clears the cache folder and both record files before
 * each data row. Dialogs are answered from m_dialogs, whose answer must be set before the call
 * under test. The last tests use other processes to abandon or hold the record file's lock, and
 * need a running event loop to see delayed writes arrive.
 */
#include "shell/chatfilename.h"
#include "shell/fileio.h"
#include "shell/recordstore.h"
#include "tests/support/lockpeer.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

namespace {

using TestSupport::readFile;
using TestSupport::writeFile;

// Ends in a slash so that a file name can be appended directly; in May 2024 the last folder is
// "2024-05". The month is taken anew at each call.
QString monthFileFolder()
{
    return FileIo::documentsLocation() + "/lumora_kvt/Cache/file/" +
           QDate::currentDate().toString("yyyy-MM") + "/";
}

// The build folder macro must expand to a string literal, because it is joined to the rest at
// compile time. The lock tests need this helper program to be built first.
const QString kPeer = QStringLiteral(LUMORA_BINARY_DIR "/tests-bin/lockpeer");

// A receive record as the file on disk holds it, read as another client would.
QString receiveRecordOnDisk(const QString &key)
{
    // The key is the uuid and the file name run together with nothing between: "u-held" and
    // "a.txt" give "u-helda.txt". A missing entry gives an empty string.
    return QSettings(FileIo::receiveRecordsFilePath(), QSettings::IniFormat)
        .value("Receivedfilenotes/" + key)
        .toString();
}

// Formats in local time, so expected names hold in whatever time zone the tests run. In UTC,
// 1714572202 gives "[2024-05-01_14-03-22]".
QString localStamp(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString("[yyyy-MM-dd_hh-mm-ss]");
}

} // namespace

class TestRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QDir().mkpath(FileIo::dataFolder()); }
    // Qt Test runs this before each test function and again before each data row. Without it the
    // "nothing" row of findfilepathissame would find the stamped r.pdf of an earlier row.
    void init()
    {
        QDir(FileIo::documentsLocation() + "/lumora_kvt/Cache").removeRecursively();
        QFile::remove(FileIo::receiveRecordsFilePath());
        QFile::remove(FileIo::sendRecordsFilePath());
    }

    // The expected names follow from dropping control characters, then keeping what stands after
    // the last slash or backslash. "." and ".." are not usable names and give an empty string, as
    // does a path that ends in a separator.
    void oneComponent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "report.pdf"
                               << "report.pdf";
        QTest::newRow("folder parts") << "sub/../report.pdf"
                                      << "report.pdf";
        QTest::newRow("backslashes") << "C:\\Users\\x\\a.txt"
                                     << "a.txt";
        QTest::newRow("dotdot") << ".."
                                << "";
        QTest::newRow("trailing dotdot") << "a/.."
                                         << "";
        QTest::newRow("dot") << "."
                             << "";
        // The zero is added as a QChar because a string literal would be cut off there. Once it is
        // dropped the text reads "a.txt../../x.exe", of which "x.exe" is the last part.
        QTest::newRow("zero character") << QString("a.txt") + QChar(0) + "../../x.exe"
                                        << "x.exe";
        QTest::newRow("zero character in a name") << QString("evil") + QChar(0) + ".txt"
                                                  << "evil.txt";
        QTest::newRow("control characters") << "re\r\nport\t.pdf"
                                            << "report.pdf";
        QTest::newRow("only control characters") << QString(QChar(0)) + "\x01"
                                                 << "";
        QTest::newRow("trailing slash") << "dir/"
                                        << "";
        QTest::newRow("hidden") << ".profile"
                                << ".profile";
    }
    void oneComponent()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(ChatFileName::oneComponent(name), expected);
    }

    // The stamp goes before the last dot of the last path part, so "a.tar.gz" is split before
    // ".gz" and the dot in the folder "c.d" is not taken for a suffix. A 13 digit time is cut down
    // to seconds, and text that is not a number counts as second 0.
    void stampedPath_data()
    {
        const QString s = localStamp(1714572202);
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("sendTime");
        QTest::addColumn<QString>("expected");
        QTest::newRow("seconds") << "/c/report.pdf"
                                 << "1714572202"
                                 << "/c/report" + s + ".pdf";
        QTest::newRow("milliseconds") << "/c/report.pdf"
                                      << "1714572202123"
                                      << "/c/report" + s + ".pdf";
        QTest::newRow("two dots") << "/c/a.tar.gz"
                                  << "1714572202"
                                  << "/c/a.tar" + s + ".gz";
        QTest::newRow("dotted folder, bare name") << "/c.d/README"
                                                  << "1714572202"
                                                  << "/c.d/README" + s;
        QTest::newRow("not a number") << "/c/x.txt"
                                      << "abc"
                                      << "/c/x" + localStamp(0) + ".txt";
    }
    void stampedPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, sendTime);
        QFETCH(QString, expected);
        QCOMPARE(ChatFileName::stampedPath(path, sendTime), expected);
    }

    // The record alone is not enough: the lookup gives the path back only while the file exists,
    // so deleting the file turns the same query empty.
    void sendRecordOfDeletedFileIsEmpty()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        QVERIFY(writeFile(path, "x"));
        FileIo io;
        io.writeiniSendfilenotes(path, "a.txt", "123");
        QCOMPARE(FileIo().readiniSendfilenotes("a.txt", "123"), path);
        QFile::remove(path);
        QCOMPARE(FileIo().readiniSendfilenotes("a.txt", "123"), QString());
    }
    // Receive records are found by file name and uuid. Written with time 100, the record is still
    // found with 999, while another uuid finds nothing.
    void receiveRecordIgnoresSendTime()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("b.txt");
        QVERIFY(writeFile(path, "x"));
        FileIo().writeiniRevfilenotes(path, "b.txt", "100", "uuid-1");
        QCOMPARE(FileIo().readiniRevfilenotes("b.txt", "999", "uuid-1"), path);
        QCOMPARE(FileIo().readiniRevfilenotes("b.txt", "100", "uuid-2"), QString());
    }
    void escapingAsQSettings_data()
    {
        QTest::addColumn<QString>("text");
        // Rows are named by index, since the texts hold control characters. Several put hex digits
        // right after a character that may be written as an escape: a reader could take those
        // digits as part of the escape, so the writer has to treat them specially.
        const QStringList table{"",
                                "plain",
                                "with space",
                                " leading",
                                "trailing ",
                                "a,b",
                                "k=v;x",
                                "quote\"back\\slash",
                                "@at start",
                                "@@twice",
                                "mid@dle",
                                "tab\tnew\nline\r",
                                QString::fromUtf8("报告 2024.pdf"),
                                QString::fromUtf8("é1a"),
                                QString("nul") + QChar(0) + "1f",
                                QString(QChar(0x7f)) + "ab",
                                "{uuid}sub/../x.pdf",
                                "C:\\Users\\x\\a.txt",
                                "%41 percent",
                                "General"};
        for (int i = 0; i < table.size(); ++i)
            QTest::newRow(qPrintable(QString::number(i))) << table.at(i);
        // A fixed seed gives the same texts on each run, so a failing "random" row can be repeated
        // by its number.
        QRandomGenerator random(20241);
        // The literal is split after \x7f because a hex escape takes in all hex digits that
        // follow, and "0aF" would become part of it.
        const QString alphabet = QString::fromUtf8(" ,;=\"\\/@%\t\n\r\x01\x7f"
                                                   "0aF-_.~é报\u00ff\u0100");
        for (int i = 0; i < 300; ++i) {
            QString text;
            // The upper bound is exclusive, so lengths run from 0 to 11 and empty texts can occur.
            const int length = random.bounded(12);
            for (int j = 0; j < length; ++j)
                text += alphabet.at(random.bounded(alphabet.size()));
            QTest::newRow(qPrintable("random " + QString::number(i))) << text;
        }
    }
    // Uses QSettings as the reference: the same text goes in as key and as value, and the whole
    // file must match byte for byte, including the "\n" line ends of Unix.
    void escapingAsQSettings()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath("x.ini");
        {
            // QSettings writes the file at the latest when it is destroyed, so this block has to
            // end before the file is read.
            QSettings settings(path, QSettings::IniFormat);
            settings.beginGroup("G");
            // The "k" in front keeps the key from being empty when the text is empty.
            settings.setValue("k" + text, text);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray expected = file.readAll();
        // QSettings tidies the slashes in a key before storing it, so "k//a" is stored as "k/a".
        // The key needs the same step before it is escaped, while the value is kept as it is.
        const QString key = RecordStore::normalizedKey("k" + text);
        const QByteArray ours =
            "[G]\n" + RecordStore::escapedKey(key) + "=" + RecordStore::escapedValue(text) + "\n";
        QCOMPARE(ours, expected);
    }

    void storeSharesTheFileWithQSettings()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("notes.ini");
        // A key with braces, non-ASCII letters, a comma, a space and a slash, so that both sides
        // must agree on escaping to find each other's entry.
        const QString key = QString::fromUtf8("{u1}报告, a/b.pdf");
        {
            QSettings other(path, QSettings::IniFormat);
            other.setValue("Receivedfilenotes/first", "one");
        }
        QCOMPARE(RecordStore::value(path, "Receivedfilenotes", "first"), QString("one"));
        // Goes into a file that QSettings created; the entry "first" must survive, which the
        // reader below checks.
        RecordStore::setValue(path, "Receivedfilenotes", key, "@/x, \"y\".pdf");
        {
            QSettings reader(path, QSettings::IniFormat);
            reader.beginGroup("Receivedfilenotes");
            QCOMPARE(reader.value(key).toString(), QString("@/x, \"y\".pdf"));
            QCOMPARE(reader.value("first").toString(), QString("one"));
        }
        // Another writer replaces the file; the next read sees its value at once.
        {
            QSettings other(path, QSettings::IniFormat);
            other.setValue("Receivedfilenotes/first", "two");
        }
        QCOMPARE(RecordStore::value(path, "Receivedfilenotes", "first"), QString("two"));
        // The store's own entry must also have survived the rewrite by QSettings.
        QCOMPARE(RecordStore::value(path, "Receivedfilenotes", key), QString("@/x, \"y\".pdf"));
    }
    // Overwrites ten keys 200 times each. A group header and a line for each write would add up to
    // 44,890 bytes, so the size limit shows that old values are cleared out.
    void storeStaysCompact()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("notes.ini");
        for (int i = 0; i < 2000; ++i)
            RecordStore::setValue(path, "Sendfilenotes", QString::number(i % 10),
                                  QString::number(i));
        QVERIFY2(QFileInfo(path).size() < 16 * 1024,
                 qPrintable(QString::number(QFileInfo(path).size())));
        QSettings reader(path, QSettings::IniFormat);
        // Key 9 is last written at i = 1999. The count of ten keys then shows that no duplicates
        // or stray entries are left.
        QCOMPARE(reader.value("Sendfilenotes/9").toString(), QString("1999"));
        QCOMPARE(reader.allKeys().size(), 10);
    }

    // A key never written reads as not set, and a write without a value clears the flag. The last
    // write also leaves "k" as the first check needs it on a later run.
    void callbackFlags()
    {
        FileIo io;
        QVERIFY(!io.readCallBackIniFile("k"));
        QVERIFY(io.writeCallBackIniFile("k", "1"));
        QVERIFY(FileIo().readCallBackIniFile("k"));
        QVERIFY(io.writeCallBackIniFile("k"));
        QVERIFY(!FileIo().readCallBackIniFile("k"));
    }

    // The remembered path comes first, then the file save location, then the documents folder.
    // Only the folder of a remembered path has to exist: nothing here creates pic.png, yet it is
    // returned with its name. The two fallbacks are folders and end in a slash.
    void readinifilepath_data()
    {
        QTest::addColumn<QString>("savePath");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        const QString docs = FileIo::documentsLocation();
        const QString chosen = QDir::temp().filePath(QStringLiteral("下载"));
        QTest::newRow("nothing stored") << ""
                                        << ""
                                        << "file:///" + docs + "/";
        QTest::newRow("existing folder") << "" << docs + "/pic.png"
                                         << "file:///" + docs + "/pic.png";
        QTest::newRow("deleted folder") << "" << docs + "/gone/pic.png"
                                        << "file:///" + docs + "/";
        // The client's own folder holds its settings, logs and cache: not a place to start.
        QTest::newRow("in the data folder") << "" << docs + "/lumora_kvt/file/a.txt"
                                            << "file:///" + docs + "/";
        QTest::newRow("file save location") << chosen << ""
                                            << "file:///" + chosen + "/";
        QTest::newRow("remembered over the location") << chosen << docs + "/pic.png"
                                                      << "file:///" + docs + "/pic.png";
    }
    void readinifilepath()
    {
        QFETCH(QString, savePath);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        // The folder must exist, so that the "in the data folder" row is turned down for its place
        // and not for a missing folder.
        QDir(FileIo::documentsLocation()).mkpath(QStringLiteral("lumora_kvt/file"));
        FileIo io;
        io.writeIniFile(QStringLiteral("openfiledialog"), QStringLiteral("savepath"), savePath);
        io.writeinifilepath(stored);
        QCOMPARE(io.readinifilepath(), expected);
        // init() does not reset this setting, so it is emptied here to keep the last row's folder
        // out of later tests.
        io.writeIniFile(QStringLiteral("openfiledialog"), QStringLiteral("savepath"), QString());
    }

    // A file counts as already received if its stamped or its plain name is in this month's
    // folder. The 13 digit row ends in 999 to show that the time is cut and not rounded: rounding
    // up would look for second 1714572203 and miss the file.
    void findfilepathissame_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sendTime");
        QTest::addColumn<QString>("onDisk");
        QTest::addColumn<bool>("expected");
        const QString s = localStamp(1714572202);
        QTest::newRow("stamped, 10 digits") << "r.pdf"
                                            << "1714572202"
                                            << "r" + s + ".pdf" << true;
        QTest::newRow("stamped, 13 digits") << "r.pdf"
                                            << "1714572202999"
                                            << "r" + s + ".pdf" << true;
        QTest::newRow("plain, no record") << "r.pdf"
                                          << "1714572202"
                                          << "r.pdf" << true;
        QTest::newRow("other stamp") << "r.pdf"
                                     << "1714572203"
                                     << "r" + s + ".pdf" << false;
        QTest::newRow("folder parts") << "x/../r.pdf"
                                      << "1714572202"
                                      << "r" + s + ".pdf" << true;
        QTest::newRow("nothing") << "r.pdf"
                                 << "1714572202"
                                 << "" << false;
    }
    void findfilepathissame()
    {
        QFETCH(QString, name);
        QFETCH(QString, sendTime);
        QFETCH(QString, onDisk);
        QFETCH(bool, expected);
        // An empty name stands for no file at all. writeFile has to create the month folder, since
        // init() removed it.
        if (!onDisk.isEmpty())
            QVERIFY(writeFile(monthFileFolder() + onDisk, "data"));
        QCOMPARE(FileIo().findfilepathissame(name, sendTime, "u1"), expected);
    }
    // The file has another name and lies outside the month folder, so only the record can lead to
    // it. The times 1 and 2 differ on purpose, as they play no part in the match.
    void findfilepathissameByRecord()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("elsewhere.pdf"), "x"));
        FileIo().writeiniRevfilenotes(dir.filePath("elsewhere.pdf"), "r.pdf", "1", "u9");
        QVERIFY(FileIo().findfilepathissame("r.pdf", "2", "u9"));
    }

    // Each file URL becomes a path followed by "---", the last one too, and text without a URL
    // gives an empty string. Commas and newlines end a path, but spaces belong to it. A drive path
    // loses all three slashes of the scheme, while a Linux path keeps the third as its root.
    void findfilepathUseRegExp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no url") << "C:/a.txt"
                                << "";
        QTest::newRow("two") << "file:///C:/a.txt,file:///C:/b.txt"
                             << "C:/a.txt---C:/b.txt---";
        QTest::newRow("newline at end") << "file:///C:/a.txt\n"
                                        << "C:/a.txt---";
        QTest::newRow("comma at end") << "file:///home/a b.txt,"
                                      << "/home/a b.txt---";
        QTest::newRow("linux paths stay absolute") << "file:///home/u/a.txt,file:///tmp/b.txt"
                                                   << "/home/u/a.txt---/tmp/b.txt---";
    }
    void findfilepathUseRegExp()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(FileIo().findfilepathUseRegExp(text), expected);
    }

    // Takes off slashes and backslashes at the end in whatever mix, down to an empty string. Text
    // that ends in "://" is left whole, so a bare scheme keeps its slashes.
    void removeSubstr_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slashes") << "C:/dir///"
                                 << "C:/dir";
        QTest::newRow("mixed") << "C:\\dir\\/\\"
                               << "C:\\dir";
        QTest::newRow("scheme") << "abc http://"
                                << "abc http://";
        QTest::newRow("none") << "C:/dir"
                              << "C:/dir";
        QTest::newRow("only separators") << "///"
                                         << "";
    }
    void removeSubstr()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(FileIo().removeSubstr(text), expected);
    }

    void getfilesizeAbove2GiB()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("sparse"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 2147483653 bytes, more than a signed 32-bit number can hold. The cast comes before the
        // shift, which would otherwise overflow an int.
        const qint64 size = (qint64(1) << 31) + 5;
        // Sets the length without writing any data, so the test need not fill 2 GiB.
        QVERIFY(file.resize(size));
        file.close();
        FileIo io;
        QCOMPARE(io.getfilesize(file.fileName()), size);
        // A folder and a missing path both count as size 0.
        QCOMPARE(io.getfilesize(dir.path()), qint64(0));
        QCOMPARE(io.getfilesize(dir.filePath("missing")), qint64(0));
    }

    void saveFile_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("new file") << false;
        QTest::newRow("replace confirmed file") << true;
    }
    void saveFile()
    {
        QFETCH(bool, targetExists);
        QTemporaryDir dir;
        const QString source = dir.filePath("from/report.pdf");
        const QString target = dir.filePath("to/chosen.pdf");
        QVERIFY(writeFile(source, "new content"));
        if (targetExists)
            QVERIFY(writeFile(target, "old"));
        // The user may own a file with this name beside the target, so saving must neither
        // overwrite nor remove it.
        QVERIFY(writeFile(target + ".part", "the user's own"));
        m_dialogs.saveAnswer = target;
        FileIo io;
        // The result is empty here and also after a cancelled dialog, so success is judged by the
        // files and by the remembered path.
        QCOMPARE(io.saveFile(source, "1"), QString());
        QCOMPARE(readFile(target), QByteArray("new content"));
        QCOMPARE(m_dialogs.asked.caption, QString("保存文件"));
        QVERIFY(m_dialogs.asked.dir.endsWith("/report.pdf"));
        QCOMPARE(io.readinifilepath(), "file:///" + target);
        QCOMPARE(readFile(target + ".part"), QByteArray("the user's own"));
        // Exactly these two names may be listed, which shows that no work file is left beside the
        // target.
        QCOMPARE(QDir(dir.filePath("to")).entryList(QDir::Files),
                 QStringList({"chosen.pdf", "chosen.pdf.part"}));
    }
    void saveFileCancelled()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("a.txt"), "a"));
        FileIo io;
        io.writeinifilepath(dir.filePath("a.txt"));
        // An empty answer stands for a cancelled dialog. The remembered path must then stay as it
        // was.
        m_dialogs.saveAnswer.clear();
        QCOMPARE(io.saveFile(dir.filePath("a.txt"), "1"), QString());
        QCOMPARE(io.readinifilepath(), "file:///" + dir.filePath("a.txt"));
    }
    // savePicture only asks and returns the chosen path; new.png must not exist afterwards. The
    // proposed path joins the folder of the remembered file with the new name.
    void savePictureProposal()
    {
        QTemporaryDir dir;
        FileIo io;
        io.writeinifilepath(dir.filePath("old.png"));
        m_dialogs.saveAnswer = dir.filePath("new.png");
        QCOMPARE(io.savePicture("shot.png"), dir.filePath("new.png"));
        QCOMPARE(m_dialogs.asked.dir, dir.filePath("shot.png"));
        QCOMPARE(m_dialogs.asked.caption, QString("保存图片"));
        QCOMPARE(m_dialogs.asked.filter, QString("Images (*.jpg *.png  *.bmp *.gif *jpeg)"));
        QVERIFY(!QFile::exists(dir.filePath("new.png")));
    }
    void pathHelpers()
    {
        QTemporaryDir dir;
        FileIo io;
        // The parent folder is returned only if it exists; "no" does not, so the second call gives
        // an empty string.
        QCOMPARE(io.filepathtouppath(dir.filePath("x.txt")), dir.path());
        QCOMPARE(io.filepathtouppath(dir.filePath("no/x.txt")), QString());
        // The source path leads out of the folder and back in to "x", which was never written, so
        // the copy must report false.
        QVERIFY(io.copyFile(dir.filePath("../" + QFileInfo(dir.path()).fileName() + "/x"),
                            dir.filePath("y"), dir.path()) == false);
        QVERIFY(writeFile(dir.filePath("src"), "s"));
        // "deep/er" does not exist yet: copyFile has to create the folder named by its third
        // argument before it copies.
        QVERIFY(
            io.copyFile(dir.filePath("src"), dir.filePath("deep/er/dst"), dir.filePath("deep/er")));
        QCOMPARE(readFile(dir.filePath("deep/er/dst")), QByteArray("s"));
    }

    // A writer killed while it held the record file's lock leaves the lock file behind; the
    // next write takes over the lock of an ended holder at once, also while the holder is
    // not yet reaped by its parent.
    void lockFileOfAKilledWriter_data()
    {
        // An unreaped process still has its pid, so a bare test for the pid would take the dead
        // writer for a living one.
        QTest::addColumn<bool>("reaped");
        QTest::newRow("killed and reaped") << true;
        QTest::newRow("killed, not yet reaped") << false;
    }
    void lockFileOfAKilledWriter()
    {
        QFETCH(bool, reaped);
        const QString target = monthFileFolder() + "a.txt";
        writeFile(target, "a");
        // The writer is a child of a process that never reaps it, so once killed it stays
        // a zombie until its parent ends.
        QProcess parent;
        // The shell prints the child's pid and then turns into a sleep, which never waits for
        // children. The sleep times also bound how long either process can outlive a failed test.
        parent.start("/bin/sh", {"-c", "sleep 60 & echo $!; exec sleep 61"});
        QVERIFY(parent.waitForReadyRead());
        const qint64 pid = parent.readLine().trimmed().toLongLong();
        // Unreadable output would give 0, and kill() with pid 0 signals the test's whole process
        // group.
        QVERIFY(pid > 0);
        // Killed only once the shell has become the sleeping parent: a shell that is still
        // itself may reap the child before its exec.
        QTRY_COMPARE(readFile(QString("/proc/%1/comm").arg(parent.processId())),
                     QByteArray("sleep\n"));
        // The name a lock file carries is its writer's, here "sleep".
        writeFile(FileIo::receiveRecordsFilePath() + ".lock",
                  QByteArray::number(pid) + "\nsleep\n" + QSysInfo::machineHostName().toUtf8() +
                      "\n");
        ::kill(pid_t(pid), SIGKILL);
        // Once the parent is gone the dead child passes to a process that reaps it, and its /proc
        // entry disappears. This happens a little later, so the test polls.
        if (reaped) {
            parent.kill();
            QVERIFY(parent.waitForFinished());
            QTRY_VERIFY(!QFile::exists(QString("/proc/%1").arg(pid)));
        } else {
            // In the stat file the state letter follows the program name in brackets; Z marks a
            // zombie.
            QTRY_VERIFY(readFile(QString("/proc/%1/stat").arg(pid)).contains(") Z "));
        }
        FileIo io;
        io.writeiniRevfilenotes(target, "a.txt", "1", "u-lock");
        QCOMPARE(io.readiniRevfilenotes("a.txt", "1", "u-lock"), target);
        parent.kill();
        parent.waitForFinished();
        QFile::remove(FileIo::receiveRecordsFilePath() + ".lock");
    }

    // Another client holds the record file's lock for longer than a write may wait: the
    // record is kept, read back at once, and written, in order with the later ones, once the
    // lock is free: while this client runs, or on its way out.
    void recordWaitsForTheLock_data()
    {
        QTest::addColumn<bool>("atExit");
        QTest::newRow("while running") << false;
        QTest::newRow("at exit") << true;
    }
    void recordWaitsForTheLock()
    {
        QFETCH(bool, atExit);
        const QString target = monthFileFolder() + "a.txt";
        QVERIFY(writeFile(target, "a"));
        FileIo io;
        // Written while the lock is free, so that the file already holds an entry which the
        // delayed write must keep.
        io.writeiniRevfilenotes(target, "seed.txt", "1", "u-seed");
        TestSupport::LockPeer holder(kPeer);
        QVERIFY(holder.started());
        // Waiting for the answer makes sure the lock is held before the next record is written.
        QCOMPARE(holder.ask("lock " + FileIo::receiveRecordsFilePath() + ".lock"),
                 QString("locked"));
        if (atExit) {
            // A process of its own, because the test has to watch it end. It answers "done" while
            // the record is still missing on disk.
            TestSupport::LockPeer writer(kPeer);
            QVERIFY(writer.started());
            QCOMPARE(writer.ask("record a.txt u-held " + target), QString("done"));
            QCOMPARE(receiveRecordOnDisk("u-helda.txt"), QString());
            // Sent without waiting for an answer: the lock is still held at this point and is
            // freed only by the next line.
            writer.send("exit");
            QCOMPARE(holder.ask("unlock"), QString("unlocked"));
            QVERIFY(writer.waitForExit());
            QCOMPARE(receiveRecordOnDisk("u-helda.txt"), target);
            return;
        }
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);
        // Two writes to the same key while the lock is held. The later one must win both in the
        // read below and on disk; if their order were lost, the path of gone.txt could end up in
        // the file.
        io.writeiniRevfilenotes(monthFileFolder() + "gone.txt", "a.txt", "1", "u-held");
        io.writeiniRevfilenotes(target, "a.txt", "1", "u-held");
        QCOMPARE(io.readiniRevfilenotes("a.txt", "1", "u-held"), target);
        const int before = ticks;
        // Twenty more ticks of 10 ms show that the event loop keeps running for about 200 ms with
        // the write pending, and the record must still be missing on disk after that.
        QTRY_VERIFY(ticks >= before + 20);
        QCOMPARE(receiveRecordOnDisk("u-helda.txt"), QString());
        QCOMPARE(holder.ask("unlock"), QString("unlocked"));
        // Polls with the event loop running, which lets the pending write go out after the unlock.
        // The seed entry checked next must not have been lost.
        QTRY_COMPARE(receiveRecordOnDisk("u-helda.txt"), target);
        QCOMPARE(receiveRecordOnDisk("u-seedseed.txt"), target);
    }

private:
    // Takes the place of the real dialogs without being handed to FileIo. It lives for the whole
    // run, so its answer and the last request carry over from one test to the next.
    TestSupport::ScriptedDialogs m_dialogs;
};

// Runs with an event loop but without a GUI. The moc file is included below because a Q_OBJECT
// class defined in a source file needs its generated code in the same unit.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
