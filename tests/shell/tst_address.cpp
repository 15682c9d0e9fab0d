/*
 * Checks how FileIo picks the server address from the settings file, resolves it to an IP address
 * and screens address text. The address tests write settings through a FileIo and read the result
 * back through the same object. The look-ups use loopback addresses or names that cannot resolve,
 * and the asynchronous result is handed straight to its slot, so no outside name server has to
 * answer.
 */
#include "shell/fileio.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

class TestAddress : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QDir().mkpath(FileIo::dataFolder()); }
    // Runs before each data row as well as each test, so a key written for one row cannot leak
    // into the next.
    void init() { QFile::remove(FileIo::settingsFilePath()); }

    void getDNSFromFile_data()
    {
        QTest::addColumn<QString>("dnsip");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("host");
        // With a scheme, the port is dropped as well; the next row has no scheme and keeps its
        // port. In these rows dnsip wins over the three network addresses.
        QTest::newRow("url with port") << "http://10.1.2.3:8080"
                                       << ""
                                       << "10.1.2.3";
        QTest::newRow("bare with port") << "10.1.2.3:8080"
                                        << ""
                                        << "10.1.2.3:8080";
        QTest::newRow("path, no port") << "http://10.1.2.3/oa"
                                       << ""
                                       << "10.1.2.3/oa";
        QTest::newRow("outer network") << ""
                                       << "1"
                                       << "10.9.9.9";
        QTest::newRow("inner network") << ""
                                       << "0"
                                       << "10.0.0.1";
        // The dash stands for leaving the choice unwritten. Anything but 1 (outer) or 0 (inner)
        // falls to the test network, as the row with 7 shows.
        QTest::newRow("test network, choice missing") << ""
                                                      << "-"
                                                      << "oa.test";
        QTest::newRow("test network, other choice") << ""
                                                    << "7"
                                                    << "oa.test";
    }
    void getDNSFromFile()
    {
        QFETCH(QString, dnsip);
        QFETCH(QString, choice);
        QFETCH(QString, host);
        FileIo io;
        io.writeIniFile("login", "oainnet", "http://10.0.0.1:80");
        io.writeIniFile("login", "oaoutnet", "http://10.9.9.9");
        io.writeIniFile("login", "oatestnet", "oa.test");
        if (!dnsip.isEmpty())
            io.writeIniFile("login", "dnsip", dnsip);
        if (choice != "-")
            io.writeIniFile("login", "useroutnetlogin", choice);
        QCOMPARE(io.getDNSFromFile(), host);
        // The login address comes back exactly as stored, scheme and port included, and is empty
        // when dnsip was not written.
        QCOMPARE(io.getLoginAddress(), dnsip);
        io.setstrDns("ignored.example");
        // The file stays decisive: a host given to setstrDns() does not change this result.
        QCOMPARE(io.getDNSFromFile(), host);
    }

    void getIPFromDNS_data()
    {
        QTest::addColumn<QString>("dnsip");
        QTest::addColumn<QString>("expected");
        QTest::newRow("loopback url") << "http://127.0.0.1:8080"
                                      << "127.0.0.1";
        // Without a scheme the port stays in the host text, so the look-up fails, and a new FileIo
        // has no earlier address to return.
        QTest::newRow("port kept, look-up fails") << "127.0.0.1:8080"
                                                  << "";
        QTest::newRow("nothing set") << ""
                                     << "";
    }
    void getIPFromDNS()
    {
        QFETCH(QString, dnsip);
        QFETCH(QString, expected);
        FileIo io;
        io.writeIniFile("login", "dnsip", dnsip);
        QCOMPARE(io.getIPFromDNS(), expected);
    }
    void failedLookupKeepsPrevious()
    {
        FileIo io;
        io.writeIniFile("login", "dnsip", "http://127.0.0.1:1");
        QCOMPARE(io.getIPFromDNS(), QString("127.0.0.1"));
        // The same object is used on purpose, because the address from the successful look-up is
        // what must survive this failure.
        io.writeIniFile("login", "dnsip", "bad host name:1");
        QCOMPARE(io.getIPFromDNS(), QString("127.0.0.1"));
    }
    void asyncResult()
    {
        FileIo io;
        QSignalSpy spy(&io, &FileIo::sigDomainResolutionOpenfire);
        QHostInfo info;
        info.setAddresses({QHostAddress("10.0.0.5"), QHostAddress("::1")});
        io.slot_get_ip(info);
        QCOMPARE(spy.count(), 1);
        // Of the two addresses, the later one is reported. The failed look-up below must signal
        // again, repeating that address rather than an empty one.
        QCOMPARE(spy.at(0).at(0).toString(), QString("::1"));
        QHostInfo failed;
        failed.setError(QHostInfo::HostNotFound);
        io.slot_get_ip(failed);
        QCOMPARE(spy.at(1).at(0).toString(), QString("::1"));
    }

    // A result of 0 does not mean a valid address: abc, three parts and empty text get it too. In
    // these rows -1 appears only where a number exceeds 255.
    void checkIP_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("good") << "192.168.1.30" << 0;
        QTest::newRow("300 last") << "192.168.1.300" << -1;
        QTest::newRow("256 first") << "256.1.1.1" << -1;
        QTest::newRow("255 edges") << "255.255.255.255" << 0;
        QTest::newRow("three parts") << "192.168.1" << 0;
        QTest::newRow("not an address") << "abc" << 0;
        QTest::newRow("negative") << "-5.1.1.1" << 0;
        QTest::newRow("trailing text") << "1.2.3.4:8080" << 0;
        QTest::newRow("long trailing text") << "1.2.3.4" + QString(5000, 'x') << 0;
        QTest::newRow("empty") << "" << 0;
        // 4294967296 is 2 to the power of 32 and would wrap to 0 in 32 bits, so it must be
        // rejected by its true size. The next row exceeds 64 bits as well.
        QTest::newRow("overflowing last") << "1.2.3.4294967296" << -1;
        QTest::newRow("overflowing first") << "99999999999999999999.1.1.1" << -1;
        // Size is judged by value and not by digit count: these 15 digits are still 255.
        QTest::newRow("leading zeros") << "1.2.3.000000000000255" << 0;
    }
    void checkIP()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(FileIo().checkIP(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestAddress)
#include "tst_address.moc"
