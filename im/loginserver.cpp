#include "im/loginserver.h"

#include "im/hearteventhandler.h"
#include "im/imsettings.h"
#include "im/singlechat.h"
#include "im/talkroomintface.h"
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
    return text.toUtf8().toStdString();
}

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

const char *disconnectText(gloox::ConnectionError e)
{
    switch (e) {
    case gloox::ConnNoError:
        return "LoginServer::onlResourceBindError 不是真正的错误\n一切都很好\n";
    case gloox::ConnStreamError:
        return "LoginServer::onResourceBindError 发生流错误\n流已经关闭了\n";
    case gloox::ConnStreamVersionError:
        return "LoginServer::onResourceBindError 输入流的版本不支持\n";
    case gloox::ConnStreamClosed:
        return "LoginServer::onResourceBindError 流已关闭(由服务器关闭)\n";
    case gloox::ConnProxyAuthRequired:
        return "LoginServer::onResourceBindError HTTP和SOCKS5代理需要认证\n";
    case gloox::ConnProxyAuthFailed:
        return "LoginServer::onResourceBindError SOCKS5代理服务器身份验证失败\n";
    case gloox::ConnProxyNoSupportedAuth:
        return "LoginServer::onResourceBindError HTTP和SOCKS5代理需要一个不受支持的认证机制\n";
    case gloox::ConnIoError:
        return "LoginServer::onResourceBindError 发生I/O错误\n";
    case gloox::ConnParseError:
        return "LoginServer::onResourceBindError 发生xml解析错误\n";
    case gloox::ConnConnectionRefused:
        return "LoginServer::onResourceBindError 服务器拒绝了连接(套接字级别)\n";
    case gloox::ConnDnsError:
        return "LoginServer::onResourceBindError 解决服务器的主机名失败了\n";
    case gloox::ConnOutOfMemory:
        return "LoginServer::onResourceBindError 内存不足\n";
    case gloox::ConnNoSupportedAuth:
        return "LoginServer::onResourceBindError "
               "认证机制的服务器提供了不支持或服务器没有提供认证机制在所有\n";
    case gloox::ConnTlsFailed:
        return "LoginServer::onResourceBindError 无法验证服务器的证书或TLS握手没有成功完成\n";
    case gloox::ConnTlsNotAvailable:
        return "LoginServer::onResourceBindError "
               "服务器没有提供TLS，而它被设置为必需的，或者TLS没有编译\n";
    case gloox::ConnCompressionFailed:
        return "LoginServer::onResourceBindError 谈判/初始化压缩失败\n";
    case gloox::ConnAuthenticationFailed:
        return "LoginServer::onResourceBindError 身份验证失败\n用户名/密码错误或帐户不存在\n";
    case gloox::ConnUserDisconnected:
        return "LoginServer::onResourceBindError 用户(或更高级别的协议)请求断开连接\n";
    case gloox::ConnNotConnected:
        return "LoginServer::onResourceBindError 有没有有效的连接\n";
    }
    return nullptr;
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
    enum State { Connecting, Online, Ended };

    std::atomic<gloox::Client *> client{nullptr};
    WakeableConnection *connection = nullptr;
    QString loginTime;
    int userId = 0;
    std::atomic<State> state{Connecting};
    std::atomic<bool> stopRequested{false};
    std::promise<void> finished;
    std::shared_future<void> done{finished.get_future().share()};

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
        stopRequested = true;
        if (m_accepting)
            connection->wake();
    }

    void runQueued()
    {
        QVector<std::function<void(gloox::Client *)>> work;
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            work.swap(m_queue);
        }
        for (const auto &item : work)
            item(client);
    }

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
    client->setTls(ImSettings::allowPlainText() ? gloox::TLSOptional : gloox::TLSRequired);
    return connection;
}

void LoginServer::setHeartbeatPeriod(int ms)
{
    m_heartbeatPeriod = ms;
    m_heartbeatWake.notify_all();
}

int LoginServer::heartbeatPeriod() const
{
    return m_heartbeatPeriod;
}

void LoginServer::loginSeverfunction(QString strUserName, QString strPasswd, QString strServerName,
                                     QString strServerIp, QString strPort, QString strOid)
{
    if (strServerIp.isEmpty())
        return;
    qDebug() << "登录参数" << strOid << strUserName << strServerName << strServerIp << strPort;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_node = strOid + QStringLiteral("pq") + strUserName;
        m_password = strPasswd;
        m_serverName = strServerName;
        m_serverAddress = strServerIp;
        m_port = strPort;
        bool ok = false;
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

    std::unique_lock<std::mutex> lock(m_mutex);
    // The keep-alive never brings back a session the user has just logged out of.
    if (automatic && !m_sessionActive)
        return false;
    m_running = false;
    m_sessionActive = true;
    // The newest client so far, current or logged out: it must be gone before this one starts.
    std::shared_ptr<ClientDriver> previous = std::move(m_lastDriver);
    if (previous)
        previous->stop();

    m_loginTime = time;
    m_xmppDomain = domain;
    m_resource = QStringLiteral("PC") + number;
    // The stream goes to the XMPP domain; the server address is only where to connect.
    m_jid = gloox::JID(utf8(m_node + QLatin1Char('@') + domain));
    m_jid.setResource(utf8(m_resource));
    if (relogin) {
        qDebug() << "发送心跳包总数";
        qDebug() << "发送心跳包总数1" << QString::fromStdString(m_jid.full()) << m_port;
    }

    auto driver = std::make_shared<ClientDriver>();
    driver->loginTime = m_loginTime;
    driver->userId = m_userId;
    const int port = m_port.toInt();
    auto *client = new gloox::Client(m_jid, utf8(m_password), -1);
    if (relogin)
        qDebug() << "发送心跳包总数2" << QString::fromStdString(m_jid.full()) << m_port;
    driver->connection = prepareClient(client, m_serverAddress, port, domain);
    client->setPresence(gloox::Presence::Available, 0, gloox::EmptyString);
    client->presence().setPriority(1);
    // Acknowledged delivery: what the server sent into a dead connection goes to offline storage
    // instead of being lost. Each new login is a new client, so there is nothing to resume.
    client->setStreamManagement(true, false);
    client->registerConnectionListener(this);
    client->disco()->setVersion("client", gloox::GLOOX_VERSION, "Windows");
    client->disco()->setIdentity("client", "bot", gloox::EmptyString);
    client->disco()->addFeature(gloox::XMLNS_CHAT_STATES);
    driver->client = client;
    m_driver = driver;
    m_lastDriver = driver;
    lock.unlock();

    std::thread([this, driver, previous]() mutable {
        t_driver = driver.get();
        m_receiveThread = QThread::currentThread();
        // The old client goes first, so two streams never share the resource.
        if (previous) {
            previous->done.wait();
            previous.reset();
        }
        gloox::Client *client = driver->client;
        bool handed = false;
        if (!driver->stopRequested && client->connect(false)) {
            SingleChat::instance()->setPClient(client);
            handed = true;
            while (!driver->stopRequested) {
                driver->runQueued();
                if (driver->stopRequested)
                    break;
                if (client->recv(-1) != gloox::ConnNoError)
                    break;
            }
        }
        driver->state = ClientDriver::Ended;
        if (handed) {
            // Whatever the queue still holds may need the connection (room leaves).
            driver->runQueued();
            TalkRoomIntface::instance()->releaseRooms(client);
            SingleChat::instance()->releaseClient(client);
        }
        driver->closeQueue();
        client->disconnect();
        delete client;
        driver->client = nullptr;
        t_driver = nullptr;
        driver->finished.set_value();
    }).detach();
    return true;
}

void LoginServer::logoutServer()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_running = false;
    m_sessionActive = false;
    if (m_driver) {
        m_driver->stop();
        m_driver.reset();
    }
    m_heartbeatWake.notify_all();
}

gloox::Client *LoginServer::getPLoginClient()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_driver && m_driver->state != ClientDriver::Ended ? m_driver->client.load() : nullptr;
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
    if (driver->stopRequested)
        return;
    driver->state = ClientDriver::Online;
    qDebug() << "openfire登录成功" << driver->userId;
    qDebug() << "请求登录操作响应结果-登录成功"
             << "\n";
    emit sigGetConReason(QString::fromUtf8(kConnected));
    emit sigGetLoginTime(driver->loginTime, driver->userId);
    m_heartHandler->reset();
    m_running = true;
    startHeartbeatIfIdle();
    TalkRoomIntface::instance()->rejoinRooms(driver->client);
}

void LoginServer::onDisconnect(gloox::ConnectionError e)
{
    qDebug() << "登录结果响应结果-登录失败"
             << "\n";
    emit sigGetConReason(QString::fromUtf8(kDisconnected));
    emit sigGetConError(int(e));
    if (const char *text = disconnectText(e))
        qDebug() << text;
}

bool LoginServer::onTLSConnect(const gloox::CertInfo &info)
{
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
    if (m_heartbeatRunning || !m_sessionActive)
        return;
    m_heartbeatRunning = true;
    std::thread([this]() { heartbeatLoop(); }).detach();
}

void LoginServer::reloginPass(int missed)
{
    const int count = ++m_heartbeatCount;
    const int lost = (m_lostCount += missed);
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
        ClientDriver::State state = ClientDriver::Ended;
        QString domain;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_sessionActive) {
                m_heartbeatRunning = false;
                return;
            }
            m_heartbeatState = QStringLiteral("start");
            if (m_driver)
                state = m_driver->state;
            domain = m_xmppDomain;
        }
        const int n = m_heartHandler->pendingPings();
        if (state == ClientDriver::Ended) {
            // The connection is gone: try again now, and once a period until it is back.
            reloginPass(n);
        } else if (n <= 3) {
            if (state == ClientDriver::Online) {
                const gloox::JID target(utf8(domain));
                HeartEventHandler *handler = m_heartHandler;
                post([target, handler](gloox::Client *client) {
                    client->xmppPing(target, handler);
                    // Lets the server acknowledge, which also trims the library's resend queue.
                    client->reqStreamManagement();
                });
            }
            m_heartHandler->addPending();
            const int count = ++m_heartbeatCount;
            emit sigGetHeartBeatCount(count, m_lostCount);
        } else {
            reloginPass(n);
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_sessionActive)
            m_heartbeatWake.wait_for(lock, std::chrono::milliseconds(m_heartbeatPeriod.load()));
    }
}
