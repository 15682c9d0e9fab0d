/*
 * Runs the client's group chat against a real local server: the client signs in as 1001pq27, and
 * three peer accounts record the stanzas they receive. One server, one client and three peers
 * serve the whole run, and the tests build on each other: the first makes a group whose address
 * later tests use for talking, changing members and signing in again, while others make rooms with
 * names of their own. An action starts at the client's singletons or at a peer and is checked
 * through signal spies on the client, stanzas at a peer, or both. To show that something did not
 * arrive, a test sends a marker message after it or waits briefly, then counts what came.
 */
#include "chatpeer.h"

#include "im/loginserver.h"
#include "im/roominvitation.h"
#include "im/singlechat.h"
#include "im/soundplayer.h"
#include "im/talkroomintface.h"
#include "tests/support/capturedlog.h"
#include "tests/support/prosodyserver.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

#include <memory>

namespace {

const QString kPassword = QStringLiteral("pw-rooms");
const QString kOk = QStringLiteral("即时通讯服务连接成功");

// Replaces the digits of send_time with a fixed letter so that a body stamped at sending can be
// compared as a whole: "send_time":"123" becomes "send_time":"T". Only digits in quotes, with no
// space after the colon, match, so a change in how the body is written makes the comparison fail.
QString masked(const QString &body)
{
    static const QRegularExpression time(QStringLiteral("\"send_time\":\"\\d+\""));
    QString out = body;
    return out.replace(time, QStringLiteral("\"send_time\":\"T\""));
}

// Gives an empty string, not an error, when the body is not a JSON object or its data is not a
// string. Plain bodies such as "marker" and the file, picture and voice kinds, whose data is an
// object, therefore never equal a non-empty expected text.
QString dataOf(const QString &body)
{
    return QJsonDocument::fromJson(body.toUtf8()).object().value("data").toString();
}

} // namespace

// Qt Test runs the private slots in the order they are declared here, and that order matters:
// createRoomInvitesAndConfigures fills m_room and brings peers 35 and 36 into the group, addMember
// brings in 37, and removeMemberHearsNoticeFirstAndStaysOut needs 36 still inside. Tests that use
// m_room check first that it is not empty, so they fail at once when run alone.
class TestRooms : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void createRoomInvitesAndConfigures();
    void groupMessageReachesScene();
    void sendKinds_data();
    void sendKinds();
    void addMember();
    void idListsInvite_data();
    void idListsInvite();
    void removeMemberHearsNoticeFirstAndStaysOut();
    void joinRoomTwice();
    void historyOnJoinIsSkipped();
    void invitationMakesClientJoin();
    void unknownRoomGivesBodyFirst();
    void bouncesFromRoomsAreNotMessages();
    void groupsInTheSameSecondGetTheirOwnRooms();
    void roomsComeBackAfterNewLogin();
    void roomsFollowReLogin();
    void roomMessageDuringFrozenServerArrivesOnce();
    void bodilessRoomStanzasAreNotMessages();
    void catchUpFollowsServerClock_data();
    void catchUpFollowsServerClock();
    void createRoomWithoutConnectionFails();
    void leftRoomIsNotHeardFromNorJoinedAgain();
    void ownerDestroysRoom();
    void destroyedRoomPutsMemberOut();
    void joiningAGroupThatIsGoneDoesNotMakeIt_data();
    void joiningAGroupThatIsGoneDoesNotMakeIt();
    void refusedJoinIsReportedAndRetried_data();
    void refusedJoinIsReportedAndRetried();

private:
    // A room made by a peer (an instant room), with the peer in it.
    // option: a room configuration field set to 1.
    bool peerMakesRoom(ChatPeer &peer, const QString &room, const QString &nick,
                       const QString &option = QString());
    bool peerJoined(ChatPeer &peer, const QString &room, const QString &nick);
    // Asks the service about room as peer; true when it answers that there is no such room
    // (any more).
    bool roomIsGone(ChatPeer &peer, const QString &room);
    // A group made by the client with peer 35 in it.
    QString groupWithPeer(const QString &name);
    // Room names are passed in lower case because the result is compared with addresses the
    // service sends back; unknownRoomGivesBodyFirst builds a mixed-case address by hand to see
    // what happens when the two differ.
    QString conf(const QString &node) const { return node + "@" + m_server->conferenceDomain(); }
    // The bare account address, with no resource: member("27") gives 1001pq27 at the server's
    // domain. Invitations and memberships are addressed to the account, not to one of its
    // connections.
    QString member(const QString &id) const { return "1001pq" + id + "@" + m_server->domain(); }

    // Declared before the peers, so that on destruction, which goes in reverse order, the peers
    // still go before the server they were built from.
    std::unique_ptr<TestSupport::ProsodyServer> m_server;
    std::unique_ptr<ChatPeer> m_peer35, m_peer36, m_peer37;
    // Taken once, after the first sign-in, and not refreshed by the later ones. It is part of the
    // expected routing text and the target of the direct marker chat in
    // leftRoomIsNotHeardFromNorJoinedAgain.
    QString m_clientJid;
    QString m_room; // the group made by the first test
};

// The order counts: the accounts must exist before anyone signs in, and the client's settings are
// written before its login. The client address can be asked for only after that login succeeded.
void TestRooms::initTestCase()
{
    // Each stanza that sounds is seen on its own, however close they come.
    SoundPlayer::setMinimumGap(0);
    m_server.reset(new TestSupport::ProsodyServer);
    QVERIFY2(m_server->start(), qPrintable(m_server->log()));
    for (const char *node : {"1001pq27", "1001pq35", "1001pq36", "1001pq37"})
        QVERIFY(m_server->createAccount(QString::fromLatin1(node), kPassword));
    m_server->writeClientSettings();
    QVERIFY2(ChatTest::loginClient(*m_server, "27", kPassword), qPrintable(m_server->log()));
    m_clientJid = ChatTest::clientJid(*m_server, "1001pq27");
    m_peer35.reset(new ChatPeer(*m_server, "1001pq35", kPassword));
    m_peer36.reset(new ChatPeer(*m_server, "1001pq36", kPassword));
    m_peer37.reset(new ChatPeer(*m_server, "1001pq37", kPassword));
    QVERIFY(m_peer35->login());
    QVERIFY(m_peer36->login());
    QVERIFY(m_peer37->login());
}

// Takes things down from the outside in: the client signs out while there is still a server to
// hear it, then the peers go, and the server last.
void TestRooms::cleanupTestCase()
{
    ChatTest::logoutClient();
    LoginServer::instance()->shutdown();
    m_peer35.reset();
    m_peer36.reset();
    m_peer37.reset();
    m_server.reset();
}

// Runs before each test and each data row. Clearing the peers' records keeps a search through
// stanzas() or messages() from finding something an earlier test caused. The client's state and
// the rooms on the server are left as they are and carry over.
void TestRooms::init()
{
    for (ChatPeer *peer : {m_peer35.get(), m_peer36.get(), m_peer37.get()}) {
        if (peer)
            peer->clear();
    }
}

// Sends the join, then searches the peer's whole record again every 20 ms until its own presence
// or a refusal shows, for at most ten seconds. As the record is read from its start, an answer to
// an earlier join of the same room and nick counts too, so a caller that joins again must clear
// the peer first.
bool TestRooms::peerJoined(ChatPeer &peer, const QString &room, const QString &nick)
{
    peer.joinRoom(room, nick);
    // The self presence carries status 110; a refusal comes back as type error.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        for (const QString &s : peer.stanzas()) {
            // The closing quote is part of the match, so a nick that merely begins with the wanted
            // one is not taken for it.
            if (!s.startsWith("<presence") || !s.contains("from='" + room + "/" + nick + "'"))
                continue;
            // A refusal ends the search at once, so tests that expect one do not sit through the
            // ten seconds.
            if (s.contains("type='error'"))
                return false;
            if (s.contains("code='110'"))
                return true;
        }
        QTest::qWait(20);
    }
    return false;
}

// Entering a room that does not exist creates it, but it stays locked to others until its owner
// submits a configuration form. An empty form accepts the defaults; with an option such as
// muc#roomconfig_membersonly the form also has to name its FORM_TYPE. The answer is true only once
// the service has confirmed the form, so afterwards others can try to enter.
bool TestRooms::peerMakesRoom(ChatPeer &peer, const QString &room, const QString &nick,
                              const QString &option)
{
    if (!peerJoined(peer, room, nick))
        return false;
    const QString fields =
        option.isEmpty()
            ? QString()
            : QStringLiteral("<field var='FORM_TYPE'><value>"
                             "http://jabber.org/protocol/muc#roomconfig</value></field>"
                             "<field var='%1'><value>1</value></field>")
                  .arg(option);
    // Built from the room's name, so the room "twice" gives "made-twice". One peer can make
    // several rooms in a test without the confirmation of one being taken for that of another.
    const QString id = "made-" + room.section('@', 0, 0);
    peer.sendXml(QStringLiteral("<iq type='set' to='%1' id='%2'><query "
                                "xmlns='http://jabber.org/protocol/muc#owner'><x "
                                "xmlns='jabber:x:data' type='submit'>%3</x></query></iq>")
                     .arg(room, id, fields));
    return peer.waitForStanza({"<iq", "id='" + id + "'", "type='result'"});
}

// Makes the group that later tests share and follows it from the creation signal through
// invitation, entry, subject, notice and configuration. A failure before m_room is set makes the
// tests that need the group fail as well.
void TestRooms::createRoomInvitesAndConfigures()
{
    // The room's diagnostics (its creation, its configuration form) go to the log; standard
    // output stays silent while the room is made.
    QTemporaryFile silent;
    QVERIFY(silent.open());
    // Text still buffered belongs to the real output; without the flush it would land in the
    // temporary file once the descriptor is switched.
    std::fflush(stdout);
    // The copy lets the guard below put standard output back on every way out, including the early
    // return of a failed QVERIFY. Otherwise the rest of the test report would go into the
    // temporary file.
    const int standardOutput = ::dup(STDOUT_FILENO);
    QVERIFY(::dup2(silent.handle(), STDOUT_FILENO) >= 0);
    const auto restore = qScopeGuard([standardOutput]() {
        // What is buffered at this point was written during the redirection, so it is pushed out
        // before the descriptor changes back.
        std::fflush(stdout);
        ::dup2(standardOutput, STDOUT_FILENO);
        ::close(standardOutput);
    });
    TestSupport::installLogCapture();
    TestSupport::clearCapturedLog();
    QSignalSpy created(TalkRoomIntface::instance(), &TalkRoomIntface::_sig_cteatGroudObj);
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    // The comma after the last id matters: when a group is made, an id with no comma behind it is
    // not invited, as idListsInvite shows.
    QVERIFY(
        TalkRoomIntface::instance()->CreateGroupRoom("Team", "35,36,", "Li,Wang", "Zhang", "u9"));
    QVERIFY(created.wait(10000));
    const QList<QVariant> args = created.at(0);
    QCOMPARE(args.at(0).toString(), QString("35,36,"));
    QCOMPARE(args.at(2).toString(), QString("Team"));
    const QString number = args.at(3).toString();
    // The number starts from the clock in seconds, so it cannot be below the second read before
    // the call. It may be higher, since numbers whose rooms already exist are passed over.
    QVERIFY(number.toLongLong() >= before);
    m_room = args.at(1).toString();
    // The signal carries the id list, the room address, the group's name and its number, in that
    // order, and the address is the number at the conference service: number 42 would give 42@ and
    // the conference domain.
    QCOMPARE(m_room, conf(number));
    QVERIFY(RoomInvitation::instance()->hasRoom(m_room));

    for (ChatPeer *peer : {m_peer35.get(), m_peer36.get()}) {
        ChatPeer::Message invite;
        // The invitation is passed on by the room itself, so it comes from the bare room address,
        // while something said in the room comes from the address with the speaker's nick behind
        // it.
        QVERIFY(peer->waitForMessage(
            [this](const ChatPeer::Message &m) { return m.from == m_room; }, 10000, &invite));
        QVERIFY2(invite.xml.contains("invite test"), qPrintable(invite.xml));
        // Invited once the room is members-only, so the invitation made them members.
        QVERIFY2(peerJoined(*peer, m_room, peer->jid().section('@', 0, 0)),
                 qPrintable(peer->stanzas().join('\n')));
    }
    QVERIFY(m_peer35->waitForStanza({"<subject>Team</subject>"}));
    ChatPeer::Message notice;
    QVERIFY(m_peer35->waitForMessage(
        [](const ChatPeer::Message &m) { return m.body.contains("groupgeneral"); }, 10000,
        &notice));
    QCOMPARE(notice.from, m_room + "/1001pq27");
    // The body is compared as text, not as parsed JSON, so the order of the keys is checked along
    // with the values.
    QCOMPARE(masked(notice.body),
             QStringLiteral(R"({"type":"groupgeneral","data":"Zhang邀请Li,Wang加入了本群",)"
                            R"("send_time":"T","uuid":"u9","name":"Zhang","groupname":"Team"})"));

    // Asking the room for its features shows the configuration as the service holds it, rather
    // than what the client meant to set.
    m_peer35->sendXml(QStringLiteral("<iq type='get' to='%1' id='features'><query "
                                     "xmlns='http://jabber.org/protocol/disco#info'/></iq>")
                          .arg(m_room));
    QVERIFY(m_peer35->waitForStanza(
        {"id='features'", "muc_membersonly", "muc_persistent", "muc_moderated", "muc_hidden"}));
    // Nobody else gets in.
    QVERIFY(!peerJoined(*m_peer37, m_room, "1001pq37"));

    std::fflush(stdout);
    QCOMPARE(silent.readAll(), QByteArray());
    QVERIFY2(TestSupport::capturedLog().contains("didn't exist, beeing created"),
             qPrintable(TestSupport::capturedLog()));
}

// Follows one message from a peer to the scene: the body arrives unchanged as the signal's first
// argument, and one sound starts.
void TestRooms::groupMessageReachesScene()
{
    QVERIFY(!m_room.isEmpty());
    QSignalSpy spy(TalkRoomIntface::instance(), &TalkRoomIntface::_sig_appendGroudMsg);
    QSignalSpy sounds(RoomInvitation::instance()->sound(), &SoundPlayer::started);
    const QString body = R"({"type":"text","data":"hi all","send_time":"1","uuid":"x"})";
    m_peer35->sendGroup(m_room, body);
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.at(0).at(0).toString(), body);
    // The second argument is a slash-separated routing text that begins with the room, the
    // sender's nick and the client's address. Later tests use the first two parts to pick out one
    // room or one speaker.
    const QString routing = spy.at(0).at(1).toString();
    QVERIFY2(routing.startsWith(m_room + "/1001pq35/" + m_clientJid + "/peer"),
             qPrintable(routing));
    QTRY_COMPARE(sounds.count(), 1);
    QVERIFY(sounds.at(0).at(0).toString().endsWith("/mysound/msg2.wav"));
}

// Kind 0 puts the text into a JSON string and escapes it, so a "b" becomes a \"b\". Kinds 1 to 3
// insert the text as it stands, so "{}" shows up as an object; the caller must therefore pass
// valid JSON for them. The picture row has name before uuid, which the text comparison would
// notice if changed.
void TestRooms::sendKinds_data()
{
    QTest::addColumn<int>("msgType");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text with a quote")
        << 0 << R"(a "b")"
        << R"({"type":"text","data":"a \"b\"","send_time":"T","uuid":"u1","name":"Zhang","groupname":"Team"})";
    QTest::newRow("file")
        << 1 << "{}"
        << R"({"type":"file","data":{},"send_time":"T","uuid":"u1","name":"Zhang","groupname":"Team"})";
    QTest::newRow("picture: name before uuid")
        << 2 << "{}"
        << R"({"type":"img","data":{},"send_time":"T","name":"Zhang","uuid":"u1","groupname":"Team"})";
    QTest::newRow("voice")
        << 3 << "{}"
        << R"({"type":"voice","data":{},"send_time":"T","uuid":"u1","name":"Zhang","groupname":"Team"})";
    // The text x is given on purpose: it must not appear anywhere in what is sent.
    QTest::newRow("nudge: empty body") << 4 << "x"
                                       << "";
}

void TestRooms::sendKinds()
{
    QFETCH(int, msgType);
    QFETCH(QString, msg);
    QFETCH(QString, expected);
    QVERIFY(!m_room.isEmpty());

    TalkRoomIntface::instance()->sendGroudRoomMsg(msgType, msg, m_room, "Zhang", "Team", "u1");
    ChatPeer::Message got;
    QVERIFY(m_peer35->waitForMessage(
        [this](const ChatPeer::Message &m) {
            // Only a live message under the client's nick counts. A copy replayed from the room's
            // history carries a delay mark and could be the body of an earlier row.
            return m.from == m_room + "/1001pq27" && m.type == "groupchat" && !m.delayed;
        },
        10000, &got));
    QCOMPARE(masked(got.body), expected);
}

// Peer 37 was turned away from this members-only group by the first test, so its entry now shows
// that the invitation made it a member. The notice in the group is built from the names passed in,
// Zhang and Zhao, not from the ids.
void TestRooms::addMember()
{
    QVERIFY(!m_room.isEmpty());
    TalkRoomIntface::instance()->_vAddGroudUser("37", "Zhao", m_room, "Team", "Zhang", "u12");
    QVERIFY(m_peer37->waitForMessage([this](const ChatPeer::Message &m) {
        return m.from == m_room && m.xml.contains("invite");
    }));
    QVERIFY(peerJoined(*m_peer37, m_room, "1001pq37"));
    ChatPeer::Message notice;
    QVERIFY(m_peer35->waitForMessage(
        [](const ChatPeer::Message &m) { return m.body.contains("groupgeneral"); }, 10000,
        &notice));
    QCOMPARE(dataOf(notice.body), QStringLiteral("Zhang邀请Zhao加入了本群"));
}

// The same list means different things in the two calls. A new group invites the ids that have a
// comma behind them, so "36" reaches nobody. Adding takes a single id without a comma, but in a
// longer list drops what follows the last comma, so "36,37" reaches 36 alone.
void TestRooms::idListsInvite_data()
{
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<bool>("invites36");
    QTest::addColumn<bool>("invites37");

    QTest::newRow("new group, trailing comma") << true << "36,37," << true << true;
    QTest::newRow("new group, one id without comma invites nobody")
        << true << "36" << false << false;
    QTest::newRow("adding one id without comma") << false << "36" << true << false;
    QTest::newRow("adding: the last part is dropped") << false << "36,37" << true << false;
}

// Which members an id list reaches; the group and its notice come either way.
void TestRooms::idListsInvite()
{
    QFETCH(bool, create);
    QFETCH(QString, ids);
    QFETCH(bool, invites36);
    QFETCH(bool, invites37);

    QSignalSpy notices(TalkRoomIntface::instance(), &TalkRoomIntface::_sig_appendGroudMsg);
    QSignalSpy created(TalkRoomIntface::instance(), &TalkRoomIntface::_sig_cteatGroudObj);
    // For the rows about adding, the group starts with an empty list, so an invitation a peer sees
    // can only come from the second call. Both calls are given the name "Them", so both notices
    // carry the same text and can be counted together.
    TalkRoomIntface::instance()->CreateGroupRoom("Lists", create ? ids : QString(), "Them", "Zhang",
                                                 "ul");
    QVERIFY(created.wait(10000));
    const QString room = created.at(0).at(1).toString();
    if (!create)
        TalkRoomIntface::instance()->_vAddGroudUser(ids, "Them", room, "Lists", "Zhang", "ua");
    // Each notice follows its invitations by a second; the room reflects them to the client.
    const int expectedNotices = create ? 1 : 2;
    // The spy hears messages from all rooms the client is in, so a notice counts only if it came
    // from this row's room under the client's own nick and has the expected text.
    const auto noticesSeen = [&notices, &room]() {
        int n = 0;
        for (const QList<QVariant> &args : qAsConst(notices)) {
            if (args.at(1).toString().startsWith(room + "/1001pq27/") &&
                dataOf(args.at(0).toString()) == QStringLiteral("Zhang邀请Them加入了本群"))
                ++n;
        }
        return n;
    };
    QTRY_COMPARE_WITH_TIMEOUT(noticesSeen(), expectedNotices, 10000);
    // The invitations went out before the notice, so by now only their delivery to the peers can
    // be outstanding. An unwanted one gets time to arrive before the checks that expect none.
    QTest::qWait(200);
    const auto invited = [&room](ChatPeer &peer) {
        for (const ChatPeer::Message &m : peer.messages()) {
            if (m.from == room && m.xml.contains("invite"))
                return true;
        }
        return false;
    };
    QCOMPARE(invited(*m_peer36), invites36);
    QCOMPARE(invited(*m_peer37), invites37);
}

// The notice has to go out before the kick, because a member who has been put out receives nothing
// more from the room. Status 307 in the peer's own presence marks the kick.
void TestRooms::removeMemberHearsNoticeFirstAndStaysOut()
{
    QVERIFY(!m_room.isEmpty());
    TalkRoomIntface::instance()->_vDelGroudUser("36", "Wang", m_room, "Team", "Zhang", "u13");
    const QString kicked = "from='" + m_room + "/1001pq36'";
    QVERIFY(m_peer36->waitForStanza({"<presence", kicked, "code='307'"}));
    // One look at the record is enough: stanzas are recorded as they arrive, so a notice sent
    // before the kick is already there once the kick has been seen. The loop keeps the first
    // position of each, with -1 for not found.
    const QStringList stanzas = m_peer36->stanzas();
    int noticeAt = -1, kickAt = -1;
    for (int i = 0; i < stanzas.size(); ++i) {
        if (noticeAt < 0 && stanzas[i].contains(QStringLiteral("Zhang将Wang移出了本群")))
            noticeAt = i;
        if (kickAt < 0 && stanzas[i].contains(kicked) && stanzas[i].contains("code='307'"))
            kickAt = i;
    }
    QVERIFY(noticeAt >= 0);
    QVERIFY(noticeAt < kickAt);
    // The membership went with the kick.
    QTest::qWait(300);
    // peerJoined reads the record from its start and would otherwise find the presence from the
    // peer's first entry and report success.
    m_peer36->clear();
    QVERIFY(!peerJoined(*m_peer36, m_room, "1001pq36"));
}

// The second call for the same address returns false and does not join again. The nick passed in,
// "me", is not the one the others see: the client enters as 1001pq27.
void TestRooms::joinRoomTwice()
{
    const QString room = conf("twice");
    QVERIFY(peerMakesRoom(*m_peer35, room, "1001pq35"));
    QVERIFY(TalkRoomIntface::instance()->_bAddGroudRoom(room, "me"));
    QVERIFY(!TalkRoomIntface::instance()->_bAddGroudRoom(room, "me"));
    QVERIFY(m_peer35->waitForStanza({"<presence", "from='" + room + "/1001pq27'"}));
}

// A service replays recent messages to whoever enters. On a first join they must not reach the
// scene as if they had just been said, unlike after a new login, where roomsComeBackAfterNewLogin
// expects the missed ones.
void TestRooms::historyOnJoinIsSkipped()
{
    const QString room = conf("history");
    QVERIFY(peerMakesRoom(*m_peer35, room, "1001pq35"));
    m_peer35->sendGroup(room, "old one");
    m_peer35->sendGroup(room, "old two");
    // The second message coming back to its sender proves that the room has taken both, so there
    // is history to replay when the client enters.
    QVERIFY(
        m_peer35->waitForMessage([](const ChatPeer::Message &m) { return m.body == "old two"; }));

    QSignalSpy spy(TalkRoomIntface::instance(), &TalkRoomIntface::_sig_appendGroudMsg);
    QVERIFY(TalkRoomIntface::instance()->_bAddGroudRoom(room, QString()));
    QVERIFY(m_peer35->waitForStanza({"<presence", "from='" + room + "/1001pq27'"}));
    m_peer35->sendGroup(room, "live");
    QVERIFY(spy.wait(10000));
    // Gives replayed messages that slipped through time to show up before the count is taken as
    // final.
    QTest::qWait(300);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString("live"));
}

// The peer asks the room to invite the client, and the client enters by itself: the test makes no
// join call. Its presence in the room and its entry in the table show that it did.
void TestRooms::invitationMakesClientJoin()
{
    const QString room = conf("invited");
    QVERIFY(peerMakesRoom(*m_peer35, room, "1001pq35"));
    m_peer35->sendXml(QStringLiteral("<message to='%1'><x "
                                     "xmlns='http://jabber.org/protocol/muc#user'><invite "
                                     "to='%2'><reason>come</reason></invite></x></message>")
                          .arg(room, member("27")));
    QSignalSpy messages(SingleChat::instance(), &SingleChat::getSingleMsg);
    QSignalSpy sounds(SingleChat::instance()->sound(), &SoundPlayer::started);
    QVERIFY(m_peer35->waitForStanza({"<presence", "from='" + room + "/1001pq27'"}));
    QVERIFY(RoomInvitation::instance()->hasRoom(room));
    // The invitation is not a chat message and makes no sound.
    QTest::qWait(300);
    QCOMPARE(messages.count(), 0);
    QCOMPARE(sounds.count(), 0);
}

// The client joins as MixedCase, but the service answers as mixedcase, so the first message comes
// from a room the table does not hold. The message must still reach the scene, with the service's
// spelling in its routing text.
void TestRooms::unknownRoomGivesBodyFirst()
{
    const QString room = conf("mixedcase");
    QVERIFY(peerMakesRoom(*m_peer35, room, "1001pq35"));
    // Registered under another spelling, so the room's own name is not in the table.
    const QString spelled = "MixedCase@" + m_server->conferenceDomain();
    QVERIFY(TalkRoomIntface::instance()->_bAddGroudRoom(spelled, QString()));
    QVERIFY(m_peer35->waitForStanza({"<presence", "from='" + room + "/1001pq27'"}));

    QSignalSpy spy(TalkRoomIntface::instance(), &TalkRoomIntface::_sig_appendGroudMsg);
    m_peer35->sendGroup(room, "first");
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.at(0).at(0).toString(), QString("first"));
    QVERIFY(spy.at(0).at(1).toString().startsWith(room + "/1001pq35/"));
    // Retried because the room may be entered in the table only after the message signal was sent.
    QTRY_VERIFY(RoomInvitation::instance()->hasRoom(room));
}

// The room sends a refused message back to its sender as an error. It must neither appear in the
// scene nor sound, and the sender hears through sigSendFailed which message failed, by its uuid,
// and why.
void TestRooms::bouncesFromRoomsAreNotMessages()
{
    // In a moderated room the client enters without voice, so what it says comes back.
    const QString room = conf("moderated");
    QVERIFY(peerMakesRoom(*m_peer35, room, "1001pq35", "muc#roomconfig_moderatedroom"));
    QVERIFY(TalkRoomIntface::instance()->_bAddGroudRoom(room, QString()));
    QVERIFY(m_peer35->waitForStanza({"<presence", "from='" + room + "/1001pq27'", "visitor"}));
    QSignalSpy spy(TalkRoomIntface::instance(), &TalkRoomIntface::_sig_appendGroudMsg);
    QSignalSpy sounds(RoomInvitation::instance()->sound(), &SoundPlayer::started);
    QSignalSpy failed(TalkRoomIntface::instance(), &TalkRoomIntface::sigSendFailed);
    TalkRoomIntface::instance()->sendGroudRoomMsg(0, "may I", room, "Zhang", "Team", "u");
    // The peer's next message proves the bounce, sent before it, has been handled.
    QTest::qWait(500);
    m_peer35->sendGroup(room, "marker");
    QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), 10000);
    QTest::qWait(200);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString("marker"));
    QCOMPARE(sounds.count(), 1);
    for (const ChatPeer::Message &m : m_peer35->messages())
        QVERIFY(!m.body.contains("may I"));
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QString("u"));
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("该群现在不允许你发言，消息未能发出"));
}

// Numbers come from the clock in seconds, so two groups made together would want the same one, and
// here the next few are taken as well. If now were 100, rooms 100, 101 and 102 would exist
// already, and the two groups must end up at different addresses outside those three.
void TestRooms::groupsInTheSameSecondGetTheirOwnRooms()
{
    // Rooms that already exist under the next few numbers.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QSet<QString> taken;
    for (qint64 n = now; n < now + 3; ++n) {
        QVERIFY(peerMakesRoom(*m_peer37, conf(QString::number(n)), "1001pq37"));
        taken.insert(conf(QString::number(n)));
    }
    QSignalSpy created(TalkRoomIntface::instance(), &TalkRoomIntface::_sig_cteatGroudObj);
    TalkRoomIntface *rooms = TalkRoomIntface::instance();
    QVERIFY(rooms->CreateGroupRoom("A", "35,", "Li", "Zhang", "ua"));
    // Asked for without waiting for the first, so that both creations are under way together.
    QVERIFY(rooms->CreateGroupRoom("B", "35,", "Li", "Zhang", "ub"));
    QTRY_COMPARE_WITH_TIMEOUT(created.count(), 2, 20000);
    const QString a = created.at(0).at(1).toString();
    const QString b = created.at(1).at(1).toString();
    QVERIFY(a != b);
    QVERIFY2(!taken.contains(a) && !taken.contains(b), qPrintable(a + " " + b));
    // Whichever number was settled on, the number and the address in the signal must still belong
    // together.
    for (const QList<QVariant> &args : qAsConst(created))
        QCOMPARE(args.at(1).toString(), conf(args.at(3).toString()));
    // Each group is a room of its own that the invited member can enter.
    QVERIFY(peerJoined(*m_peer35, a, "1001pq35"));
    QVERIFY(peerJoined(*m_peer35, b, "1001pq35"));
}

// The client keeps its list of rooms across a sign-out and enters them again at the next login,
// catching up on what it missed. "before" has been shown already and must not come again, "while
// away" comes from the room's history, and "after" arrives live.
void TestRooms::roomsComeBackAfterNewLogin()
{
    QVERIFY(!m_room.isEmpty());
    QSignalSpy spy(TalkRoomIntface::instance(), &TalkRoomIntface::_sig_appendGroudMsg);
    m_peer35->sendGroup(m_room, "before");
    QVERIFY(spy.wait(10000));

    // The owner's presence is not broadcast in the group (moderators are left out), so the
    // peer cannot see the client leave and come back; the messages tell.
    ChatTest::logoutClient();
    // Leaves time for the sign-out to take effect at the server, so that the next message is said
    // while the client is away.
    QTest::qWait(500);
    m_peer35->sendGroup(m_room, "while away");
    // Once the peer hears its own message back, the room has taken it, and the login that follows
    // can find it in the history.
    QVERIFY(m_peer35->waitForMessage(
        [](const ChatPeer::Message &m) { return m.body == "while away"; }));
    spy.clear();

    // The client is also in rooms left by earlier tests, and their messages come through the same
    // signal, so only this group's are collected.
    const auto bodies = [&spy, this]() {
        QStringList out;
        for (const QList<QVariant> &args : qAsConst(spy)) {
            if (args.at(1).toString().startsWith(m_room + "/"))
                out << args.at(0).toString();
        }
        return out;
    };
    QVERIFY(ChatTest::loginClient(*m_server, "27", kPassword));
    QTRY_VERIFY_WITH_TIMEOUT(bodies().contains("while away"), 10000);
    m_peer35->sendGroup(m_room, "after");
    QTRY_VERIFY_WITH_TIMEOUT(bodies().contains("after"), 10000);
    QTest::qWait(300);
    // Comparing the whole list catches a lost message, a repeated one and a wrong order at once.
    QCOMPARE(bodies(), (QStringList{"while away", "after"}));

    // Sending goes through the new client.
    m_peer35->clear();
    TalkRoomIntface::instance()->sendGroudRoomMsg(0, "back", m_room, "Zhang", "Team", "u20");
    QVERIFY(m_peer35->waitForMessage(
        [](const ChatPeer::Message &m) { return dataOf(m.body) == "back"; }));
}

// Here the client replaces its connection by a new login without the user signing out, and the
// group has to work in both directions on the new one.
void TestRooms::roomsFollowReLogin()
{
    QVERIFY(!m_room.isEmpty());
    QVERIFY(ChatTest::connected([]() { LoginServer::instance()->reloginSever(); }));
    QSignalSpy spy(TalkRoomIntface::instance(), &TalkRoomIntface::_sig_appendGroudMsg);
    m_peer35->clear();
    // The peer's message comes through the room joined again on the new client.
    QTRY_VERIFY_WITH_TIMEOUT(
        [this]() {
            // The retry macro evaluates this again each time, so a new ping goes out with each
            // attempt until one gets through to the peer. The half second limits one attempt, the
            // macro's ten seconds the whole.
            TalkRoomIntface::instance()->sendGroudRoomMsg(0, "ping", m_room, "Zhang", "Team", "p");
            return m_peer35->waitForMessage(
                [](const ChatPeer::Message &m) { return dataOf(m.body) == "ping"; }, 500);
        }(),
        10000);
    spy.clear();
    m_peer35->sendGroup(m_room, "after re-login");
    QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), 10000);
    QTest::qWait(300);
    QStringList bodies;
    for (const QList<QVariant> &args : qAsConst(spy)) {
        // Several pings may have been sent, and the room reflects them to the client, possibly
        // after the spy was cleared. Only what peer 35 said is compared.
        if (args.at(1).toString().startsWith(m_room + "/1001pq35/"))
            bodies << args.at(0).toString();
    }
    QCOMPARE(bodies, QStringList{"after re-login"});
}

// A frozen server keeps the connection open but answers nothing, so the client can notice only by
// its unanswered pings. The message sent during the freeze is handled after the server resumes,
// around the time the client logs in again, and must be shown exactly once.
void TestRooms::roomMessageDuringFrozenServerArrivesOnce()
{
    QVERIFY(!m_room.isEmpty());
    QSignalSpy spy(TalkRoomIntface::instance(), &TalkRoomIntface::_sig_appendGroudMsg);
    const auto bodies = [&spy, this]() {
        QStringList out;
        for (const QList<QVariant> &args : qAsConst(spy)) {
            if (args.at(1).toString().startsWith(m_room + "/1001pq35/"))
                out << args.at(0).toString();
        }
        return out;
    };
    m_peer35->sendGroup(m_room, "before freeze");
    QTRY_VERIFY_WITH_TIMEOUT(bodies().contains("before freeze"), 10000);

    // Four unanswered pings make the client log in again by itself once the server is back.
    LoginServer::instance()->setHeartbeatPeriod(300);
    const bool back = ChatTest::connected([this]() {
        m_server->freeze();
        m_peer35->sendGroup(m_room, "during freeze");
        // Longer than four pings at 300 ms, about 1.2 s, so that the client gives the connection
        // up while the server is still silent.
        QTest::qWait(2500);
        m_server->resume();
    });
    // Set back before the result is checked, so that a failure does not leave the later tests with
    // a period at which a short delay already looks like a dead server.
    LoginServer::instance()->setHeartbeatPeriod(10000);
    QVERIFY(back);
    QTRY_VERIFY_WITH_TIMEOUT(bodies().contains("during freeze"), 20000);
    m_peer35->sendGroup(m_room, "after freeze");
    QTRY_VERIFY_WITH_TIMEOUT(bodies().contains("after freeze"), 10000);
    QTest::qWait(300);
    QCOMPARE(bodies(), (QStringList{"before freeze", "during freeze", "after freeze"}));
}

// A typing note, a read marker and a change of subject are all groupchat messages without a body.
// They are sent ahead of the marker, and the room keeps the order, so when the marker arrives they
// have been handled, and one message and one sound are all there may be.
void TestRooms::bodilessRoomStanzasAreNotMessages()
{
    QVERIFY(!m_room.isEmpty());
    QSignalSpy spy(TalkRoomIntface::instance(), &TalkRoomIntface::_sig_appendGroudMsg);
    QSignalSpy sounds(RoomInvitation::instance()->sound(), &SoundPlayer::started);
    m_peer35->sendXml(QStringLiteral("<message to='%1' type='groupchat' id='c1'><composing "
                                     "xmlns='http://jabber.org/protocol/chatstates'/></message>")
                          .arg(m_room));
    m_peer35->sendXml(QStringLiteral("<message to='%1' type='groupchat' id='c2'><displayed "
                                     "xmlns='urn:xmpp:chat-markers:0' id='x'/></message>")
                          .arg(m_room));
    m_peer35->sendXml(
        QStringLiteral("<message to='%1' type='groupchat' id='c3'><subject>Renamed</subject>"
                       "</message>")
            .arg(m_room));
    QVERIFY(m_peer35->waitForStanza({"<subject>Renamed</subject>"}));
    m_peer35->sendGroup(m_room, "marker");
    QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), 10000);
    QTest::qWait(300);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString("marker"));
    QCOMPARE(sounds.count(), 1);
}

void TestRooms::catchUpFollowsServerClock_data()
{
    QTest::addColumn<int>("skewSecs");
    QTest::newRow("clock 10 minutes ahead") << 600;
    QTest::newRow("clock 10 minutes behind") << -600;
}

// What was said while the client was away comes back once, whatever its own clock says.
void TestRooms::catchUpFollowsServerClock()
{
    QFETCH(int, skewSecs);
    QVERIFY(!m_room.isEmpty());
    ServerClock &clock = RoomInvitation::instance()->serverClock();
    // The client's idea of the time is the real time plus the skew: 600 makes it ten minutes fast,
    // -600 ten minutes slow. The server runs on the same machine with the real clock.
    clock.setLocalClock(
        [skewSecs]() { return QDateTime::currentMSecsSinceEpoch() + qint64(skewSecs) * 1000; });
    QVERIFY(ChatTest::connected([]() { LoginServer::instance()->reloginSever(); }));
    // The offset leads from the local clock to the server's, so it has the opposite sign: a clock
    // 600 s fast should give about -600000 ms, and the sum comes out near zero. Three seconds are
    // allowed for delays in the measurement.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(clock.offsetMs() + qint64(skewSecs) * 1000) < 3000, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(RoomInvitation::instance()->isJoined(m_room), 10000);

    // Both rows say the same sentences in the same room, so each text ends in the row's skew. A
    // leftover ending in 600 from the first row does not end in -600 and is not counted in the
    // second.
    const QString tag = QString::number(skewSecs);
    QSignalSpy spy(TalkRoomIntface::instance(), &TalkRoomIntface::_sig_appendGroudMsg);
    const auto bodies = [&spy, &tag, this]() {
        QStringList out;
        for (const QList<QVariant> &args : qAsConst(spy)) {
            if (args.at(1).toString().startsWith(m_room + "/1001pq35/") &&
                args.at(0).toString().endsWith(tag))
                out << args.at(0).toString();
        }
        return out;
    };
    m_peer35->sendGroup(m_room, "seen " + tag);
    QTRY_VERIFY_WITH_TIMEOUT(bodies().size() == 1, 10000);

    ChatTest::logoutClient();
    m_peer35->sendGroup(m_room, "missed one " + tag);
    m_peer35->sendGroup(m_room, "missed two " + tag);
    // The last message coming back to the peer shows that the room has taken both before the
    // client signs in again.
    QVERIFY(m_peer35->waitForMessage(
        [&tag](const ChatPeer::Message &m) { return m.body == "missed two " + tag; }));
    QVERIFY(ChatTest::loginClient(*m_server, "27", kPassword));
    QTRY_VERIFY_WITH_TIMEOUT(bodies().size() >= 3, 10000);
    QTest::qWait(500);
    // The skewed clock is removed before the comparison, so that a mismatch there does not carry
    // it into the tests that follow.
    clock.setLocalClock(nullptr);
    // Asking for history by a clock ten minutes fast would miss both messages, and by one ten
    // minutes slow would bring "seen" a second time. The exact list rules out either.
    QCOMPARE(bodies(), (QStringList{"seen " + tag, "missed one " + tag, "missed two " + tag}));
}

// The call returns true even without a connection: it only accepts the request. That the group was
// not made comes later through sigCreateRoomFailed, so a caller cannot go by the return value.
void TestRooms::createRoomWithoutConnectionFails()
{
    ChatTest::logoutClient();
    QSignalSpy created(TalkRoomIntface::instance(), &TalkRoomIntface::_sig_cteatGroudObj);
    QSignalSpy failed(TalkRoomIntface::instance(), &TalkRoomIntface::sigCreateRoomFailed);
    QVERIFY(TalkRoomIntface::instance()->CreateGroupRoom("Offline", "35,", "Li", "Zhang", "u0"));
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("网络连接已断开，无法创建群"));
    QTest::qWait(300);
    QCOMPARE(created.count(), 0);
    QVERIFY(ChatTest::loginClient(*m_server, "27", kPassword));
}

// Each question gets an id of its own. The peer's record keeps earlier answers, and under a
// repeated id an old one would be taken for the new, which matters where a retry loop asks again
// and again.
bool TestRooms::roomIsGone(ChatPeer &peer, const QString &room)
{
    static int asked = 0;
    const QString id = QStringLiteral("gone%1").arg(++asked);
    peer.sendXml(QStringLiteral("<iq type='get' to='%1' id='%2'><query "
                                "xmlns='http://jabber.org/protocol/disco#info'/></iq>")
                     .arg(room, id));
    // No answer counts as not gone, so a silent service cannot make a test pass.
    if (!peer.waitForStanza({"<iq", "id='" + id + "'"}))
        return false;
    // A destroyed room that was kept leaves a tombstone: "gone" rather than "not found".
    for (const QString &stanza : peer.stanzas()) {
        if (stanza.contains("id='" + id + "'"))
            return stanza.contains("type='error'") &&
                   (stanza.contains("item-not-found") || stanza.contains("<gone"));
    }
    return false;
}

// Comes back only when peer 35 has been invited and is inside. The invitation has to be awaited
// first, since the group admits members only and the invitation is what makes the peer one. An
// empty string means that one of the steps failed, so callers must check for it.
QString TestRooms::groupWithPeer(const QString &name)
{
    QSignalSpy created(TalkRoomIntface::instance(), &TalkRoomIntface::_sig_cteatGroudObj);
    TalkRoomIntface::instance()->CreateGroupRoom(name, "35,", "Li", "Zhang", "u-" + name);
    if (!created.wait(10000))
        return QString();
    const QString room = created.at(0).at(1).toString();
    if (!m_peer35->waitForMessage([&room](const ChatPeer::Message &m) { return m.from == room; },
                                  10000) ||
        !peerJoined(*m_peer35, room, "1001pq35"))
        return QString();
    return room;
}

// Leaving tells the service (the others see the member go), after the notice queued before
// it; nothing from the room reaches the scene afterwards, and no later sign-in joins it.
void TestRooms::leftRoomIsNotHeardFromNorJoinedAgain()
{
    const QString room = conf("leaving");
    // The room is made by the peer, so the client is an ordinary occupant and its coming and going
    // is shown to the others. In a group of its own its presence would not be broadcast.
    QVERIFY(peerMakesRoom(*m_peer35, room, "1001pq35"));
    QVERIFY(TalkRoomIntface::instance()->_bAddGroudRoom(room, QString()));
    QTRY_VERIFY_WITH_TIMEOUT(RoomInvitation::instance()->isJoined(room), 10000);
    m_peer35->clear();

    TalkRoomIntface::instance()->sendGroudRoomMsg(5, "Zhang退出了本群", room, "Zhang", "T", "ul");
    QVERIFY(TalkRoomIntface::instance()->leaveGroudRoom(room));
    const QString gone = "from='" + room + "/1001pq27'";
    QVERIFY(m_peer35->waitForStanza({"<presence", gone, "type='unavailable'"}));
    // As in the removal test, the record keeps the order of arrival, so comparing the two
    // positions shows whether the notice was sent before the client left.
    const QStringList stanzas = m_peer35->stanzas();
    int noticeAt = -1, goneAt = -1;
    for (int i = 0; i < stanzas.size(); ++i) {
        if (noticeAt < 0 && stanzas[i].contains(QStringLiteral("Zhang退出了本群")))
            noticeAt = i;
        if (goneAt < 0 && stanzas[i].contains(gone) && stanzas[i].contains("unavailable"))
            goneAt = i;
    }
    QVERIFY2(noticeAt >= 0 && noticeAt < goneAt, qPrintable(stanzas.join('\n')));
    QVERIFY(TalkRoomIntface::instance()->hasLeftGroudRoom(room));

    QSignalSpy spy(TalkRoomIntface::instance(), &TalkRoomIntface::_sig_appendGroudMsg);
    QSignalSpy sounds(RoomInvitation::instance()->sound(), &SoundPlayer::started);
    QSignalSpy failed(TalkRoomIntface::instance(), &TalkRoomIntface::sigSendFailed);
    m_peer35->sendGroup(room, "are you there");
    // A room message the client still got (it is out of the room) would come before this.
    m_peer35->sendChat(m_clientJid, "marker");
    QSignalSpy chats(SingleChat::instance(), &SingleChat::getSingleMsg);
    QVERIFY(chats.wait(10000));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(sounds.count(), 0);
    // A room that was left is refused here; a new invitation, as at the end of this test, lifts
    // that.
    QVERIFY(!TalkRoomIntface::instance()->_bAddGroudRoom(room, QString()));
    TalkRoomIntface::instance()->sendGroudRoomMsg(0, "still here?", room, "Zhang", "T", "us");
    // Checked without waiting: the failure is signalled during the call itself.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("已退出该群，消息未能发出"));

    // Another sign-in: the room is not joined again.
    m_peer35->clear();
    ChatTest::logoutClient();
    QVERIFY(ChatTest::loginClient(*m_server, "27", kPassword));
    // This wait is meant to run out. The peer's record was emptied before the login, because the
    // client's earlier presence has the same address and would match.
    QVERIFY(!m_peer35->waitForStanza({"<presence", gone}, 1500));
    QVERIFY(!RoomInvitation::instance()->hasRoom(room));

    // A new invitation brings the user back.
    m_peer35->sendXml(QStringLiteral("<message to='%1'><x "
                                     "xmlns='http://jabber.org/protocol/muc#user'><invite "
                                     "to='%2'><reason>again</reason></invite></x></message>")
                          .arg(room, member("27")));
    // Accepting the invitation also removes the mark that the room was left, so it counts as a
    // normal room again.
    QVERIFY(m_peer35->waitForStanza({"<presence", gone}));
    QVERIFY(!TalkRoomIntface::instance()->hasLeftGroudRoom(room));
}

// The client made this group and so owns it, which is what entitles it to destroy it. The peer
// learns of it by a presence with a destroy element, and the client marks the room as left, so a
// second request returns false.
void TestRooms::ownerDestroysRoom()
{
    const QString room = groupWithPeer("Dismissed");
    QVERIFY(!room.isEmpty());
    QVERIFY(TalkRoomIntface::instance()->destroyGroudRoom(room, "bye"));
    QVERIFY(m_peer35->waitForStanza({"<presence", "from='" + room + "/1001pq35'", "<destroy"}));
    QVERIFY(roomIsGone(*m_peer35, room));
    QVERIFY(TalkRoomIntface::instance()->hasLeftGroudRoom(room));
    QVERIFY(!TalkRoomIntface::instance()->destroyGroudRoom(room, "again"));
}

// The room is persistent, so it cannot vanish just because its last occupant left: when it is
// gone, the destroy request did it.
void TestRooms::destroyedRoomPutsMemberOut()
{
    const QString room = conf("dismissedbypeer");
    QVERIFY(peerMakesRoom(*m_peer35, room, "1001pq35", "muc#roomconfig_persistentroom"));
    QVERIFY(TalkRoomIntface::instance()->_bAddGroudRoom(room, QString()));
    QTRY_VERIFY_WITH_TIMEOUT(RoomInvitation::instance()->isJoined(room), 10000);
    QSignalSpy gone(TalkRoomIntface::instance(), &TalkRoomIntface::sigRoomGone);
    m_peer35->sendXml(QStringLiteral("<iq type='set' to='%1' id='destroy1'><query "
                                     "xmlns='http://jabber.org/protocol/muc#owner'><destroy>"
                                     "<reason>over</reason></destroy></query></iq>")
                          .arg(room));
    QVERIFY(gone.wait(10000));
    QCOMPARE(gone.at(0).at(0).toString(), room);
    QCOMPARE(gone.at(0).at(1).toString(), QStringLiteral("该群已被解散"));
    QVERIFY(TalkRoomIntface::instance()->hasLeftGroudRoom(room));
    // The next sign-in does not bring the group back as a new room.
    ChatTest::logoutClient();
    QVERIFY(ChatTest::loginClient(*m_server, "27", kPassword));
    // Entering a room that does not exist would create it, so a mistaken join gets time to happen
    // before the service is asked whether the room is still gone.
    QTest::qWait(500);
    QVERIFY(roomIsGone(*m_peer35, room));
}

void TestRooms::joiningAGroupThatIsGoneDoesNotMakeIt_data()
{
    QTest::addColumn<bool>("dismissed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such room: the join would make one") << false << "该群已不存在";
    QTest::newRow("dismissed while the client was away") << true << "该群已被解散";
}

// A group known to the client but gone while it was away: it is not made again, and the
// scene hears that it is gone rather than that it cannot be entered.
void TestRooms::joiningAGroupThatIsGoneDoesNotMakeIt()
{
    QFETCH(bool, dismissed);
    QFETCH(QString, reason);
    const QString room = conf(dismissed ? "dismissedaway" : "neverthere");
    if (dismissed) {
        QVERIFY(peerMakesRoom(*m_peer35, room, "1001pq35", "muc#roomconfig_persistentroom"));
        m_peer35->sendXml(QStringLiteral("<iq type='set' to='%1' id='destroy2'><query "
                                         "xmlns='http://jabber.org/protocol/muc#owner'><destroy/>"
                                         "</query></iq>")
                              .arg(room));
        // Waits for the confirmation, so that the client's join cannot overtake the removal of the
        // room.
        QVERIFY(m_peer35->waitForStanza({"<iq", "id='destroy2'", "type='result'"}));
    }
    QSignalSpy gone(TalkRoomIntface::instance(), &TalkRoomIntface::sigRoomGone);
    QSignalSpy unavailable(TalkRoomIntface::instance(), &TalkRoomIntface::sigRoomUnavailable);
    // True means only that the join was started. What became of it arrives by signal.
    QVERIFY(TalkRoomIntface::instance()->_bAddGroudRoom(room, QString()));
    QVERIFY(gone.wait(10000));
    QCOMPARE(gone.at(0).at(0).toString(), room);
    QCOMPARE(gone.at(0).at(1).toString(), reason);
    QCOMPARE(unavailable.count(), 0);
    QVERIFY(TalkRoomIntface::instance()->hasLeftGroudRoom(room));
    QTRY_VERIFY_WITH_TIMEOUT(roomIsGone(*m_peer35, room), 10000);
}

// The kind decides how the room refuses the client and how the obstacle is later removed: by
// submitting the form of the locked room, by making the client a member, or by doing that and
// inviting it as well.
void TestRooms::refusedJoinIsReportedAndRetried_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("members-only room, not a member") << "membersonly"
                                                     << "你不是该群的成员";
    QTest::newRow("room still locked by its maker") << "locked"
                                                    << "该群尚未设置完成或已不存在";
    // The next try is a minute away: the invitation itself brings the user in.
    QTest::newRow("members-only room, then invited") << "invited"
                                                     << "你不是该群的成员";
}

// The service refuses the join: the scene hears why, messages for the room fail at once with
// that reason instead of waiting, and the join is tried again until it succeeds.
void TestRooms::refusedJoinIsReportedAndRetried()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString room = conf("refused" + kind);
    // Entered but never configured, so the new room stays locked and turns others away.
    if (kind == "locked")
        QVERIFY(peerJoined(*m_peer35, room, "1001pq35"));
    else
        QVERIFY(peerMakesRoom(*m_peer35, room, "1001pq35", "muc#roomconfig_membersonly"));
    // With short delays a retry comes soon after the obstacle is gone. With a minute between
    // tries, none can fall within the 15 s the test waits for the entry, so there the invitation
    // must be what brought the client in.
    if (kind == "invited")
        RoomInvitation::instance()->setJoinRetryDelay(60000, 60000);
    else
        RoomInvitation::instance()->setJoinRetryDelay(400, 1600);
    QSignalSpy unavailable(TalkRoomIntface::instance(), &TalkRoomIntface::sigRoomUnavailable);
    QSignalSpy entered(TalkRoomIntface::instance(), &TalkRoomIntface::sigRoomEntered);
    QSignalSpy failed(TalkRoomIntface::instance(), &TalkRoomIntface::sigSendFailed);
    QVERIFY(TalkRoomIntface::instance()->_bAddGroudRoom(room, QString()));
    // Queued before the answer: it waits for the room, then fails with the refusal.
    TalkRoomIntface::instance()->sendGroudRoomMsg(0, "early", room, "Zhang", "T", "early");
    QVERIFY(unavailable.wait(10000));
    QCOMPARE(unavailable.at(0).at(0).toString(), room);
    QCOMPARE(unavailable.at(0).at(1).toString(), reason);
    // The reason of the refusal is placed inside the failure text, so the user learns from the
    // failed message itself why the group cannot be entered.
    const QString failure = QStringLiteral("无法进入该群（%1），消息未能发出").arg(reason);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 5000);
    QCOMPARE(failed.at(0).at(0).toString(), QString("early"));
    QCOMPARE(failed.at(0).at(1).toString(), failure);
    // Later messages fail at once.
    TalkRoomIntface::instance()->sendGroudRoomMsg(0, "late", room, "Zhang", "T", "late");
    // Compared without a wait: once the refusal is known, the failure is signalled during the call
    // and the message is not queued.
    QCOMPARE(failed.count(), 2);
    QCOMPARE(failed.at(1).at(1).toString(), failure);
    QCOMPARE(TalkRoomIntface::instance()->roomRefusal(room), reason);

    // Refused again at each try, the room is reported once.
    QTest::qWait(1500);
    QCOMPARE(unavailable.count(), 1);
    QVERIFY(!RoomInvitation::instance()->isJoined(room));

    // An empty form accepts the default configuration and unlocks the room, after which the next
    // retry gets in.
    if (kind == "locked") {
        m_peer35->sendXml(QStringLiteral("<iq type='set' to='%1' id='unlock'><query "
                                         "xmlns='http://jabber.org/protocol/muc#owner'><x "
                                         "xmlns='jabber:x:data' type='submit'/></query></iq>")
                              .arg(room));
    } else {
        m_peer35->sendXml(QStringLiteral("<iq type='set' to='%1' id='admit'><query "
                                         "xmlns='http://jabber.org/protocol/muc#admin'><item "
                                         "affiliation='member' jid='%2'/></query></iq>")
                              .arg(room, member("27")));
        if (kind == "invited") {
            // Membership must be confirmed before the invitation goes out, or the join it sets off
            // could be refused once more.
            QVERIFY(m_peer35->waitForStanza({"<iq", "id='admit'", "type='result'"}));
            m_peer35->sendXml(QStringLiteral("<message to='%1'><x "
                                             "xmlns='http://jabber.org/protocol/muc#user'><invite "
                                             "to='%2'/></x></message>")
                                  .arg(room, member("27")));
        }
    }
    QVERIFY(entered.wait(15000));
    QCOMPARE(entered.at(0).at(0).toString(), room);
    QVERIFY(m_peer35->waitForStanza({"<presence", "from='" + room + "/1001pq27'"}));
    QVERIFY(TalkRoomIntface::instance()->roomRefusal(room).isEmpty());
    m_peer35->clear();
    TalkRoomIntface::instance()->sendGroudRoomMsg(0, "in at last", room, "Zhang", "T", "in");
    QVERIFY(m_peer35->waitForMessage(
        [](const ChatPeer::Message &m) { return dataOf(m.body) == "in at last"; }));
    // The delays belong to an object shared by the whole process, so the values set for this test
    // are not left in force.
    RoomInvitation::instance()->setJoinRetryDelay(5000, 300000);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestRooms)
#include "tst_rooms.moc"
