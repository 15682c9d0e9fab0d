#include "im/loginserver.h"

#include "im/connectionerrortext.h"
#include "im/hearteventhandler.h"
#include "im/imsettings.h"
#include "im/resumingclient.h"
#include "im/utf8.h"
#include "im/wakeableconnection.h"
#include "shell/fileio.h"

#include <gloox/client.h>
#include <gloox/disco.h>
#include <gloox/gloox.h>
#include <gloox/presence.h>
#include <gloox/tlsdefault.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QVector>

#include <chrono>
#include <future>
#include <thread>

namespace {

const char *const kConnected = "即时通讯服务连接成功";
const char *const kDisconnected = "即时通讯服务连接失败";

std::string utf8(const QString &text)
{
    return Utf8::toStd(text);
}

// How soon a connection that went away is tried again, at most.
const int kRetryMs = 2000;

// The number ends up in the resource ("PC" plus eight digits), so it is written to the settings on
// first use and read back later: a new login then keeps the resource of the one before.
QString machineNumber()
{
    FileIo io;
    const QString group = QStringLiteral("IMLogin");
    const QString key = QStringLiteral("IMLoginNumber");
    QString number = io.readIniFile(group, key);
    if (!number.isEmpty())
        return number;
    QRandomGenerator generator(quint32(QTime(0, 0).secsTo(QTime::currentTime())));
    for (int i = 0; i < 8; ++i)
        number.append(QChar('0' + int(generator.generate() % 10)));
    io.writeIniFile(group, key, number);
    return number;
}

const char *streamEventText(gloox::StreamEvent event)
{
    switch (event) {
    case gloox::StreamEventConnecting:
        return "LoginServer::onStreamEvent: 客户端即将启动连接.";
    case gloox::StreamEventEncryption:
        return "LoginServer::onStreamEvent: 客户端即将谈判加密.";
    case gloox::StreamEventCompression:
        return "LoginServer::onStreamEvent: 客户端即将协商压缩.";
    case gloox::StreamEventAuthentication:
        return "LoginServer::onStreamEvent: 客户端即将进行身份验证.";
    case gloox::StreamEventSessionInit:
        return "LoginServer::onStreamEvent: 客户端即将创建一个会话.";
    case gloox::StreamEventResourceBinding:
        return "LoginServer::onStreamEvent: 客户端即将绑定资源到流.";
    case gloox::StreamEventSMEnable:
        return "LoginServer::onStreamEvent: 客户端即将请求流管理.";
    case gloox::StreamEventSMResume:
        return "LoginServer::onStreamEvent: 客户端即将通过流管理请求恢复.";
    case gloox::StreamEventSMResumed:
        return "LoginServer::onStreamEvent: 流已成功通过流管理恢复.";
    case gloox::StreamEventSMEnableFailed:
        return "LoginServer::onStreamEvent: 尝试启用流管理失败,这并不重要.";
    case gloox::StreamEventSMResumeFailed:
        return "LoginServer::onStreamEvent: "
               "尝试通过Stream Management恢复中止的会话失败,这并不重要.";
    case gloox::StreamEventSessionCreation:
        // No text for this event; onStreamEvent() then logs its number alone.
        return nullptr;
    case gloox::StreamEventRoster:
        return "LoginServer::onStreamEvent: 客户即将登录登记簿.";
    case gloox::StreamEventFinished:
        return "LoginServer::onStreamEvent: 登录阶段完成.";
    }
    return nullptr;
}

} // namespace

// One client and the thread that drives it. The thread connects, reads, runs posted work,
// and when asked to stop releases what others built on the client before deleting it.
class ClientDriver
{
public:
    // Connecting until onConnect() runs, Online until the receive loop ends, then Ended. A driver
    // does not go back to an earlier state, since a new login gets a new driver.
    enum State { Connecting, Online, Ended };

    std::atomic<gloox::Client *> client{nullptr};
    // The same client, for what only its own thread asks of it.
    ResumingClient *resuming = nullptr;
    // Belongs to the client and dies with it, so post() and stop() touch it only under
    // m_queueMutex and while m_accepting is true.
    WakeableConnection *connection = nullptr;
    QString loginTime;
    int userId = 0;
    std::atomic<State> state{Connecting};
    std::atomic<bool> stopRequested{false};
    // Whether it had been online; touched only by its own thread.
    bool wasOnline = false;
    // The hooks of this client, touched only by its own thread.
    std::vector<LoginServer::ClientHooks> hooks;
    // Fulfilled after the client is deleted. The next driver waits on the shared future, and
    // takeEndedThreads() tests it.
    std::promise<void> finished;
    std::shared_future<void> done{finished.get_future().share()};

    // True means queued, not yet run: closeQueue() drops whatever the last runQueued() did not
    // take.
    bool post(std::function<void(gloox::Client *)> work)
    {
        std::unique_lock<std::mutex> lock(m_queueMutex);
        if (!m_accepting)
            return false;
        // Work already waiting means a wake-up is already on its way.
        const bool wasEmpty = m_queue.isEmpty();
        m_queue.append(std::move(work));
        if (wasEmpty)
            connection->wake();
        return true;
    }

    void stop()
    {
        std::unique_lock<std::mutex> lock(m_queueMutex);
        // The flag is set before the abort, so that driveClient() takes the end of the connection
        // as asked for and not as a loss to be retried.
        stopRequested = true;
        if (m_accepting)
            connection->abort();
    }

    void runQueued()
    {
        // The batch is taken out under the lock and run without it, so a piece of work may itself
        // call post(). What it adds waits for the next runQueued(), and since the swap left the
        // queue empty, the first addition wakes the loop again.
        QVector<std::function<void(gloox::Client *)>> work;
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            work.swap(m_queue);
        }
        for (const auto &item : work)
            item(client);
    }

    // Must run before the client is deleted: from here on post() refuses work and stop() leaves
    // the connection alone.
    void closeQueue()
    {
        std::unique_lock<std::mutex> lock(m_queueMutex);
        m_accepting = false;
        m_queue.clear();
    }

private:
    std::mutex m_queueMutex;
    QVector<std::function<void(gloox::Client *)>> m_queue;
    bool m_accepting = true;
};

namespace {

// The driver whose client this thread runs, null on other threads. Callbacks and posted work find
// their own driver through it, even when m_driver already points to a newer one.
thread_local ClientDriver *t_driver = nullptr;

} // namespace

LoginServer *LoginServer::instance()
{
    // Lives in the GUI thread whichever thread asks first.
    static LoginServer *const server = [] {
        auto *object = new LoginServer;
        if (QCoreApplication::instance())
            object->moveToThread(QCoreApplication::instance()->thread());
        return object;
    }();
    return server;
}

LoginServer::LoginServer()
    : m_heartHandler(new HeartEventHandler(this)), m_process(new QProcess(this))
{
}

WakeableConnection *LoginServer::prepareClient(gloox::Client *client, const QString &host, int port,
                                               const QString &domain)
{
    client->setServer(utf8(host));
    client->setPort(port);
    auto *connection = new WakeableConnection(client, utf8(host), port);
    client->setConnectionImpl(connection);
    // The certificate names the XMPP domain, not the address connected to. The library's
    // own TLS set-up drops the CA list, so the CA file is loaded after init().
    const gloox::StringList caFiles{utf8(ImSettings::caFile())};
    auto *tls = new gloox::TLSDefault(client, utf8(domain));
    tls->init();
    tls->setCACerts(caFiles);
    client->setEncryptionImpl(tls);
    client->setCACerts(caFiles);
    // Optional still encrypts when the server offers TLS; it only lets the login go on when the
    // server does not.
    client->setTls(ImSettings::allowPlainText() ? gloox::TLSOptional : gloox::TLSRequired);
    return connection;
}

void LoginServer::setHeartbeatPeriod(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_heartbeatPeriod = ms;
    // Ends the wait in progress, so a change from 10000 to 500 ms does not sit out the old ten
    // seconds first.
    m_heartbeatNudged = true;
    m_heartbeatWake.notify_all();
}

int LoginServer::heartbeatPeriod() const
{
    return m_heartbeatPeriod;
}

void LoginServer::loginSeverfunction(QString strUserName, QString strPasswd, QString strServerName,
                                     QString strServerIp, QString strPort, QString strOid)
{
    // Without an address nothing is stored or started, and a session that is already running stays
    // as it is.
    if (strServerIp.isEmpty())
        return;
    qDebug() << "登录参数" << strOid << strUserName << strServerName << strServerIp << strPort;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // For example, strOid "7" and user name "42" give the node "7pq42".
        m_node = strOid + QStringLiteral("pq") + strUserName;
        m_password = strPasswd;
        m_serverName = strServerName;
        m_serverAddress = strServerIp;
        m_port = strPort;
        bool ok = false;
        // A user name that is not a decimal number, such as "abc" or an empty one, gives user id
        // 0. The id is reported with the login time; the JID uses the name itself.
        m_userId = strUserName.toInt(&ok, 10);
        if (!ok)
            m_userId = 0;
    }
    startClient(false, false);
    qDebug() << "请求登录完成操作"
             << "\n";
}

void LoginServer::reloginSever()
{
    startClient(true, false);
}

bool LoginServer::startClient(bool relogin, bool automatic)
{
    const QString number = machineNumber();
    const QString domain = ImSettings::xmppDomain();
    const QString time =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

    gloox::JID jid;
    QString password;
    QString address;
    QString portText;
    int userId = 0;
    quint64 generation = 0;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The keep-alive never brings back a session the user has just logged out of.
        if (automatic && !m_sessionActive)
            return false;
        m_running = false;
        m_sessionActive = true;
        generation = ++m_generation;
        m_loginTime = time;
        m_xmppDomain = domain;
        m_resource = QStringLiteral("PC") + number;
        // The stream goes to the XMPP domain; the server address is only where to connect.
        m_jid = gloox::JID(utf8(m_node + QLatin1Char('@') + domain));
        m_jid.setResource(utf8(m_resource));
        jid = m_jid;
        password = m_password;
        address = m_serverAddress;
        portText = m_port;
        userId = m_userId;
    }
    if (relogin) {
        qDebug() << "发送心跳包总数";
        qDebug() << "发送心跳包总数1" << QString::fromStdString(jid.full()) << portText;
    }

    // Building the client loads the CA bundle: done without the lock the scene's calls take.
    auto driver = std::make_shared<ClientDriver>();
    driver->loginTime = time;
    driver->userId = userId;
    auto *client = new ResumingClient(jid, utf8(password), -1);
    if (relogin)
        qDebug() << "发送心跳包总数2" << QString::fromStdString(jid.full()) << portText;
    driver->connection = prepareClient(client, address, portText.toInt(), domain);
    client->setPresence(gloox::Presence::Available, 0, gloox::EmptyString);
    client->presence().setPriority(1);
    // Acknowledged delivery: what the server sent into a dead connection goes to offline storage
    // instead of being lost, and what this client sent is kept until the server has it. The
    // stream is resumable so that the next client can ask the server what it took of it.
    client->setStreamManagement(true, true);
    client->registerConnectionListener(this);
    client->disco()->setVersion("client", gloox::GLOOX_VERSION, "Windows");
    client->disco()->setIdentity("client", "bot", gloox::EmptyString);
    client->disco()->addFeature(gloox::XMLNS_CHAT_STATES);
    driver->client = client;
    driver->resuming = client;

    std::vector<std::thread> ended;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A newer login or a logout came meanwhile: this client never starts.
        if (generation != m_generation) {
            lock.unlock();
            delete client;
            return false;
        }
        // The newest client so far, current or logged out: it must be gone before this one starts.
        std::shared_ptr<ClientDriver> previous = std::move(m_lastDriver);
        if (previous)
            previous->stop();
        driver->hooks = m_hooks;
        m_driver = driver;
        m_lastDriver = driver;
        ended = takeEndedThreads();
        m_receiveThreads.emplace_back(
            driver, std::thread(&LoginServer::driveClient, this, driver, std::move(previous)));
    }
    for (std::thread &thread : ended)
        thread.join();
    return true;
}

std::vector<std::thread> LoginServer::takeEndedThreads()
{
    std::vector<std::thread> ended;
    for (auto it = m_receiveThreads.begin(); it != m_receiveThreads.end();) {
        // A wait of zero only asks whether the client has been deleted; threads still at work stay
        // in the list.
        if (it->first->done.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            ended.push_back(std::move(it->second));
            it = m_receiveThreads.erase(it);
        } else {
            ++it;
        }
    }
    return ended;
}

void LoginServer::driveClient(std::shared_ptr<ClientDriver> driver,
                              std::shared_ptr<ClientDriver> previous)
{
    t_driver = driver.get();
    m_receiveThread = QThread::currentThread();
    // The old client goes first, so two streams never share the resource.
    if (previous) {
        previous->done.wait();
        previous.reset();
    }
    gloox::Client *client = driver->client;
    ResumingClient *resuming = driver->resuming;
    bool ask = false;
    for (const ClientHooks &hooks : driver->hooks)
        ask = ask ||
              (hooks.previousHandled && hooks.wantsPreviousHandled && hooks.wantsPreviousHandled());
    if (ask) {
        // Read once the old client is gone: it leaves its stream here as it ends.
        std::unique_lock<std::mutex> lock(m_mutex);
        resuming->setPrevious(m_resumeId, m_resumeHandled);
    }
    for (const ClientHooks &hooks : driver->hooks)
        if (hooks.made)
            hooks.made(client);
    bool answered = false;
    resuming->setAnswerSink([&](ResumingClient::Answer answer, int handled) {
        answered = true;
        qDebug() << "LoginServer: the server"
                 << (answer == ResumingClient::Resumed ? "resumed" : "could not resume")
                 << "the previous stream, stanzas it took:" << handled;
        for (const ClientHooks &hooks : driver->hooks)
            if (hooks.previousHandled)
                hooks.previousHandled(client, handled);
    });
    if (!driver->stopRequested && client->connect(false)) {
        while (!driver->stopRequested) {
            driver->runQueued();
            if (driver->stopRequested)
                break;
            int timeout = -1;
            bool dead = false;
            for (const ClientHooks &hooks : driver->hooks) {
                if (!hooks.poll)
                    continue;
                const int wait = hooks.poll(client);
                if (wait == kConnectionDead)
                    dead = true;
                else if (wait >= 0)
                    timeout = timeout < 0 ? wait : qMin(timeout, wait);
            }
            if (dead)
                break;
            if (client->recv(timeout) != gloox::ConnNoError)
                break;
            // The previous session was resumed on this stream: it is closed and a client
            // with a session of its own takes over at once.
            if (resuming->tookPrevious())
                break;
        }
    }
    driver->state = ClientDriver::Ended;
    // Whatever the queue still holds may need the connection (room leaves).
    driver->runQueued();
    for (auto it = driver->hooks.rbegin(); it != driver->hooks.rend(); ++it)
        if (it->releasing)
            it->releasing(client);
    driver->closeQueue();
    const bool tookPrevious = resuming->tookPrevious();
    // Read before the library's disconnection, which starts the count again.
    const std::string resumptionId = resuming->resumptionId();
    const int handledStanzas = resuming->handledStanzas();
    // A connection found dead ends without closing its stream, so that the server keeps the
    // session for the next client to ask about. One replaced or signed out, and a resumed
    // previous session, are closed properly.
    if (!driver->stopRequested && !tookPrevious)
        driver->connection->dropOutput();
    client->disconnect();
    {
        // The next client asks about this stream, or about the one before when this one
        // got none; a stream the server has answered about is not asked about again.
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!resumptionId.empty()) {
            m_resumeId = resumptionId;
            m_resumeHandled = handledStanzas;
        } else if (answered) {
            m_resumeId.clear();
            m_resumeHandled = 0;
        }
    }
    delete client;
    driver->client = nullptr;
    driver->resuming = nullptr;
    t_driver = nullptr;
    const bool lost = (driver->wasOnline || tookPrevious) && !driver->stopRequested;
    driver->finished.set_value();
    // A connection that was lost is tried again now, not at the next keep-alive pass.
    if (lost) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_heartbeatNudged = true;
        m_heartbeatWake.notify_all();
    }
}

void LoginServer::addClientHooks(ClientHooks hooks)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_hooks.push_back(hooks);
    if (!m_driver)
        return;
    // Goes through the queue because the driver's hook list belongs to its own thread. If the
    // client is not signed in yet, onConnect() calls the online part later.
    m_driver->post([hooks](gloox::Client *client) {
        ClientDriver *driver = t_driver;
        if (!driver)
            return;
        driver->hooks.push_back(hooks);
        if (hooks.made)
            hooks.made(client);
        if (driver->state == ClientDriver::Online && hooks.online)
            hooks.online(client);
    });
}

void LoginServer::shutdown()
{
    // Ending the session first keeps the keep-alive thread from starting another client, so the
    // joins below can finish.
    logoutServer();
    std::vector<std::thread> threads;
    std::thread heartbeat;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The threads are moved out and joined without the lock, since they may need it on their
        // way out.
        for (auto &entry : m_receiveThreads)
            threads.push_back(std::move(entry.second));
        m_receiveThreads.clear();
        m_lastDriver.reset();
        heartbeat = std::move(m_heartbeat);
    }
    for (std::thread &thread : threads)
        thread.join();
    if (heartbeat.joinable())
        heartbeat.join();
}

void LoginServer::logoutServer()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_running = false;
    m_sessionActive = false;
    ++m_generation;
    // Signing out ends the stream for good: nothing of it is left to ask about.
    m_resumeId.clear();
    m_resumeHandled = 0;
    if (m_driver) {
        m_driver->stop();
        m_driver.reset();
    }
    m_heartbeatWake.notify_all();
}

// Unlike onlineClient(), this also hands out a client that is still connecting.
gloox::Client *LoginServer::getPLoginClient()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_driver && m_driver->state != ClientDriver::Ended ? m_driver->client.load() : nullptr;
}

gloox::Client *LoginServer::onlineClient()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_driver && m_driver->state == ClientDriver::Online ? m_driver->client.load() : nullptr;
}

bool LoginServer::post(std::function<void(gloox::Client *)> work)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_driver)
        return false;
    return m_driver->post(std::move(work));
}

void LoginServer::startExe(QString strExe, QString strFilePath)
{
    m_process->start(strExe, QStringList{strFilePath}, QIODevice::ReadWrite);
}

void LoginServer::onConnect()
{
    ClientDriver *driver = t_driver;
    if (!driver)
        return;
    // A stop can arrive while the sign-in completes; no success is then reported for a session
    // already given up.
    if (driver->stopRequested)
        return;
    driver->state = ClientDriver::Online;
    qDebug() << "openfire登录成功" << driver->userId;
    qDebug() << "请求登录操作响应结果-登录成功"
             << "\n";
    emit sigGetConReason(QString::fromUtf8(kConnected));
    emit sigGetLoginTime(driver->loginTime, driver->userId);
    // Passes made while connecting were counted without a ping going out, so the signed-in client
    // starts from zero.
    m_heartHandler->reset();
    m_running = true;
    driver->wasOnline = true;
    startHeartbeatIfIdle();
    for (const ClientHooks &hooks : driver->hooks)
        if (hooks.online)
            hooks.online(driver->client);
}

// Only reports. The loop in driveClient() sees the loss when recv() fails and decides whether to
// nudge the keep-alive.
void LoginServer::onDisconnect(gloox::ConnectionError e)
{
    qDebug() << "登录结果响应结果-登录失败"
             << "\n";
    emit sigGetConReason(QString::fromUtf8(kDisconnected));
    emit sigGetConError(int(e));
    if (const char *text = connectionErrorText(e))
        qDebug() << text;
}

bool LoginServer::onTLSConnect(const gloox::CertInfo &info)
{
    if (info.status != gloox::CertOk)
        qDebug() << "即时通讯服务器证书未通过验证:" << int(info.status)
                 << QString::fromStdString(info.server);
    emit sigGetConCertStatus(int(info.status));
    return info.status == gloox::CertOk;
}

void LoginServer::onStreamEvent(gloox::StreamEvent event)
{
    qDebug() << "LoginServer onTLSConnect:" << int(event);
    if (const char *text = streamEventText(event))
        qDebug() << text;
}

void LoginServer::startHeartbeatIfIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Each sign-in gets here, but one loop serves all clients of a session, and none is started
    // after a logout.
    if (m_heartbeatRunning || !m_sessionActive)
        return;
    m_heartbeatRunning = true;
    // A loop that ended earlier has left the lock for good; it is joined here.
    if (m_heartbeat.joinable())
        m_heartbeat.join();
    m_heartbeat = std::thread([this]() { heartbeatLoop(); });
}

void LoginServer::reloginPass(int missed)
{
    const int count = ++m_heartbeatCount;
    // The pings pending at this moment count as lost: with four unanswered, a total of 6 becomes
    // 10.
    const int lost = (m_lostCount += missed);
    // False after a logout or when a newer start has overtaken this one; the reconnection is then
    // not announced.
    if (!startClient(true, true))
        return;
    qDebug() << "发送心跳包总数" << count << "发送心跳包丢失数" << lost
             << "发送心跳包丢iBeatCount数" << missed;
    emit sigAddReconnectionNum();
    emit sigGetHeartBeatCount(count, lost);
    m_heartHandler->reset();
}

void LoginServer::heartbeatLoop()
{
    m_heartbeatThread = QThread::currentThread();
    for (;;) {
        // Stays Ended when there is no driver, which leads to a new login as well.
        ClientDriver::State state = ClientDriver::Ended;
        QString domain;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_sessionActive) {
                // Cleared under the same lock as the session check, so a sign-in right after it
                // sees that the loop is over and starts a new one.
                m_heartbeatRunning = false;
                return;
            }
            m_heartbeatState = QStringLiteral("start");
            if (m_driver)
                state = m_driver->state;
            domain = m_xmppDomain;
        }
        // Passes that find 0 to 3 pending add one; a pass that finds 4 logs in again, which at
        // 10000 ms is about 40 seconds after the first unanswered ping. A client still connecting
        // is counted too, so an attempt that hangs is also replaced.
        const int n = m_heartHandler->pendingPings();
        if (state == ClientDriver::Ended) {
            // The connection is gone: try again now, and once a period until it is back.
            reloginPass(n);
        } else if (n <= 3) {
            // Counted before it goes out, so that an answer that comes at once finds it.
            m_heartHandler->addPending();
            if (state == ClientDriver::Online) {
                const gloox::JID target(utf8(domain));
                HeartEventHandler *handler = m_heartHandler;
                // Target and handler are captured by value, because the work runs later on the
                // receive thread, when these locals may be gone.
                post([target, handler](gloox::Client *client) {
                    client->xmppPing(target, handler);
                    // Lets the server acknowledge, which also trims the library's resend queue.
                    client->reqStreamManagement();
                });
            }
            const int count = ++m_heartbeatCount;
            emit sigGetHeartBeatCount(count, m_lostCount);
        } else {
            reloginPass(n);
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        // Without a connection the next attempt comes sooner than a keep-alive period.
        int wait = m_heartbeatPeriod.load();
        // With the default 10000 ms this gives 2000; a period of 500 stays 500. The state is the
        // one read at the start of the pass, before any new login.
        if (state == ClientDriver::Ended)
            wait = qMin(wait, kRetryMs);
        // The condition is tested before sleeping, so a nudge or logout that came during this pass
        // is not slept through.
        if (m_sessionActive)
            m_heartbeatWake.wait_for(lock, std::chrono::milliseconds(wait),
                                     [this]() { return m_heartbeatNudged || !m_sessionActive; });
        m_heartbeatNudged = false;
    }
}
