#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace TestSupport {
class ProsodyServer;
}

// A second XMPP user for the chat tests, written with another XMPP library: a slixmpp
// process (chatpeer.py) that records every stanza it receives as XML text and sends what
// the test hands it. Everything it reports is read while the test waits.
class ChatPeer
{
public:
    struct Message
    {
        QString from;
        QString type;
        QString body;
        QString id;
        bool delayed = false;
        QString xml;
    };

    ChatPeer(const TestSupport::ProsodyServer &server, const QString &node, const QString &password,
             const QString &resource = QStringLiteral("peer"));
    ~ChatPeer();

    // Connects and waits until the session is up.
    bool login(int timeoutMs = 15000);
    void logout();
    QString jid() const;     // bare
    QString fullJid() const; // with resource

    // Sends one raw stanza (XML text).
    void sendXml(const QString &xml);
    void sendChat(const QString &to, const QString &body, const QString &type = "chat");
    void joinRoom(const QString &roomJid, const QString &nick, bool noHistory = false);
    void sendGroup(const QString &roomJid, const QString &body);
    void leaveRoom(const QString &roomJid, const QString &nick);

    QVector<Message> messages() const;
    // Every incoming stanza as XML text, in order.
    QStringList stanzas() const;
    void clear();

    // Waits, spinning the event loop, until a received message satisfies test.
    bool waitForMessage(const std::function<bool(const Message &)> &test, int timeoutMs = 10000,
                        Message *found = nullptr) const;
    // Waits until an incoming stanza contains every text of parts.
    bool waitForStanza(const QStringList &parts, int timeoutMs = 10000) const;

    class Impl;

private:
    std::unique_ptr<Impl> d;
};

namespace ChatTest {

// Signs the program's own client in as org + "pq" + user and waits for the connection
// report; true when it is "即时通讯服务连接成功".
bool loginClient(const TestSupport::ProsodyServer &server, const QString &user,
                 const QString &password, const QString &org = QStringLiteral("1001"));
// Runs start and waits for the connection report; true when it is "即时通讯服务连接成功".
bool connected(const std::function<void()> &start);
// Signs the program's client out and waits until its rooms and session are released.
void logoutClient();
// The full JID the program's client signs in with as node.
QString clientJid(const TestSupport::ProsodyServer &server, const QString &node);

} // namespace ChatTest
