/*
 * Tests where the settings file lies, how a first start creates the data folder and takes over an
 * older setting.ini, and how values are written and read back. The older file lies directly in the
 * documents folder, the current one in the data folder below it. init() removes both before each
 * row, so a test that writes settings without initDataFolder() has to create the folder itself.
 * Message boxes are collected in m_dialogs, where the tests check that they appear only on
 * failure.
 */
#include "shell/fileio.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

using TestSupport::readFile;
using TestSupport::writeFile;

const QString kOlderFile = FileIo::documentsLocation() + QStringLiteral("/setting.ini");

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private:
    TestSupport::ScriptedDialogs m_dialogs;

private slots:
    void init()
    {
        // Boxes of an earlier test would otherwise break the checks that none was shown.
        m_dialogs.reset();
        QFile::remove(kOlderFile);
        // A test below leaves a plain file at this path. remove() deletes such a file but not a
        // folder, and the next line handles the folder.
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

    // In the second row the documents folder is gone as well, so two levels must be created. A
    // missing older file is normal on a first start and must not show a box.
    void firstRunCreatesTheFolder()
    {
        QFETCH(bool, documentsExist);
        if (!documentsExist)
            QVERIFY(QDir(FileIo::documentsLocation()).removeRecursively());
        FileIo io;
        io.initDataFolder();
        QVERIFY(QFileInfo(FileIo::dataFolder()).isDir());
        QVERIFY(m_dialogs.boxes.isEmpty());
    }

    // The port numbers tell the sources apart. 81 is copied from the older file, then 82 is saved
    // in the new place. The older file changes to 83, and a second start must neither copy it
    // again nor alter it.
    void olderLocationSeedsOnce()
    {
        QVERIFY(writeFile(kOlderFile, "[login]\ndnsip=http://127.0.0.1:81\n"));
        FileIo io;
        io.initDataFolder();
        QCOMPARE(io.readIniFile("login", "dnsip"), QString("http://127.0.0.1:81"));

        io.writeIniFile("login", "dnsip", "http://127.0.0.1:82");
        QVERIFY(writeFile(kOlderFile, "[login]\ndnsip=http://127.0.0.1:83\n"));
        io.initDataFolder();
        QCOMPARE(io.readIniFile("login", "dnsip"), QString("http://127.0.0.1:82"));
        QCOMPARE(readFile(kOlderFile), QByteArray("[login]\ndnsip=http://127.0.0.1:83\n"));
        QVERIFY(m_dialogs.boxes.isEmpty());
    }

    void failedSeedingIsShownAndStartContinues()
    {
        // A plain file where the data folder should be: nothing can be copied into it.
        QVERIFY(writeFile(FileIo::dataFolder(), "not a folder"));
        QVERIFY(writeFile(kOlderFile, "[login]\ndnsip=x\n"));
        FileIo io;
        io.initDataFolder();
        // The comparison allows exactly one box, given as title and text joined by a bar. After it
        // the object must stay usable, and reading gives an empty text.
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

    // A missing file, group or key all read as an empty text. A stored empty value reads the same,
    // so callers cannot tell it from one never written.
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
        // Semicolon, equals sign, comma and the space in the key all have a meaning in ini files,
        // so they come back intact only if they are escaped.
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
        // The writer still exists at this point, so the value must be visible to other objects as
        // soon as writeIniFile() returns, not only after the writer is destroyed.
        FileIo reader;
        QCOMPARE(reader.readIniFile(group, key), value);
    }

    void chineseFileNameInTheDataFolder()
    {
        QVERIFY(QDir().mkpath(FileIo::dataFolder()));
        const QString path = FileIo::dataFolder() + QStringLiteral("/记录文件.txt");
        QVERIFY(writeFile(path, "ok"));
        // Listing the folder turns the name on disk back into text, so this fails if the file name
        // encoding in use cannot hold Chinese letters.
        QVERIFY(QDir(FileIo::dataFolder()).entryList().contains(QStringLiteral("记录文件.txt")));
        QCOMPARE(readFile(path), QByteArray("ok"));
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
