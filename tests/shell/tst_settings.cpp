/*
 * Checks how FileIo seeds the settings file, writes to it and reads it back, using real files in
 * the documents folder. The two tests that hold the lock also look through onDisk(), because
 * FileIo's answer and the file may differ while a write waits. Tests on sharing run lockpeer
 * processes that write settings or hold the lock file. All tests use the same fixed paths, so
 * init() clears them first, and two runs must not share a documents folder.
 */
#include "shell/fileio.h"
#include "tests/support/lockpeer.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

namespace {

using TestSupport::readFile;
using TestSupport::writeFile;

const QString kOlderFile = FileIo::documentsLocation() + QStringLiteral("/setting.ini");
const QString kPeer = QStringLiteral(LUMORA_BINARY_DIR "/tests-bin/lockpeer");

// The value as the file on disk holds it, read as another client would.
QString onDisk(const QString &key)
{
    // A new QSettings on each call looks at the file again. The key is written as group/name, such
    // as login/dnsip, and a missing file or key gives an empty string.
    return QSettings(FileIo::settingsFilePath(), QSettings::IniFormat).value(key).toString();
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private:
    TestSupport::ScriptedDialogs m_dialogs;

private slots:
    // Qt Test calls this before each test function and each data row, so rows don't inherit
    // settings from one another.
    void init()
    {
        m_dialogs.reset();
        QFile::remove(kOlderFile);
        // The data folder's path may hold a plain file, as failedSeedingIsShownAndStartContinues()
        // leaves it, and removeRecursively() would not touch that. On a folder this call just
        // fails and the next line does the work.
        QFile::remove(FileIo::dataFolder());
        QDir(FileIo::dataFolder()).removeRecursively();
    }

    void dataFolderLocation()
    {
        QCOMPARE(FileIo::dataFolder(), FileIo::documentsLocation() + "/lumora_kvt");
        QCOMPARE(FileIo::settingsFilePath(), FileIo::dataFolder() + "/setting.ini");
    }

    void firstRunCreatesTheFolder_data()
    {
        QTest::addColumn<bool>("documentsExist");
        QTest::newRow("documents folder exists") << true;
        QTest::newRow("no documents folder yet") << false;
    }

    void firstRunCreatesTheFolder()
    {
        QFETCH(bool, documentsExist);
        // Deletes everything under the documents location, so the suite must run with one it may
        // lose. initDataFolder() then has to make both levels again, the documents folder and
        // lumora_kvt inside it.
        if (!documentsExist)
            QVERIFY(QDir(FileIo::documentsLocation()).removeRecursively());
        FileIo io;
        io.initDataFolder();
        QVERIFY(QFileInfo(FileIo::dataFolder()).isDir());
        QVERIFY(m_dialogs.boxes.isEmpty());
    }

    void olderLocationSeedsOnce()
    {
        // The ports tell the sources apart: 81 is from the older file, 82 from the user's own
        // write, 83 from a later change to the older file.
        QVERIFY(writeFile(kOlderFile, "[login]\ndnsip=http://127.0.0.1:81\n"));
        FileIo io;
        io.initDataFolder();
        QCOMPARE(io.readIniFile("login", "dnsip"), QString("http://127.0.0.1:81"));

        io.writeIniFile("login", "dnsip", "http://127.0.0.1:82");
        QVERIFY(writeFile(kOlderFile, "[login]\ndnsip=http://127.0.0.1:83\n"));
        // The second call finds settings already there, so it must leave 82 in place and not copy
        // 83 over it.
        io.initDataFolder();
        QCOMPARE(io.readIniFile("login", "dnsip"), QString("http://127.0.0.1:82"));
        QCOMPARE(readFile(kOlderFile), QByteArray("[login]\ndnsip=http://127.0.0.1:83\n"));
        QVERIFY(m_dialogs.boxes.isEmpty());
    }

    void administratorDefaultsSeed_data()
    {
        // What /etc/lumora/setting.ini holds (null: no file), what a setting.ini beside the
        // program of an older installation holds, and the address a new user starts with.
        QTest::addColumn<QByteArray>("etc");
        QTest::addColumn<QByteArray>("beside");
        QTest::addColumn<QString>("seeded");
        // Every line starts with a semicolon, so the file exists but sets nothing. If its mere
        // existence ended the search, the settings beside the program would be lost.
        const QByteArray packaged = "; Lumora: defaults for new users.\n;[login]\n;dnsip=\n";
        QTest::newRow("the administrator's file in /etc")
            << QByteArray("[login]\ndnsip=http://etc\n") << QByteArray() << "http://etc";
        QTest::newRow("/etc wins over the older place")
            << QByteArray("[login]\ndnsip=http://etc\n")
            << QByteArray("[login]\ndnsip=http://beside\n") << "http://etc";
        QTest::newRow("packaged file untouched, older place kept")
            << packaged << QByteArray("[login]\ndnsip=http://beside\n") << "http://beside";
        QTest::newRow("no /etc file, older place kept")
            << QByteArray() << QByteArray("[login]\ndnsip=http://beside\n") << "http://beside";
        QTest::newRow("packaged file only") << packaged << QByteArray() << "";
    }

    void administratorDefaultsSeed()
    {
        QFETCH(QByteArray, etc);
        QFETCH(QByteArray, beside);
        QFETCH(QString, seeded);
        QTemporaryDir admin;
        const QString etcFile = admin.filePath("setting.ini");
        const QString besideFile = QCoreApplication::applicationDirPath() + "/setting.ini";
        // A null QByteArray means no file at all, while an empty one would be written as an empty
        // file; isEmpty() would merge the two cases.
        if (!etc.isNull())
            QVERIFY(writeFile(etcFile, etc));
        if (!beside.isNull())
            QVERIFY(writeFile(besideFile, beside));
        FileIo::setAdminDefaultsPath(etcFile);
        FileIo io;
        io.initDataFolder();
        // The path is static and the file beside the test program outlives this row, so both are
        // undone before the first comparison, which returns when it fails. Reading afterwards also
        // shows that the value was copied, not looked up in its source.
        FileIo::setAdminDefaultsPath(QString());
        QFile::remove(besideFile);
        QCOMPARE(io.readIniFile("login", "dnsip"), seeded);
        QVERIFY(m_dialogs.boxes.isEmpty());
    }

    void failedSeedingIsShownAndStartContinues()
    {
        // A plain file where the data folder should be: nothing can be copied into it.
        QVERIFY(writeFile(FileIo::dataFolder(), "not a folder"));
        QVERIFY(writeFile(kOlderFile, "[login]\ndnsip=x\n"));
        FileIo io;
        io.initDataFolder();
        QCOMPARE(m_dialogs.boxes,
                 QStringList{QStringLiteral("错误提示|恢复原有配置失败2，请重新设置网络环境")});
        QCOMPARE(io.readIniFile("login", "dnsip"), QString());
    }

    void readMissingIsEmpty_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("no file") << false;
        QTest::newRow("other keys only") << true;
    }

    void readMissingIsEmpty()
    {
        QFETCH(bool, fileExists);
        QVERIFY(QDir().mkpath(FileIo::dataFolder()));
        FileIo io;
        if (fileExists)
            io.writeIniFile("login", "dnsip", "a");
        QCOMPARE(io.readIniFile("never", "written"), QString());
        QCOMPARE(io.readIniFile("login", "never"), QString());
    }

    void writeThenReadAcrossObjects_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("address") << "login"
                                 << "dnsip"
                                 << "http://127.0.0.1:8080";
        QTest::newRow("chinese value") << "def"
                                       << "signature"
                                       << "今天天气很好";
        QTest::newRow("chinese group and key") << "设置"
                                               << "语言"
                                               << "中文";
        // In the INI format of QSettings a bare semicolon starts a comment and a bare comma splits
        // a list, so such a value has to be quoted when written.
        QTest::newRow("separators and spaces") << "login"
                                               << "odd key"
                                               << "a;b=c, d";
        QTest::newRow("empty value") << "login"
                                     << "melko"
                                     << "";
    }

    void writeThenReadAcrossObjects()
    {
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QVERIFY(QDir().mkpath(FileIo::dataFolder()));
        FileIo writer;
        writer.writeIniFile(group, key, value);
        FileIo reader;
        QCOMPARE(reader.readIniFile(group, key), value);
    }

    // Settings are kept parsed in memory: a read after this process's write, or after
    // another client's (a whole rewrite, or a section appended by an older client), sees
    // the new value, and reads between the writes keep seeing the last one.
    void readsFollowEveryWriter_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("this process") << "self";
        QTest::newRow("another client") << "peer";
        QTest::newRow("an appended section") << "append";
    }

    void readsFollowEveryWriter()
    {
        QFETCH(QString, writer);
        QVERIFY(QDir().mkpath(FileIo::dataFolder()));
        FileIo io;
        io.writeIniFile("IMLogin", "xmppDomain", "first.example");
        io.writeIniFile("def", "soundOn", "1");
        QCOMPARE(io.readIniFile("IMLogin", "xmppDomain"), QString("first.example"));
        TestSupport::LockPeer peer(kPeer);
        QVERIFY(peer.started());
        // Two rounds show that a change is noticed again after an earlier one was read. The values
        // grow from 13 to 14 to 17 characters, so the file's size changes with each write too.
        for (const QString value : {"second.example", "third.example.org"}) {
            if (writer == QLatin1String("self")) {
                io.writeIniFile("IMLogin", "xmppDomain", value);
            } else if (writer == QLatin1String("peer")) {
                QCOMPARE(peer.ask("setting IMLogin xmppDomain " + value), QString("done"));
            } else {
                // The end of this block closes and flushes the file, which must happen before the
                // reads below. Each round adds another [IMLogin] section, so xmppDomain stands
                // there twice, then three times, and the last one has to win.
                QFile file(FileIo::settingsFilePath());
                QVERIFY(file.open(QIODevice::Append));
                file.write("\n[IMLogin]\nxmppDomain=" + value.toUtf8() + "\n");
            }
            QCOMPARE(io.readIniFile("IMLogin", "xmppDomain"), value);
            QCOMPARE(FileIo().readIniFile("IMLogin", "xmppDomain"), value);
            QCOMPARE(io.readIniFile("def", "soundOn"), QString("1"));
        }
        QVERIFY(peer.exit());
    }

    // Another client holds the settings' lock (working, or stopped half-way): a write
    // returns while the lock is still held, the window's loop runs on, reads see the new
    // value at once, and the values land in the file, the last one of a key winning, once
    // the lock is free.
    void writeWhileAnotherClientHoldsTheLock_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("holder working") << false;
        QTest::newRow("holder stopped") << true;
    }
    void writeWhileAnotherClientHoldsTheLock()
    {
        QFETCH(bool, stopped);
        FileIo io;
        io.writeIniFile("login", "dnsip", "seed");
        QCOMPARE(onDisk("login/dnsip"), QString("seed"));

        TestSupport::LockPeer holder(kPeer);
        QVERIFY(holder.started());
        QCOMPARE(holder.ask("lock " + FileIo::settingsFilePath() + ".lock"), QString("locked"));
        if (stopped)
            QCOMPARE(::kill(pid_t(holder.pid()), SIGSTOP), 0);

        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);

        // All three writes wait behind the lock, two of them on one key. A new FileIo must already
        // see the waiting "x", so waiting values have to be shared within the process.
        io.writeIniFile("login", "dnsip", "first");
        io.writeIniFile("def", "other", "x");
        io.writeIniFile("login", "dnsip", "second");
        QCOMPARE(io.readIniFile("login", "dnsip"), QString("second"));
        QCOMPARE(FileIo().readIniFile("def", "other"), QString("x"));
        // The timer of the window's loop keeps firing while the writes wait.
        const int before = ticks;
        // Twenty more ticks of 10 ms keep the event loop running for about 200 ms, in which
        // waiting writes could be tried. The file must still say "seed" afterwards, and the lock
        // file must still be there.
        QTRY_VERIFY(ticks >= before + 20);
        QCOMPARE(onDisk("login/dnsip"), QString("seed"));
        QVERIFY(QFileInfo::exists(FileIo::settingsFilePath() + ".lock"));

        if (stopped)
            QCOMPARE(::kill(pid_t(holder.pid()), SIGCONT), 0);
        QCOMPARE(holder.ask("unlock"), QString("unlocked"));
        // Only this comparison waits, so def/other has to be in the file by the time dnsip shows
        // "second".
        QTRY_COMPARE(onDisk("login/dnsip"), QString("second"));
        QCOMPARE(onDisk("def/other"), QString("x"));
        QCOMPARE(io.readIniFile("login", "dnsip"), QString("second"));
    }

    // A client that ends while its write still waits for the lock writes it on its way out.
    void waitingWriteIsWrittenAtExit()
    {
        QVERIFY(QDir().mkpath(FileIo::dataFolder()));
        TestSupport::LockPeer holder(kPeer);
        TestSupport::LockPeer writer(kPeer);
        QVERIFY(holder.started() && writer.started());
        QCOMPARE(holder.ask("lock " + FileIo::settingsFilePath() + ".lock"), QString("locked"));
        QCOMPARE(writer.ask("setting login dnsip at-exit"), QString("done"));
        QCOMPARE(onDisk("login/dnsip"), QString());
        // send() and not ask(), since the writer may be held up on its way out until the holder
        // unlocks. Waiting for its exit before the unlock could block the test.
        writer.send("exit");
        QCOMPARE(holder.ask("unlock"), QString("unlocked"));
        QVERIFY(writer.waitForExit());
        QCOMPARE(onDisk("login/dnsip"), QString("at-exit"));
    }

    void chineseFileNameInTheDataFolder()
    {
        QVERIFY(QDir().mkpath(FileIo::dataFolder()));
        const QString path = FileIo::dataFolder() + QStringLiteral("/记录文件.txt");
        QVERIFY(writeFile(path, "ok"));
        // A lossy file name encoding would still let the same path be written and read; only the
        // listing would show the changed name.
        QVERIFY(QDir(FileIo::dataFolder()).entryList().contains(QStringLiteral("记录文件.txt")));
        QCOMPARE(readFile(path), QByteArray("ok"));
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
