/*
 * Registers accounts on worker threads, one attempt at a time. registerToServer() starts a thread
 * that runs attempt(), which builds a client and keeps receiving until a result, an error, the
 * deadline or shutdown() ends the loop. The gloox callbacks advance the exchange from inside those
 * calls: onConnect() asks for the fields, handleRegistrationFields() submits the account and
 * handleRegistrationResult() stores the outcome. One mutex serialises the attempts; the other
 * guards the thread list and the connection pointer that shutdown() uses.
 */
#include "im/register.h"

#include "im/connectionerrortext.h"
#include "im/imsettings.h"
#include "im/loginserver.h"
#include "im/wakeableconnection.h"

#include <gloox/client.h>
#include <gloox/registration.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>

#include <thread>

namespace {

// Gives nullptr where there is nothing to log; the final return covers a number outside the
// enumeration.
const char *resultText(gloox::RegistrationResult result)
{
    switch (result) {
    case gloox::RegistrationSuccess:
    case gloox::RegistrationNotAcceptable:
        return nullptr;
    case gloox::RegistrationConflict:
        return "Register::(账号注册,账号),409.存在用户名\n";
    case gloox::RegistrationNotAuthorized:
        return "Register:: 帐户清除：未注册的实体等待时间过长认证之前或执行除\n"
               "以外的任务注册后认证密码更改：服务器或服务不考虑通道足够安全以启用密码更改\n";
    case gloox::RegistrationBadRequest:
        return "Register::RegistrationBadRequest\n";
    case gloox::RegistrationForbidden:
        return "Register::<帐户删除：发件人没有足够的取消注册的权限\n.";
    case gloox::RegistrationRequired:
        return "Register::<帐户移除：发送移除的实体请求以前没有注册\n.";
    case gloox::RegistrationUnexpectedRequest:
        return "Register::RegistrationUnexpectedRequest\n";
    case gloox::RegistrationNotAllowed:
        return "Register::密码更改：服务器或服务不允许密码更改\n .";
    case gloox::RegistrationConstraint:
        return "Register::资源限制：服务器或收件人缺少服务请求所需的系统资源\n";
    case gloox::RegistrationUnknownError:
        return "Register::RegistrationUnknownError\n";
    }
    return nullptr;
}

} // namespace

Register *Register::instance()
{
    // Lives in the GUI thread whichever thread asks first.
    static Register *const reg = [] {
        auto *object = new Register;
        if (QCoreApplication::instance())
            object->moveToThread(QCoreApplication::instance()->thread());
        return object;
    }();
    return reg;
}

void Register::registerToServer(QString strUserName, QString strPassword, QString strServerName,
                                QString strServerIP, QString strPort, QString strOid)
{
    // No attempt is started without an address, so sigRegisterFinished is not emitted either.
    if (strServerIP.isEmpty())
        return;
    qDebug() << "openfire注册参数 " << strServerIP << strUserName << strServerName << strPort
             << strOid;
    // With strOid 7 and strUserName anna the account name becomes 7pqanna.
    const QString node = strOid + QStringLiteral("pq") + strUserName;
    const int port = strPort.toInt();
    std::vector<std::thread> ended;
    {
        std::lock_guard<std::mutex> lock(m_threadsMutex);
        // Checked under the lock that shutdown() takes, so no thread can be added after shutdown()
        // has collected the list.
        if (m_stopping)
            return;
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            // The flag is the last thing a thread sets, so joining it below hardly waits.
            if (*it->second) {
                ended.push_back(std::move(it->first));
                it = m_threads.erase(it);
            } else {
                ++it;
            }
        }
        // Shared by the thread and its list entry, so the flag outlives whichever goes first.
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_threads.emplace_back(std::thread([this, node, strPassword, strServerIP, port, done]() {
                                   attempt(node, strPassword, strServerIP, port);
                                   *done = true;
                               }),
                               done);
    }
    // Attempts that have ended are joined here; they have nothing left to do.
    for (std::thread &thread : ended)
        thread.join();
}

void Register::shutdown()
{
    std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> threads;
    {
        std::lock_guard<std::mutex> lock(m_threadsMutex);
        m_stopping = true;
        if (m_connection)
            m_connection->abort();
        threads.swap(m_threads);
    }
    // Joined without the lock: a finishing attempt needs m_threadsMutex to clear m_connection, and
    // holding it here would deadlock.
    for (auto &thread : threads)
        thread.first.join();
}

void Register::attempt(QString node, QString password, QString host, int port)
{
    // A second attempt waits here until the first has cleaned up.
    std::unique_lock<std::mutex> lock(m_attemptMutex);
    const QString domain = ImSettings::xmppDomain();
    m_node = node;
    m_password = password.isEmpty() ? ImSettings::registerPassword() : password;
    // -1 stands for no result yet; gloox's results start at 0 for success.
    m_result = -1;

    // The stream goes to the XMPP domain, the connection to the given address and port.
    m_client = new gloox::Client(domain.toStdString());
    m_disconnectLogged = false;
    WakeableConnection *connection = LoginServer::prepareClient(m_client, host, port, domain);
    connection->setConnectTimeout(m_timeoutMs.load());
    {
        std::lock_guard<std::mutex> threadsLock(m_threadsMutex);
        m_connection = connection;
        // shutdown() may have run before the connection was published. As both sides use the same
        // lock, either it saw the pointer or this test sees the flag.
        if (m_stopping)
            connection->abort();
    }
    m_client->disableRoster();
    m_client->registerConnectionListener(this);
    m_registration = new gloox::Registration(m_client);
    m_registration->registerRegistrationHandler(this);
    m_client->logInstance().registerLogHandler(gloox::LogLevelDebug, gloox::LogAreaAll, this);

    const QDeadlineTimer deadline(m_timeoutMs.load());
    if (m_client->connect(false)) {
        while (m_result < 0 && !deadline.hasExpired() && !m_stopping) {
            // Waits in slices of at most 1000, so the loop's conditions are looked at again in
            // between; 400 remaining gives 400, and 0 is raised to 1.
            const int wait = int(qMin<qint64>(deadline.remainingTime(), 1000));
            if (m_client->recv(qMax(wait, 1)) != gloox::ConnNoError)
                break;
        }
        if (m_result < 0 && deadline.hasExpired())
            qDebug() << "Register::服务器在规定时间内没有完成注册\n";
    }
    {
        std::lock_guard<std::mutex> threadsLock(m_threadsMutex);
        // Cleared before the client is deleted, so shutdown() cannot reach a connection that is
        // gone.
        m_connection = nullptr;
    }
    m_client->disconnect();
    // The registration goes first, because its destructor still unregisters from the client.
    delete m_registration;
    m_registration = nullptr;
    delete m_client;
    m_client = nullptr;
    m_password.clear();
    // Copied before unlocking, since the next attempt resets m_result. The signal is emitted on
    // the worker thread, without the attempt lock.
    const int result = m_result;
    lock.unlock();
    emit sigRegisterFinished(result);
}

void Register::onDisconnect(gloox::ConnectionError e)
{
    // The attempt's own disconnect after its result, or a second report, says nothing new.
    if (m_result >= 0 || m_disconnectLogged || e == gloox::ConnUserDisconnected)
        return;
    m_disconnectLogged = true;
    qDebug() << "Register::注册连接失败";
    if (const char *text = connectionErrorText(e))
        qDebug() << text;
}

void Register::onConnect()
{
    m_registration->fetchRegistrationFields();
}

bool Register::onTLSConnect(const gloox::CertInfo &info)
{
    // Any other certificate status makes gloox drop the connection, and the attempt then ends with
    // -1.
    return info.status == gloox::CertOk;
}

void Register::handleRegistrationFields(const gloox::JID &, int fields, std::string)
{
    gloox::RegistrationFields values;
    values.username = m_node.toStdString();
    values.password = m_password.toStdString();
    // The server's field mask is handed back so that gloox knows which values to send; only the
    // name and password are filled in.
    m_registration->createAccount(fields, values);
}

void Register::handleRegistrationResult(const gloox::JID &, gloox::RegistrationResult regResult)
{
    // onDisconnect() ignores this disconnect as the user's own; the result stored next ends the
    // loop in attempt().
    m_client->disconnect();
    m_result = int(regResult);
    if (const char *text = resultText(regResult))
        qDebug() << text;
}
