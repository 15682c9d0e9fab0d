#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class QTemporaryDir;

namespace TestSupport {

class ProsodyProcess;

// A private Prosody started from the local stack's configuration (devserver/start-xmpp.sh):
// loopback, a free port, a temporary state folder with its own CA and server certificate.
// The server dies with the test process and is stopped by the destructor, so a failing test
// never leaves it behind.
//
//   TestSupport::ProsodyServer xmpp;
//   QVERIFY(xmpp.start());
//   QVERIFY(xmpp.createAccount("1001pq27", "secret"));
//   xmpp.writeClientSettings();   // the client trusts the local CA, uses the server's domain
//   ... log in to xmpp.host() : xmpp.port() ...
class ProsodyServer
{
public:
    ProsodyServer();
    ~ProsodyServer();
    ProsodyServer(const ProsodyServer &) = delete;
    ProsodyServer &operator=(const ProsodyServer &) = delete;

    // Before the first start: the names the server certificate is issued for, as an
    // openssl subjectAltName ("DNS:other.example"); by default the XMPP domains.
    void setCertificateNames(const QString &names) { m_certificateNames = names; }
    // Before a start: whether the server offers encryption (STARTTLS); it does by default.
    void setEncryption(bool on) { m_encryption = on; }

    // Starts the server and waits until it accepts connections. The first call picks the
    // port and the state folder; later calls (after stop()) reuse both, keeping accounts.
    bool start();
    // Stops the server and waits for it to end. Does nothing when it is not running.
    void stop();
    bool restart();
    // Ends the server at once (SIGKILL), as a crash would, and waits for it to be gone.
    void kill();
    bool isRunning() const;

    // Freezes (SIGSTOP) and resumes (SIGCONT) the server process: it keeps its sockets, so
    // clients stay connected at TCP level but get no answers.
    void freeze();
    void resume();

    // Creates an account on the XMPP domain (prosodyctl with the same configuration).
    bool createAccount(const QString &node, const QString &password);

    // Writes the client's settings for this server into the test's setting.ini (group
    // "IMLogin": caFile, xmppDomain, conferenceDomain).
    void writeClientSettings() const;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    QString portText() const { return QString::number(m_port); }
    QString domain() const;
    QString conferenceDomain() const;
    // The local CA that signed the server certificate.
    QString caFile() const;
    // The folder holding data, certificates, pid file and log.
    QString stateDir() const;
    // The server's log so far (for failure messages).
    QString log() const;
    qint64 pid() const;

    // The launcher script and the configuration in the source tree.
    static QString launcher();

private:
    enum class Launch { Up, PortTaken, Failed };
    Launch launch();
    // While the server is down its port stays bound (not listening: connections are refused),
    // so that another test's server cannot take it before the restart.
    void reservePort();
    void releasePort();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ProsodyProcess> m_process;
    quint16 m_port = 0;
    int m_reservation = -1;
    QString m_certificateNames;
    bool m_encryption = true;
};

} // namespace TestSupport
