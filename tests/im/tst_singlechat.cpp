/*
 * Drives one logged-in chat client and three peer accounts through a Prosody server started for
 * the run, and checks what crosses between them. Incoming stanzas are sent by the peers and
 * observed through signal spies on SingleChat and its sound player; outgoing ones are started on
 * SingleChat and read back from a peer's message list. The client, its queue and the server are
 * shared by all cases, so a case that logs the client out brings it online again before it ends.
 * To show that something does not arrive, cases send a known marker afterwards and count what came
 * before it.
 */
#include "chatpeer.h"

#include "im/loginserver.h"
#include "im/outgoingqueue.h"
#include "im/roominvitation.h"
#include "im/singlechat.h"
#include "im/soundplayer.h"
#include "tests/support/prosodyserver.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

// Shared by the four accounts made in initTestCase and by each later login of the client.
const QString kPassword = QStringLiteral("pw-chat");

// A body with its "send_time" value replaced by T, and that value.
QString masked(const QString &body, qint64 *stamp = nullptr)
{
    // Matches only a quoted run of digits with no space after the colon, so "send_time":"1700"
    // becomes "send_time":"T" and yields 1700. A number without quotes is left alone.
    static const QRegularExpression time(QStringLiteral("\"send_time\":\"(\\d+)\""));
    const QRegularExpressionMatch m = time.match(body);
    // -1 tells a missing time apart from a real one; it would fail the lower bound checked in
    // send().
    if (stamp)
        *stamp = m.hasMatch() ? m.captured(1).toLongLong() : -1;
    QString out = body;
    return out.replace(time, QStringLiteral("\"send_time\":\"T\""));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and init() before each data row
// as well. The singletons keep their state from one case to the next, so a delivery limit or a
// login changed in one case carries over unless that case restores it.
class TestSingleChat : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void receive_data();
    void receive();
    void gidFollowsSender();
    void send_data();
    void send();
    void receipt();
    void burstArrivesInOrder();
    void errorsAreNotMessages_data();
    void errorsAreNotMessages();
    void headlinesAreNotMessages();
    void roomOnlyFromConferenceService();
    void sendWhileConnectingGoesOutOnceOnline();
    void bodilessStanzasAreNotMessages_data();
    void bodilessStanzasAreNotMessages();
    void bounceIsReportedOnce();
    void bounceAfterAcknowledgementIsReported_data();
    void bounceAfterAcknowledgementIsReported();
    void sentWithoutClientGoesOutAfterLogin();
    void undeliveredIsReportedOnce();

private:
    // Waits for the next getSingleMsg after a marker text from peer35, so that everything
    // sent before the marker has been handled.
    bool flushWithMarker(QSignalSpy &spy);

    // Declared ahead of the peers built from it, so that implicit destruction, which runs in
    // reverse, also takes the peers down first.
    std::unique_ptr<TestSupport::ProsodyServer> m_server;
    std::unique_ptr<ChatPeer> m_peer35;
    std::unique_ptr<ChatPeer> m_peer36;
    std::unique_ptr<ChatPeer> m_stranger;
    // Read once after the first login and compared for equality with the sender of received
    // messages, even after later logins. Those logins must therefore give the client the same
    // address.
    QString m_clientJid;
};

void TestSingleChat::initTestCase()
{
    // Each stanza that sounds is seen on its own, however close they come.
    SoundPlayer::setMinimumGap(0);
    m_server.reset(new TestSupport::ProsodyServer);
    QVERIFY2(m_server->start(), qPrintable(m_server->log()));
    // The digits after "pq" are what getSingleMsg reports as its second argument: 1001pq35 arrives
    // as 35. "12345" deliberately has no "pq" and serves as the stranger.
    for (const char *node : {"1001pq27", "1001pq35", "1001pq36", "12345"})
        QVERIFY(m_server->createAccount(QString::fromLatin1(node), kPassword));
    m_server->writeClientSettings();

    QVERIFY2(ChatTest::loginClient(*m_server, "27", kPassword), qPrintable(m_server->log()));
    m_clientJid = ChatTest::clientJid(*m_server, "1001pq27");
    m_peer35.reset(new ChatPeer(*m_server, "1001pq35", kPassword));
    m_peer36.reset(new ChatPeer(*m_server, "1001pq36", kPassword));
    m_stranger.reset(new ChatPeer(*m_server, "12345", kPassword));
    QVERIFY(m_peer35->login());
    QVERIFY(m_peer36->login());
    QVERIFY(m_stranger->login());
}

// Also runs when initTestCase has failed part way; reset() on a pointer that was never filled does
// nothing.
void TestSingleChat::cleanupTestCase()
{
    // Everything that holds a connection goes before the server, which is stopped last.
    ChatTest::logoutClient();
    LoginServer::instance()->shutdown();
    m_peer35.reset();
    m_peer36.reset();
    m_stranger.reset();
    m_server.reset();
}

// Cases look through a peer's whole message list, so messages left from an earlier case or row
// would be taken for new ones.
void TestSingleChat::init()
{
    for (ChatPeer *peer : {m_peer35.get(), m_peer36.get(), m_stranger.get()}) {
        if (peer)
            peer->clear();
    }
}

// The marker is taken out of the spy again, so a caller can compare the count with what it expects
// from its own stanzas alone. It still plays its sound, which callers have to include in their
// sound counts. Returns false if the marker has not come within 10 seconds.
bool TestSingleChat::flushWithMarker(QSignalSpy &spy)
{
    // Entries already in the spy are skipped, so only a marker that arrives after this call
    // counts.
    const int before = spy.count();
    m_peer35->sendChat(m_clientJid, QStringLiteral("marker"));
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // All new entries are searched, not just the last, because an unexpected message may sit
        // before or after the marker. Such a message stays in the spy for the caller to find.
        for (int i = before; i < spy.count(); ++i) {
            if (spy.at(i).at(0).toString() == QStringLiteral("marker")) {
                spy.removeAt(i);
                return true;
            }
        }
        // Runs the event loop; without it no stanza would be handled while waiting.
        QTest::qWait(20);
    }
    return false;
}

void TestSingleChat::receive_data()
{
    // "restamped" means the client puts its own send_time in place of the sender's; "raw" means
    // the body comes through unchanged, and the JSON checks are then skipped.
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("restamped");
    QTest::addColumn<bool>("raw");

    QTest::newRow("text restamped")
        << R"({"type":"text","data":"hi","send_time":"5"})" << true << false;
    QTest::newRow("file with verbatim data")
        << R"({"type":"file","data":{"name":"a.txt","size":3},"send_time":"5","name":"Li","uuid":"u"})"
        << true << false;
    // The members go in as uuid, type, data and come out as data, type, uuid. No send_time is
    // added.
    QTest::newRow("no send_time: only sorted")
        << R"({"uuid":"u2","type":"shaking","data":""})" << false << false;
    QTest::newRow("receipt passes raw") << "callbackmsg/u-1" << false << true;
    // The bare quote inside a"b makes the body invalid JSON, so there is nothing to parse or sort.
    QTest::newRow("unescaped quote passes raw")
        << R"({"type":"text","data":"a"b","send_time":"5"})" << false << true;
    QTest::newRow("chinese text") << QStringLiteral(
                                         R"({"type":"text","data":"你好","send_time":"1"})")
                                  << true << false;
}

void TestSingleChat::receive()
{
    QFETCH(QString, body);
    QFETCH(bool, restamped);
    QFETCH(bool, raw);

    // The spy has to exist before the peer sends, or the signal could be missed.
    QSignalSpy spy(SingleChat::instance(), &SingleChat::getSingleMsg);
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    m_peer35->sendChat(m_clientJid, body);
    QVERIFY(spy.wait(10000));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    QCOMPARE(spy.count(), 1);
    const QString got = spy.at(0).at(0).toString();
    QCOMPARE(spy.at(0).at(1).toInt(), 35);
    if (raw) {
        QCOMPARE(got, body);
        return;
    }
    QJsonObject sent = QJsonDocument::fromJson(body.toUtf8()).object();
    const QJsonObject received = QJsonDocument::fromJson(got.toUtf8()).object();
    // Indented, members sorted: exactly the indented form of what arrived.
    QCOMPARE(got, QString::fromUtf8(QJsonDocument(received).toJson(QJsonDocument::Indented)));
    if (restamped) {
        const qint64 stamp = received.value("send_time").toString().toLongLong();
        // The new stamp lies one second ahead of the clock. If the clock read 100 before sending
        // and 101 after arrival, 101 and 102 are accepted.
        QVERIFY2(stamp >= before + 1 && stamp <= after + 1, qPrintable(got));
        // Taking over the received stamp, already checked, lets the comparison below cover all the
        // other members at once.
        sent.insert("send_time", received.value("send_time"));
    }
    QCOMPARE(received, sent);
}

void TestSingleChat::gidFollowsSender()
{
    QSignalSpy spy(SingleChat::instance(), &SingleChat::getSingleMsg);
    // Each new partner replaces the adopted session; all three messages still arrive.
    m_peer35->sendChat(m_clientJid, "one");
    // Each message is awaited before the next is sent, since messages from two different peers
    // have no fixed order between them.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 10000);
    m_peer36->sendChat(m_clientJid, "two");
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 10000);
    m_peer35->sendChat(m_clientJid, "three");
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 3, 10000);
    QCOMPARE(spy.at(0).at(0).toString(), QString("one"));
    QCOMPARE(spy.at(0).at(1).toInt(), 35);
    QCOMPARE(spy.at(1).at(0).toString(), QString("two"));
    QCOMPARE(spy.at(1).at(1).toInt(), 36);
    QCOMPARE(spy.at(2).at(0).toString(), QString("three"));
    QCOMPARE(spy.at(2).at(1).toInt(), 35);
}

void TestSingleChat::send_data()
{
    // msgType selects the "type" member: 0 text, 1 file, 2 img, 3 voice, 4 shaking. The expected
    // bodies are compared as text, so the order of members and the absence of spaces matter too.
    QTest::addColumn<int>("msgType");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text")
        << 0 << "hi"
        << R"({"type":"text","data":"hi","send_time":"T","name":"Li","uuid":"u1"})";
    // Text is escaped into a JSON string: each quote and each backslash gains a backslash in
    // front.
    QTest::newRow("quote in a text")
        << 0 << R"(say "hi" \o/)"
        << R"({"type":"text","data":"say \"hi\" \\o/","send_time":"T","name":"Li","uuid":"u1"})";
    // For a file, msg is itself JSON and is placed in "data" as an object, not as a quoted string.
    // The picture and voice rows work the same way.
    QTest::newRow("file")
        << 1 << R"({"url":"/f/9"})"
        << R"({"type":"file","data":{"url":"/f/9"},"send_time":"T","name":"Li","uuid":"u1"})";
    QTest::newRow("picture")
        << 2 << R"({"url":"/i/9"})"
        << R"({"type":"img","data":{"url":"/i/9"},"send_time":"T","name":"Li","uuid":"u1"})";
    QTest::newRow("voice")
        << 3 << R"({"url":"/v/9"})"
        << R"({"type":"voice","data":{"url":"/v/9"},"send_time":"T","name":"Li","uuid":"u1"})";
    QTest::newRow("nudge")
        << 4 << ""
        << R"({"type":"shaking","data":"","send_time":"T","name":"Li","uuid":"u1"})";
    // A kind without a body format still sends a stanza, with an empty body; send() waits for it
    // like any other.
    QTest::newRow("group notice kind: empty body") << 5 << "x"
                                                   << "";
    QTest::newRow("unknown kind: empty body") << 7 << "x"
                                              << "";
}

void TestSingleChat::send()
{
    QFETCH(int, msgType);
    QFETCH(QString, msg);
    QFETCH(QString, expected);

    // Outgoing messages carry the current second with no offset, unlike received ones, so the
    // stamp may equal this value.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    SingleChat::instance()->sendMsg(msgType, msg, m_peer35->jid(), "u1", false, "Li");
    ChatPeer::Message got;
    QVERIFY(m_peer35->waitForMessage(
        [this](const ChatPeer::Message &m) { return m.from == m_clientJid; }, 10000, &got));
    QCOMPARE(got.type, QString("chat"));
    // A thread of its own, as from a session made for this one message.
    QVERIFY2(got.xml.contains("<thread>"), qPrintable(got.xml));
    qint64 stamp = -1;
    QCOMPARE(masked(got.body, &stamp), expected);
    // An empty body has no time in it, and masked() then leaves the stamp at -1.
    if (!expected.isEmpty())
        QVERIFY(stamp >= before && stamp <= QDateTime::currentSecsSinceEpoch());
}

void TestSingleChat::receipt()
{
    // The uuid follows "callbackmsg/" as plain text, without JSON around it. This is the same form
    // that receive() expects to pass through raw.
    SingleChat::instance()->_slot_Msgcallbcak(m_peer36->jid(), "u-1");
    ChatPeer::Message got;
    QVERIFY(m_peer36->waitForMessage(
        [this](const ChatPeer::Message &m) { return m.from == m_clientJid; }, 10000, &got));
    QCOMPARE(got.type, QString("chat"));
    QCOMPARE(got.body, QString("callbackmsg/u-1"));
}

void TestSingleChat::burstArrivesInOrder()
{
    const int count = 300;
    // All 300 are handed over without returning to the event loop, so they pile up before the
    // peer's replies or the socket can be served.
    for (int i = 0; i < count; ++i)
        SingleChat::instance()->sendMsg(0, QString::number(i), m_peer36->jid(), "b", false, "Li");
    QStringList got;
    QDeadlineTimer deadline(20000);
    while (got.size() < count && !deadline.hasExpired()) {
        QTest::qWait(50);
        // messages() holds everything received so far, so the list is rebuilt on each pass instead
        // of appended to.
        got.clear();
        for (const ChatPeer::Message &m : m_peer36->messages()) {
            if (m.from == m_clientJid)
                got << QJsonDocument::fromJson(m.body.toUtf8()).object().value("data").toString();
        }
    }
    QStringList expected;
    for (int i = 0; i < count; ++i)
        expected << QString::number(i);
    // Comparing whole lists catches a lost, repeated or swapped message, and a timeout shows up
    // here as a short list.
    QCOMPARE(got, expected);
}

void TestSingleChat::errorsAreNotMessages_data()
{
    QTest::addColumn<bool>("fromServer");
    QTest::newRow("error stanza from a peer") << false;
    QTest::newRow("bounce of a message to nobody") << true;
}

void TestSingleChat::errorsAreNotMessages()
{
    QFETCH(bool, fromServer);

    QSignalSpy spy(SingleChat::instance(), &SingleChat::getSingleMsg);
    QSignalSpy sounds(SingleChat::instance()->sound(), &SoundPlayer::started);
    if (fromServer) {
        // No account 1001pq99 was created, so the server itself returns the message as an error.
        SingleChat::instance()->sendMsg(0, "anyone?", "1001pq99@" + m_server->domain(), "u", false,
                                        "Li");
        // The marker comes from peer35 and the bounce from the server, so the marker cannot prove
        // that the bounce has already been handled. This pause gives the bounce time to arrive
        // first.
        QTest::qWait(500);
    } else {
        m_peer35->sendXml(
            QStringLiteral("<message to='%1' type='error'><body>{\"type\":\"text\",\"data\":\"x\"}"
                           "</body><error type='cancel'><service-unavailable "
                           "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>")
                .arg(m_clientJid));
    }
    QVERIFY(flushWithMarker(spy));
    QCOMPARE(spy.count(), 0);
    // One sound is the marker's; the error must add none.
    QTRY_COMPARE(sounds.count(), 1);
}

void TestSingleChat::headlinesAreNotMessages()
{
    QSignalSpy spy(SingleChat::instance(), &SingleChat::getSingleMsg);
    QSignalSpy sounds(SingleChat::instance()->sound(), &SoundPlayer::started);
    // The body would be an ordinary text message in a chat stanza; only the type 'headline' keeps
    // it out.
    m_peer35->sendXml(QStringLiteral("<message to='%1' type='headline' id='h1'><body>"
                                     "{\"type\":\"text\",\"data\":\"新闻\",\"uuid\":\"h1\"}"
                                     "</body></message>")
                          .arg(m_clientJid));
    QVERIFY(flushWithMarker(spy));
    QCOMPARE(spy.count(), 0);
    // The marker's sound only.
    QTRY_COMPARE(sounds.count(), 1);
}

void TestSingleChat::roomOnlyFromConferenceService()
{
    QSignalSpy spy(SingleChat::instance(), &SingleChat::getSingleMsg);
    QSignalSpy sounds(SingleChat::instance()->sound(), &SoundPlayer::started);
    // A user whose node has no "pq" is not a room, whatever it says.
    m_stranger->sendChat(m_clientJid, "join me");
    QVERIFY(flushWithMarker(spy));
    QCOMPARE(spy.count(), 0);
    // If the stranger had been taken for a room, it would be listed under its node at the
    // conference domain.
    QVERIFY(!RoomInvitation::instance()->hasRoom("12345@" + m_server->conferenceDomain()));
    // One sound for the stranger's message, although it gives no getSingleMsg, and one for the
    // marker.
    QTRY_COMPARE(sounds.count(), 2);
}

void TestSingleChat::sendWhileConnectingGoesOutOnceOnline()
{
    ChatTest::logoutClient();
    // A stopped server still accepts the connection, so the new client exists but cannot
    // get online until the server runs again.
    m_server->freeze();
    QDeadlineTimer deadline(10000);
    const bool online = ChatTest::connected([&]() {
        LoginServer::instance()->loginSeverfunction("27", kPassword, m_server->domain(),
                                                    m_server->host(), m_server->portText(), "1001");
        // Waiting for the client object, not for the login, puts the send below in the gap between
        // the two. The wait ends after 10 seconds at the latest.
        while (!SingleChat::instance()->getPClient() && !deadline.hasExpired())
            QTest::qWait(10);
        // Sent while the server is still frozen, so the message has to be held until the login
        // completes.
        SingleChat::instance()->sendMsg(0, "while connecting", m_peer35->jid(), "c1", false, "Li");
        m_server->resume();
    });
    m_server->resume();
    QVERIFY(online);
    ChatPeer::Message got;
    QVERIFY(m_peer35->waitForMessage(
        [this](const ChatPeer::Message &m) { return m.from == m_clientJid; }, 15000, &got));
    QCOMPARE(QJsonDocument::fromJson(got.body.toUtf8()).object().value("data").toString(),
             QString("while connecting"));
}

void TestSingleChat::bodilessStanzasAreNotMessages_data()
{
    QTest::addColumn<QString>("payload");
    // Each payload is a lone child element without a <body>, sent in a stanza of type 'chat' so
    // that the type alone cannot rule it out.
    QTest::newRow("typing") << "<composing xmlns='http://jabber.org/protocol/chatstates'/>";
    QTest::newRow("read marker") << "<displayed xmlns='urn:xmpp:chat-markers:0' id='m1'/>";
    QTest::newRow("receipt of another client") << "<received xmlns='urn:xmpp:receipts' id='m1'/>";
    QTest::newRow("message event") << "<x xmlns='jabber:x:event'><composing/></x>";
}

void TestSingleChat::bodilessStanzasAreNotMessages()
{
    QFETCH(QString, payload);
    QSignalSpy spy(SingleChat::instance(), &SingleChat::getSingleMsg);
    QSignalSpy sounds(SingleChat::instance()->sound(), &SoundPlayer::started);
    m_peer35->sendXml(QStringLiteral("<message to='%1' type='chat' id='s1'>%2</message>")
                          .arg(m_clientJid, payload));
    QVERIFY(flushWithMarker(spy));
    QCOMPARE(spy.count(), 0);
    // The marker's sound only.
    QTRY_COMPARE(sounds.count(), 1);
    // QTRY_COMPARE stops as soon as the count is 1; the extra wait lets a late second sound show
    // itself.
    QTest::qWait(100);
    QCOMPARE(sounds.count(), 1);
}

void TestSingleChat::bounceIsReportedOnce()
{
    QSignalSpy failed(SingleChat::instance(), &SingleChat::sigSendFailed);
    SingleChat::instance()->sendMsg(0, "anyone?", "1001pq99@" + m_server->domain(), "b1", false,
                                    "Li");
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.at(0).at(0).toString(), QString("b1"));
    // The text for service-unavailable, the same as in the "peer cannot take it" row further down.
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("对方现在无法接收消息，消息没有送达"));
    // Time for a second report of the same failure to turn up.
    QTest::qWait(500);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(OutgoingQueue::instance()->pending(), 0);
}

void TestSingleChat::bounceAfterAcknowledgementIsReported_data()
{
    // The condition becomes the name of the element inside the error; the reason is the text that
    // sigSendFailed must carry for it.
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("reason");
    // What the server sends back for what a dead session of the peer held.
    QTest::newRow("peer's session gone")
        << "recipient-unavailable" << QStringLiteral("对方的连接已断开，消息没有送达");
    QTest::newRow("peer cannot take it")
        << "service-unavailable" << QStringLiteral("对方现在无法接收消息，消息没有送达");
    // Stands for conditions that have no text of their own and get the general one.
    QTest::newRow("unknown condition")
        << "undefined-condition" << QStringLiteral("服务器退回了这条消息");
}

// The server acknowledges a message, and only later returns it (it had handed it to a
// session of the peer that then died): the message is reported failed all the same, once.
// A copy sent again under the same uuid is not failed by the return of the first copy.
void TestSingleChat::bounceAfterAcknowledgementIsReported()
{
    QFETCH(QString, condition);
    QFETCH(QString, reason);
    // The row name makes the uuid differ from row to row, so an acknowledgement or a bounce from
    // one row cannot be matched to another.
    const QString uuid = QStringLiteral("ack-then-bounce-") + QTest::currentDataTag();
    QSignalSpy acked(SingleChat::instance(), &SingleChat::sigSendAcked);
    QSignalSpy failed(SingleChat::instance(), &SingleChat::sigSendFailed);
    // Returns the stanza id of the copy the peer received, but only once the client has reported
    // the acknowledgement too. An empty string means that one of the two did not happen in time.
    const auto send = [&]() {
        ChatPeer::Message got;
        SingleChat::instance()->sendMsg(0, "bounced later", m_peer35->jid(), uuid, false, "Li");
        if (!m_peer35->waitForMessage(
                [&](const ChatPeer::Message &m) {
                    return m.body.contains(uuid) && !m.id.isEmpty() && m.id != got.id;
                },
                10000, &got))
            return QString();
        QDeadlineTimer deadline(10000);
        // A spy entry is the list of a signal's arguments, so {uuid} matches an acknowledgement
        // that carries exactly this uuid.
        while (!acked.contains({uuid}) && !deadline.hasExpired())
            QTest::qWait(20);
        return acked.contains({uuid}) ? got.id : QString();
    };
    // The error has no body and no uuid; the stanza id is all that links it to the message it
    // returns.
    const auto bounce = [&](const QString &id) {
        m_peer35->sendXml(QStringLiteral("<message type='error' id='%1' to='%2'><error "
                                         "type='cancel'><%3 xmlns='urn:ietf:params:xml:ns:"
                                         "xmpp-stanzas'/></error></message>")
                              .arg(id, m_clientJid, condition));
    };
    const QString id = send();
    QVERIFY(!id.isEmpty());
    // Delivery and acknowledgement alone must not report a failure, or the count below would prove
    // nothing.
    QVERIFY(failed.isEmpty());
    bounce(id);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    QCOMPARE(failed.at(0).at(0).toString(), uuid);
    QCOMPARE(failed.at(0).at(1).toString(), reason);
    // The same return again is not a second failure.
    bounce(id);
    // Needed only for the marker, which shows that the repeated bounce has been handled before the
    // count is read.
    QSignalSpy spy(SingleChat::instance(), &SingleChat::getSingleMsg);
    QVERIFY(flushWithMarker(spy));
    QCOMPARE(failed.count(), 1);

    // Sent again: the return of the first copy says nothing about the second.
    acked.clear();
    m_peer35->clear();
    const QString second = send();
    QVERIFY(!second.isEmpty());
    // Each copy needs an id of its own, otherwise a late bounce of the first could not be told
    // from one of the second.
    QVERIFY(second != id);
    bounce(id);
    QVERIFY(flushWithMarker(spy));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(OutgoingQueue::instance()->pending(), 0);
}

void TestSingleChat::sentWithoutClientGoesOutAfterLogin()
{
    ChatTest::logoutClient();
    // Makes sure there is really no client, so that the message can only wait for the next login.
    QVERIFY(!SingleChat::instance()->getPClient());
    SingleChat::instance()->sendMsg(0, "written offline", m_peer35->jid(), "o1", false, "Li");
    QVERIFY(ChatTest::loginClient(*m_server, "27", kPassword));
    QVERIFY(m_peer35->waitForMessage(
        [](const ChatPeer::Message &m) { return m.body.contains("written offline"); }, 15000));
    // Leaves time for a second copy to arrive before they are counted.
    QTest::qWait(500);
    int copies = 0;
    for (const ChatPeer::Message &m : m_peer35->messages())
        copies += m.body.contains("written offline") ? 1 : 0;
    QCOMPARE(copies, 1);
}

void TestSingleChat::undeliveredIsReportedOnce()
{
    ChatTest::logoutClient();
    // Short enough to run out well within the wait below, while the client is logged out.
    OutgoingQueue::instance()->setDeliveryLimit(300);
    QSignalSpy failed(SingleChat::instance(), &SingleChat::sigSendFailed);
    SingleChat::instance()->sendMsg(0, "never", m_peer35->jid(), "e1", false, "Li");
    SingleChat::instance()->_slot_Msgcallbcak(m_peer35->jid(), "r1");
    // The result is kept and checked only after the limit is back at 120000. A failing QVERIFY
    // returns at once and would leave the short limit in the shared queue.
    const bool reported = failed.wait(5000);
    // Time for a repeated report of e1, or a wrong one for r1, to appear.
    QTest::qWait(1500);
    OutgoingQueue::instance()->setDeliveryLimit(120000);
    QVERIFY(reported);
    // The receipt's failure is only logged.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QString("e1"));
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("网络连接已断开，消息未能发出"));
    QCOMPARE(OutgoingQueue::instance()->pending(), 0);
    // Once reported as failed, the message must be gone for good: a new login must not send it
    // after all.
    QVERIFY(ChatTest::loginClient(*m_server, "27", kPassword));
    QTest::qWait(500);
    for (const ChatPeer::Message &m : m_peer35->messages())
        QVERIFY(!m.body.contains("never"));
}

// Creates a QCoreApplication, so no display is needed. The .moc is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSingleChat)
#include "tst_singlechat.moc"
