#include "shell/fileio.h"

#include <QDir>
#include <QtTest>

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QDir().mkpath(FileIo::dataFolder());
    }
    void readMissingIsEmpty()
    {
        FileIo io;
        QCOMPARE(io.readIniFile("never", "written"), QString());
    }
    void writeThenReadAcrossObjects()
    {
        FileIo writer;
        writer.writeIniFile("login", "dnsip", "http://127.0.0.1:8080");
        FileIo reader;
        QCOMPARE(reader.readIniFile("login", "dnsip"), QString("http://127.0.0.1:8080"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
