#include "chatpeer.h"

#include "im/loginserver.h"
#include "im/singlechat.h"
#include "im/talkroomintface.h"
#include "shell/fileio.h"
#include "tests/support/prosodyserver.h"

#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/delayeddelivery.h>
#include <gloox/loghandler.h>
#include <gloox/message.h>
#include <gloox/messagehandler.h>
#include <gloox/tag.h>

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

QString qs(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

QString xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

const char *typeName(gloox::Message::MessageType type)
{
    switch (type) {
    case gloox::Message::Chat:
        return "chat";
    case gloox::Message::Error:
        return "error";
    case gloox::Message::Groupchat:
        return "groupchat";
    case gloox::Message::Headline:
        return "headline";
    case gloox::Message::Normal:
        return "normal";
    default:
        return "invalid";
    }
}

// Raw XML goes out through the client's protected text sender.
class PeerClient : public gloox::Client
{
public:
    using gloox::Client::Client;
    void sendText(const std::string &xml) { send(xml); }
};

} // namespace

class ChatPeer::Impl : public gloox::ConnectionListener,
                       public gloox::MessageHandler,
                       public gloox::LogHandler
{
public:
    std::unique_ptr<PeerClient> client;
    QString bare;
    QString full;
    std::atomic<int> nextId{0};
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> online{false};
    std::atomic<bool> ended{false};
    mutable QMutex mutex;
    QVector<std::function<void()>> queue;
    QVector<ChatPeer::Message> received;
    QStringList stanzas;

    void onConnect() override { online = true; }
    void onDisconnect(gloox::ConnectionError) override
    {
        online = false;
        ended = true;
    }
    bool onTLSConnect(const gloox::CertInfo &) override { return true; }

    void handleMessage(const gloox::Message &msg, gloox::MessageSession *) override
    {
        ChatPeer::Message m;
        m.from = qs(msg.from().full());
        m.type = QLatin1String(typeName(msg.subtype()));
        m.body = qs(msg.body());
        m.id = qs(msg.id());
        m.delayed = msg.when() != nullptr;
        if (gloox::Tag *tag = msg.tag()) {
            m.xml = qs(tag->xml());
            delete tag;
        }
        QMutexLocker lock(&mutex);
        received.append(m);
    }

    void handleLog(gloox::LogLevel, gloox::LogArea area, const std::string &message) override
    {
        if (area != gloox::LogAreaXmlIncoming)
            return;
        QMutexLocker lock(&mutex);
        stanzas.append(qs(message));
    }

    void post(std::function<void()> work)
    {
        QMutexLocker lock(&mutex);
        queue.append(std::move(work));
    }

    void run()
    {
        if (!client->connect(false)) {
            ended = true;
            return;
        }
        while (!stop) {
            QVector<std::function<void()>> work;
            {
                QMutexLocker lock(&mutex);
                work.swap(queue);
            }
            for (const auto &w : work)
                w();
            // The wait is in microseconds: queued work waits at most 20 ms.
            if (client->recv(20000) != gloox::ConnNoError)
                break;
        }
        client->disconnect();
        ended = true;
    }
};

ChatPeer::ChatPeer(const TestSupport::ProsodyServer &server, const QString &node,
                   const QString &password, const QString &resource)
    : d(new Impl)
{
    gloox::JID jid(utf8(node + QLatin1Char('@') + server.domain()));
    jid.setResource(utf8(resource));
    d->bare = qs(jid.bare());
    d->full = qs(jid.full());
    d->client.reset(new PeerClient(jid, utf8(password), server.port()));
    d->client->setServer(utf8(server.host()));
    d->client->setPort(server.port());
    d->client->setCACerts(gloox::StringList{utf8(server.caFile())});
    d->client->registerConnectionListener(d.get());
    d->client->registerMessageHandler(d.get());
    d->client->registerStanzaExtension(new gloox::DelayedDelivery());
    d->client->logInstance().registerLogHandler(gloox::LogLevelDebug, gloox::LogAreaXmlIncoming,
                                                d.get());
}

ChatPeer::~ChatPeer()
{
    logout();
}

bool ChatPeer::login(int timeoutMs)
{
    if (d->thread.joinable())
        return d->online;
    d->thread = std::thread([this]() { d->run(); });
    QDeadlineTimer deadline(timeoutMs);
    while (!d->online && !d->ended && !deadline.hasExpired())
        QTest::qWait(20);
    return d->online;
}

void ChatPeer::logout()
{
    if (!d->thread.joinable())
        return;
    // The loop looks at the flag at least every 20 ms and closes the stream itself.
    d->stop = true;
    d->thread.join();
}

QString ChatPeer::jid() const
{
    return d->bare;
}

QString ChatPeer::fullJid() const
{
    return d->full;
}

void ChatPeer::sendXml(const QString &xml)
{
    const std::string text = utf8(xml);
    d->post([this, text]() { d->client->sendText(text); });
}

void ChatPeer::sendChat(const QString &to, const QString &body, const QString &type)
{
    sendXml(QStringLiteral("<message to='%1' type='%2' id='%3'><body>%4</body></message>")
                .arg(xmlEscaped(to), type, QStringLiteral("peer%1").arg(++d->nextId),
                     xmlEscaped(body)));
}

void ChatPeer::joinRoom(const QString &roomJid, const QString &nick, bool noHistory)
{
    const QString history = noHistory ? QStringLiteral("<history maxstanzas='0'/>") : QString();
    sendXml(QStringLiteral("<presence to='%1/%2'><x xmlns='http://jabber.org/protocol/muc'>%3</x>"
                           "</presence>")
                .arg(xmlEscaped(roomJid), xmlEscaped(nick), history));
}

void ChatPeer::sendGroup(const QString &roomJid, const QString &body)
{
    sendChat(roomJid, body, QStringLiteral("groupchat"));
}

void ChatPeer::leaveRoom(const QString &roomJid, const QString &nick)
{
    sendXml(QStringLiteral("<presence type='unavailable' to='%1/%2'/>")
                .arg(xmlEscaped(roomJid), xmlEscaped(nick)));
}

QVector<ChatPeer::Message> ChatPeer::messages() const
{
    QMutexLocker lock(&d->mutex);
    return d->received;
}

QStringList ChatPeer::stanzas() const
{
    QMutexLocker lock(&d->mutex);
    return d->stanzas;
}

void ChatPeer::clear()
{
    QMutexLocker lock(&d->mutex);
    d->received.clear();
    d->stanzas.clear();
}

bool ChatPeer::waitForMessage(const std::function<bool(const Message &)> &test, int timeoutMs,
                              Message *found) const
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        for (const Message &m : messages()) {
            if (test(m)) {
                if (found)
                    *found = m;
                return true;
            }
        }
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
}

bool ChatPeer::waitForStanza(const QStringList &parts, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        for (const QString &s : stanzas()) {
            bool all = true;
            for (const QString &p : parts)
                all = all && s.contains(p);
            if (all)
                return true;
        }
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
}

namespace ChatTest {

bool loginClient(const TestSupport::ProsodyServer &server, const QString &user,
                 const QString &password, const QString &org)
{
    LoginServer *login = LoginServer::instance();
    SingleChat::instance();
    TalkRoomIntface::instance();
    QSignalSpy reasons(login, &LoginServer::sigGetConReason);
    login->loginSeverfunction(user, password, server.domain(), server.host(), server.portText(),
                              org);
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        for (const QList<QVariant> &r : qAsConst(reasons)) {
            if (r.at(0).toString() == QStringLiteral("即时通讯服务连接成功"))
                return true;
        }
        QTest::qWait(20);
    }
    return false;
}

void logoutClient()
{
    LoginServer::instance()->logoutServer();
    QDeadlineTimer deadline(10000);
    while (SingleChat::instance()->getPClient() && !deadline.hasExpired())
        QTest::qWait(20);
}

QString clientJid(const TestSupport::ProsodyServer &server, const QString &node)
{
    FileIo io;
    return node + QLatin1Char('@') + server.domain() + QStringLiteral("/PC") +
           io.readIniFile(QStringLiteral("IMLogin"), QStringLiteral("IMLoginNumber"));
}

} // namespace ChatTest
