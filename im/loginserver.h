#pragma once

#include <QObject>
#include <QString>

#include <gloox/connectionlistener.h>
#include <gloox/jid.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class QProcess;
class QThread;
class HeartEventHandler;
class ClientDriver;
class WakeableConnection;

namespace gloox {
class Client;
}

// Signs the user in to the XMPP server and keeps the connection alive. Each client is
// driven by a thread of its own (its receive thread): every library callback runs there,
// and work from other threads reaches it through post(). A keep-alive thread pings the
// XMPP domain and logs in again when four pings in a row go unanswered.
class LoginServer : public QObject, public gloox::ConnectionListener
{
    Q_OBJECT
public:
    // The process-wide instance, created on first use and never destroyed.
    static LoginServer *instance();

    Q_INVOKABLE void loginSeverfunction(QString strUserName, QString strPasswd,
                                        QString strServerName, QString strServerIp, QString strPort,
                                        QString strOid);
    Q_INVOKABLE void reloginSever();
    Q_INVOKABLE void logoutServer();
    Q_INVOKABLE gloox::Client *getPLoginClient();
    // The current client if it is signed in, else null.
    gloox::Client *onlineClient();
    Q_INVOKABLE void startExe(QString strExe, QString strFilePath);

    // What other parts do with each client, each run on that client's receive thread:
    // made before it connects, online once it is signed in, releasing after its loop ended
    // and before it is deleted. poll runs before every wait for input and returns the
    // milliseconds it wants to wait at most (-1: no limit), or kConnectionDead to end the
    // connection, which is then replaced at once.
    struct ClientHooks
    {
        std::function<void(gloox::Client *)> made;
        std::function<void(gloox::Client *)> online;
        std::function<void(gloox::Client *)> releasing;
        std::function<int(gloox::Client *)> poll;
        // Before online, when the server said how many stanzas of the previous client's
        // stream it took (-1: it could not say; then nothing is known of that stream).
        std::function<void(gloox::Client *, int handled)> previousHandled;
        // Whether previousHandled would change anything: without such a hook the server is
        // not asked, which saves a connection after a resumption.
        std::function<bool()> wantsPreviousHandled;
    };
    static constexpr int kConnectionDead = -2;
    // Adds hooks for every later client; a client that exists already gets them at once.
    void addClientHooks(ClientHooks hooks);

    // Logs out, then waits until the receive and keep-alive threads have ended and every
    // client is deleted. Called once before the program ends.
    void shutdown();

    // Queues work to run on the receive thread of the current client, with that client,
    // and wakes its loop at once. Returns false, dropping the work, when there is no client.
    bool post(std::function<void(gloox::Client *)> work);

    // Gives client a wakeable connection to host:port and the TLS policy of the settings:
    // TLS required unless allowed off, the certificate checked against the CA file for
    // domain. Returns the connection, owned by the client.
    static WakeableConnection *prepareClient(gloox::Client *client, const QString &host, int port,
                                             const QString &domain);

    // Read and written only by the web window launcher.
    bool webWindowClosed = false;

    // Time between two keep-alive passes; 10 000 ms unless a test shortens it.
    void setHeartbeatPeriod(int ms);
    int heartbeatPeriod() const;

    void onConnect() override;
    void onDisconnect(gloox::ConnectionError e) override;
    bool onTLSConnect(const gloox::CertInfo &info) override;
    void onStreamEvent(gloox::StreamEvent event) override;

signals:
    void sigGetConReason(QString strReason);
    void sigGetLoginTime(QString strTime, int iUserId);
    void sigGetHeartBeatCount(int iHeartBeatCount, int iloseHeartBeat);
    void sigAddReconnectionNum();
    // With every disconnection, after sigGetConReason: the library's reason
    // (gloox::ConnectionError), so the scene can tell a refused login from a lost server.
    void sigGetConError(int iError);
    // With every encrypted connection, before it goes on or ends: the verdict on the
    // server's certificate (gloox::CertStatus bits, 0 when it is good). A connection that
    // then ends with ConnTlsFailed ended for that verdict.
    void sigGetConCertStatus(int iCertStatus);

private:
    LoginServer();

    // Replaces the client by a new one built from the stored parameters. An automatic re-login
    // does nothing (and returns false) once the user has logged out.
    bool startClient(bool relogin, bool automatic);
    void driveClient(std::shared_ptr<ClientDriver> driver, std::shared_ptr<ClientDriver> previous);
    // Takes the threads of clients that have ended, to be joined without the lock.
    std::vector<std::thread> takeEndedThreads();
    void heartbeatLoop();
    void startHeartbeatIfIdle();
    void reloginPass(int missed);

    mutable std::mutex m_mutex;
    std::condition_variable m_heartbeatWake;
    // The current client's driver (none after logout), and the newest one ever made.
    std::shared_ptr<ClientDriver> m_driver;
    std::shared_ptr<ClientDriver> m_lastDriver;
    bool m_sessionActive = false;
    // Counts starts and logouts: a client built for an older one is not put in place.
    quint64 m_generation = 0;
    std::vector<ClientHooks> m_hooks;
    std::vector<std::pair<std::shared_ptr<ClientDriver>, std::thread>> m_receiveThreads;
    std::thread m_heartbeat;
    bool m_heartbeatRunning = false;
    // The keep-alive's wait ends early: a client that was online lost its connection, or the
    // period changed.
    bool m_heartbeatNudged = false;

    std::atomic<bool> m_running{false};
    std::atomic<int> m_heartbeatCount{0};
    std::atomic<int> m_lostCount{0};
    std::atomic<int> m_heartbeatPeriod{10000};
    std::atomic<QThread *> m_heartbeatThread{nullptr};
    std::atomic<QThread *> m_receiveThread{nullptr};

    gloox::JID m_jid;
    QString m_node;
    QString m_password;
    QString m_serverName;
    QString m_serverAddress;
    QString m_port;
    QString m_loginTime;
    QString m_resource;
    QString m_heartbeatState;
    // The stream of the newest client that had one the server could resume, to be asked
    // about by the next client: its resumption id and the server's stanzas it handled.
    std::string m_resumeId;
    int m_resumeHandled = 0;
    QString m_xmppDomain;
    int m_userId = 0;

    HeartEventHandler *m_heartHandler = nullptr;
    QProcess *m_process = nullptr;
};
