/*
 * Gives a test a second chat user by running a Python helper as a child process, and logs the
 * client itself in and out. Commands go to the helper's standard input as one JSON object per
 * line, and its events come back the same way, where Impl::read() sorts them into the online flag,
 * the messages and the raw stanzas. login() starts the helper, so it comes before any sending.
 * Output is read on a signal, so the waiting functions poll with qWait(), which runs the event
 * loop; a plain sleep would let nothing arrive.
 */
#include "chatpeer.h"

#include "im/loginserver.h"
#include "im/singlechat.h"
#include "im/talkroomintface.h"
#include "shell/fileio.h"
#include "tests/support/prosodyserver.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace {

QString xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

class ChatPeer::Impl
{
public:
    QProcess process;
    QStringList arguments;
    QString bare;
    QString full;
    int nextId = 0;
    bool online = false;
    // The start of a line whose end has not arrived yet, kept for the next read().
    QByteArray pending;
    QVector<ChatPeer::Message> received;
    QStringList stanzas;

    void read()
    {
        pending += process.readAllStandardOutput();
        int end;
        // Output arrives in chunks that need not end with a line. If a chunk holds one and a half
        // events, the first is handled and the half stays in pending until its newline comes.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QJsonObject event = QJsonDocument::fromJson(pending.left(end)).object();
            pending.remove(0, end + 1);
            const QString kind = event.value("event").toString();
            if (kind == QLatin1String("online")) {
                online = true;
                continue;
            }
            const QString xml = event.value("xml").toString();
            // Stanzas of every kind are kept here, so waitForStanza() can also find presence and
            // iq; only messages go on into received.
            stanzas.append(xml);
            if (!xml.startsWith(QLatin1String("<message")))
                continue;
            ChatPeer::Message m;
            m.from = event.value("from").toString();
            m.type = event.value("type").toString();
            m.body = event.value("body").toString();
            m.id = event.value("id").toString();
            m.delayed = event.value("delayed").toBool();
            m.xml = xml;
            received.append(m);
        }
    }
};

ChatPeer::ChatPeer(const TestSupport::ProsodyServer &server, const QString &node,
                   const QString &password, const QString &resource)
    : d(new Impl)
{
    d->bare = node + QLatin1Char('@') + server.domain();
    d->full = d->bare + QLatin1Char('/') + resource;
    d->arguments = QStringList{QStringLiteral(LUMORA_SOURCE_DIR "/tests/im/chatpeer.py"),
                               d->full,
                               password,
                               server.host(),
                               server.portText(),
                               server.caFile()};
    // Errors of the helper show up in the test's own output and stay out of the JSON lines on
    // standard output.
    d->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&d->process, &QProcess::readyReadStandardOutput, [this]() { d->read(); });
}

ChatPeer::~ChatPeer()
{
    logout();
}

bool ChatPeer::login(int timeoutMs)
{
    // A helper that is still running is not started again; a second call then only waits for the
    // online flag.
    if (d->process.state() == QProcess::NotRunning) {
        // Debian's interpreter, which has the slixmpp package.
        d->process.start(QStringLiteral("/usr/bin/python3"), d->arguments);
    }
    QDeadlineTimer deadline(timeoutMs);
    // The flag is set by read() during qWait(). A helper that has ended, or could not be started,
    // stops the wait before the timeout.
    while (!d->online && d->process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    return d->online;
}

void ChatPeer::logout()
{
    if (d->process.state() == QProcess::NotRunning)
        return;
    // The end of its input tells the helper to finish. One that has not ended after five seconds
    // is killed, so a test cannot hang here. Messages received so far stay readable.
    d->process.closeWriteChannel();
    if (!d->process.waitForFinished(5000)) {
        d->process.kill();
        d->process.waitForFinished(2000);
    }
    d->online = false;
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
    QJsonObject command;
    command.insert(QStringLiteral("xml"), xml);
    // The newline ends the command. Compact JSON has no line breaks of its own, and those inside
    // the XML are escaped, so one command is always one line.
    d->process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
}

void ChatPeer::sendChat(const QString &to, const QString &body, const QString &type)
{
    // Ids count up per peer: peer1, peer2 and so on. All four values are filled in by one arg()
    // call, so a body that contains "%1" is sent as it is.
    sendXml(QStringLiteral("<message to='%1' type='%2' id='%3'><body>%4</body></message>")
                .arg(xmlEscaped(to), type, QStringLiteral("peer%1").arg(++d->nextId),
                     xmlEscaped(body)));
}

void ChatPeer::joinRoom(const QString &roomJid, const QString &nick, bool noHistory)
{
    // Zero stanzas of history asks the room not to replay earlier messages, which a test could
    // otherwise take for new ones.
    const QString history = noHistory ? QStringLiteral("<history maxstanzas='0'/>") : QString();
    sendXml(QStringLiteral("<presence to='%1/%2'><x xmlns='http://jabber.org/protocol/muc'>%3</x>"
                           "</presence>")
                .arg(xmlEscaped(roomJid), xmlEscaped(nick), history));
}

void ChatPeer::sendGroup(const QString &roomJid, const QString &body)
{
    // A room accepts messages from its occupants only, so joinRoom() comes first. The room sends
    // the message back to its sender as well.
    sendChat(roomJid, body, QStringLiteral("groupchat"));
}

void ChatPeer::leaveRoom(const QString &roomJid, const QString &nick)
{
    // The nick has to be the one used in joinRoom(), since room and nick together address the
    // occupant.
    sendXml(QStringLiteral("<presence type='unavailable' to='%1/%2'/>")
                .arg(xmlEscaped(roomJid), xmlEscaped(nick)));
}

QVector<ChatPeer::Message> ChatPeer::messages() const
{
    return d->received;
}

QStringList ChatPeer::stanzas() const
{
    return d->stanzas;
}

void ChatPeer::clear()
{
    d->received.clear();
    d->stanzas.clear();
}

// Looks through everything received since the last clear(), so a message that came before the call
// matches too. The test function sees the same messages again every 20 ms and should have no side
// effects. The list is searched at least once, even with a timeout of 0; found may be null and is
// set only on success.
bool ChatPeer::waitForMessage(const std::function<bool(const Message &)> &test, int timeoutMs,
                              Message *found) const
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const QVector<Message> all = messages();
        for (const Message &m : all) {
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

// All parts have to occur in the same stanza, as plain text and in any order. Parts spread over
// two stanzas do not match.
bool ChatPeer::waitForStanza(const QStringList &parts, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const QStringList all = stanzas();
        for (const QString &s : all) {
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

bool connected(const std::function<void()> &start)
{
    SingleChat::instance();
    TalkRoomIntface::instance();
    // The report comes from the receive thread; take it on this thread.
    QObject receiver;
    // Becomes true on the success report and stays true, whatever reports follow.
    bool ok = false;
    QObject::connect(
        LoginServer::instance(), &LoginServer::sigGetConReason, &receiver,
        [&ok](const QString &reason) {
            ok = ok || reason == QStringLiteral("即时通讯服务连接成功");
        },
        Qt::QueuedConnection);
    // Runs only after the connection is made, so that an early report is not lost. The queued call
    // reaches the lambda inside qWait() on this thread, so ok needs no lock.
    start();
    QDeadlineTimer deadline(20000);
    while (!ok && !deadline.hasExpired())
        QTest::qWait(20);
    return ok;
}

bool loginClient(const TestSupport::ProsodyServer &server, const QString &user,
                 const QString &password, const QString &org)
{
    // The lambda may capture by reference because connected() calls it before returning.
    return connected([&]() {
        LoginServer::instance()->loginSeverfunction(user, password, server.domain(), server.host(),
                                                    server.portText(), org);
    });
}

void logoutClient()
{
    LoginServer::instance()->logoutServer();
    QDeadlineTimer deadline(10000);
    // The client pointer turning null is taken as the end of the logout. After ten seconds the
    // function returns anyway, without telling the caller.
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
