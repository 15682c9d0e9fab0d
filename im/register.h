#pragma once

#include <QObject>
#include <QString>

#include <gloox/connectionlistener.h>
#include <gloox/loghandler.h>
#include <gloox/registrationhandler.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class WakeableConnection;

namespace gloox {
class Client;
class Registration;
} // namespace gloox

// Creates the user's account by in-band registration, with a short-lived client of its own.
// An attempt runs on a worker thread and ends within a bounded time; attempts never overlap.
class Register : public QObject,
                 public gloox::RegistrationHandler,
                 public gloox::ConnectionListener,
                 public gloox::LogHandler
{
    Q_OBJECT
public:
    // The process-wide instance, created on first use and never destroyed.
    static Register *instance();

    // Starts one attempt at strServerIP:strPort and returns at once; the outcome goes to the
    // log and to sigRegisterFinished. The account gets strPassword, the user's own chat
    // secret; when that is empty, the configured registration password.
    Q_INVOKABLE void registerToServer(QString strUserName, QString strPassword,
                                      QString strServerName, QString strServerIP, QString strPort,
                                      QString strOid);

    // An attempt that has no result after this many milliseconds is given up.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    // Ends an attempt under way and waits for every attempt's thread. Called once before the
    // program ends.
    void shutdown();

    void onConnect() override;
    void onDisconnect(gloox::ConnectionError e) override;
    bool onTLSConnect(const gloox::CertInfo &info) override;

    void handleRegistrationFields(const gloox::JID &from, int fields,
                                  std::string instructions) override;
    void handleAlreadyRegistered(const gloox::JID &) override {}
    void handleRegistrationResult(const gloox::JID &from,
                                  gloox::RegistrationResult regResult) override;
    void handleDataForm(const gloox::JID &, const gloox::DataForm &) override {}
    void handleOOB(const gloox::JID &, const gloox::OOB &) override {}

    void handleLog(gloox::LogLevel, gloox::LogArea, const std::string &) override {}

signals:
    // The attempt's registration result, or -1 when it ended without one (no connection,
    // no answer in time).
    void sigRegisterFinished(int iResult);

private:
    Register() = default;
    void attempt(QString node, QString password, QString host, int port);

    // Held for the whole of an attempt; the fields below belong to the attempt holding it.
    std::mutex m_attemptMutex;
    QString m_node;
    QString m_password;
    gloox::Registration *m_registration = nullptr;
    gloox::Client *m_client = nullptr;
    int m_result = -1;
    bool m_disconnectLogged = false;
    std::atomic<int> m_timeoutMs{30000};
    std::atomic<bool> m_stopping{false};
    // The connection of the attempt under way, for shutdown(); guarded by m_threadsMutex.
    WakeableConnection *m_connection = nullptr;
    std::mutex m_threadsMutex;
    // Each attempt's thread, with the flag it sets when it is done.
    std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> m_threads;
};
