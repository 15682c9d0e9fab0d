/*
 * Checks how the words a web page sends turn into group commands, and how a JSON answer turns into
 * a list of modules. Parsing and the module list are tested as plain functions with tables of
 * rows. The other cases push words through the shared TransData or Interface object and look at
 * what the controllers did, counting commandDone signals. These objects live on from case to case,
 * so each of those cases uses a room of its own and spies made inside the case.
 */
#include "shell/fileio.h"
#include "ui/appscontroller.h"
#include "ui/chatcontroller.h"
#include "ui/groupcontroller.h"
#include "web/interface.h"
#include "web/transdata.h"
#include "web/webrunplatform.h"

#include "ui/pagecommand.h"
#include <QDir>

#include <QSignalSpy>
#include <QtTest>

class TestPageCommands : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void modules_data();
    void modules();
    void pageMessagesChangeTheGroup();
    void onePressIsOneCommand_data();
    void onePressIsOneCommand();
};

// The three messages go in as a page sends them; a refused command is expected as kind None with
// an empty room and no ids. The kind is carried as an int, so the enum needs no registration as a
// metatype.
void TestPageCommands::parse_data()
{
    QTest::addColumn<QString>("msg1");
    QTest::addColumn<QString>("msg2");
    QTest::addColumn<QString>("msg3");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("jid");
    QTest::addColumn<QStringList>("ids");

    const QString room = QStringLiteral("1700000000@conference.lumora.localhost");
    QTest::newRow("add members") << "groupId=" + room << "2,3"
                                 << "ADD_GROUPUSER_LIST" << int(PageCommand::AddMembers) << room
                                 << QStringList{"2", "3"};
    // Both the comma of the row above and the semicolon here separate ids; "3; 3" gives a single
    // 3, and the extra field after the room is ignored.
    QTest::newRow("remove, more fields, repeated id")
        << "groupId=" + room + "&from=page"
        << "3; 3"
        << "DEL_GROUPUSER_LIST" << int(PageCommand::RemoveMembers) << room << QStringList{"3"};
    QTest::newRow("percent-encoded room")
        << "groupId=1700000000%40conference.lumora.localhost"
        << "2"
        << "ADD_GROUPUSER_LIST" << int(PageCommand::AddMembers) << room << QStringList{"2"};
    QTest::newRow("no ids") << "groupId=" + room << ""
                            << "ADD_GROUPUSER_LIST" << int(PageCommand::None) << ""
                            << QStringList{};
    QTest::newRow("ids that are no numbers dropped")
        << "groupId=" + room << "2,x'--,4"
        << "ADD_GROUPUSER_LIST" << int(PageCommand::AddMembers) << room << QStringList{"2", "4"};
    QTest::newRow("no room") << "groupId=1001"
                             << "2"
                             << "ADD_GROUPUSER_LIST" << int(PageCommand::None) << ""
                             << QStringList{};
    QTest::newRow("room with a path is refused")
        << "groupId=a/b@c"
        << "2"
        << "ADD_GROUPUSER_LIST" << int(PageCommand::None) << "" << QStringList{};
    QTest::newRow("open room") << "clickRoomNameWeb"
                               << "{\"groupId\":\"" + room + "\"}"
                               << "SEND_MSG" << int(PageCommand::OpenRoom) << room << QStringList{};
    // The word is found inside a longer one: x_dismissRoom still dismisses.
    QTest::newRow("dismiss room") << "x_dismissRoom"
                                  << "{\"groupId\":\"" + room + "\"}"
                                  << "SEND_MSG" << int(PageCommand::DismissRoom) << room
                                  << QStringList{};
    QTest::newRow("recover room") << "recoverRoom"
                                  << "{\"groupId\":\"" + room + "\"}"
                                  << "SEND_MSG" << int(PageCommand::RecoverRoom) << room
                                  << QStringList{};
    // Two known words stand in the first message, and one command comes out, that of
    // clickRoomNameWeb.
    QTest::newRow("first word wins")
        << "clickRoomNameWeb dismissRoom"
        << "{\"groupId\":\"" + room + "\"}"
        << "SEND_MSG" << int(PageCommand::OpenRoom) << room << QStringList{};
    QTest::newRow("plain message") << "sendMessage"
                                   << "{}"
                                   << "SEND_MSG" << int(PageCommand::None) << "" << QStringList{};
    QTest::newRow("room word without room")
        << "dismissRoom"
        << "{}"
        << "SEND_MSG" << int(PageCommand::None) << "" << QStringList{};
    // Room and id are valid here, so it is the third message alone that decides against a command.
    QTest::newRow("other word") << "groupId=" + room << "2"
                                << "CLOSEWINDOWS" << int(PageCommand::None) << "" << QStringList{};
}

void TestPageCommands::parse()
{
    QFETCH(QString, msg1);
    QFETCH(QString, msg2);
    QFETCH(QString, msg3);
    QFETCH(int, kind);
    QFETCH(QString, jid);
    QFETCH(QStringList, ids);
    const PageCommand command = PageCommand::parse(msg1, msg2, msg3);
    QCOMPARE(int(command.kind), kind);
    QCOMPARE(command.roomJid, jid);
    QCOMPARE(command.userIds, ids);
}

void TestPageCommands::modules_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("modes");
    QTest::newRow("both ways")
        << QByteArray(R"({"list":[{"id":"todo","name":"待办","url":"/oa/web/todo","open":"bridge"},
        {"id":"n","name":"公告","url":"/oa/web/notice","open":"browser"}]})")
        << QStringList{"待办", "公告"} << QStringList{"bridge", "browser"};
    QTest::newRow("unknown mode opens bridged")
        << QByteArray(R"({"list":[{"name":"审批","url":"/oa/web/a","open":"popup"}]})")
        << QStringList{"审批"} << QStringList{"bridge"};
    // Three entries go, for two reasons: an absolute address and one that begins with two slashes
    // both name another host, and the third has a good path but an empty name.
    QTest::newRow("other hosts left out")
        << QByteArray(
               R"({"list":[{"name":"x","url":"http://evil.example/"},{"name":"y","url":"//evil.example/"},{"name":"","url":"/oa/web/z"}]})")
        << QStringList{} << QStringList{};
    QTest::newRow("not json") << QByteArray("<html>") << QStringList{} << QStringList{};
}

void TestPageCommands::modules()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, names);
    QFETCH(QStringList, modes);
    const QVariantList modules = AppsController::modulesOf(answer);
    QStringList gotNames, gotModes;
    // Collected in the order of the returned list, so the comparison covers order and number as
    // well as content. A missing key would come out as an empty string and fail the comparison.
    for (const QVariant &module : modules) {
        gotNames << module.toMap().value("name").toString();
        gotModes << module.toMap().value("mode").toString();
    }
    QCOMPARE(gotNames, names);
    QCOMPARE(gotModes, modes);
}

void TestPageCommands::pageMessagesChangeTheGroup()
{
    QVERIFY(QDir().mkpath(FileIo::dataFolder()));
    const QString room = QStringLiteral("1700000001@conference.lumora.localhost");
    GroupController *groups = GroupController::instance();
    groups->onGroupSeen(room, QStringLiteral("研发群"));
    AppsController *apps = AppsController::instance();
    QSignalSpy done(apps, &AppsController::commandDone);
    const auto memberIds = [&]() {
        QStringList ids;
        for (const QVariant &member : groups->members(room))
            ids << member.toMap().value("userId").toString();
        return ids;
    };

    // What a page sends reaches the scene through transData, as the bridged windows relay it.
    TransData::instance()->setData("groupId=" + room, "2,3", "ADD_GROUPUSER_LIST");
    // Checked with no event loop in between, so the path from setData() to commandDone has to stay
    // synchronous; a queued connection would leave the count at 0.
    QCOMPARE(done.count(), 1);
    QVERIFY(memberIds().contains("3"));
    TransData::instance()->setData("groupId=" + room, "3", "DEL_GROUPUSER_LIST");
    QVERIFY(!memberIds().contains("3"));
    TransData::instance()->setData("clickRoomNameWeb", "{\"groupId\":\"" + room + "\"}",
                                   "SEND_MSG");
    QCOMPARE(ChatController::instance()->currentKey(), room);
    QCOMPARE(ChatController::instance()->currentTitle(), QStringLiteral("研发群"));
    // Words that are no group command change nothing.
    TransData::instance()->setData("sendMessage", "{}", "SEND_MSG");
    // Adding, removing and opening made one signal each; the plain message added none.
    QCOMPARE(done.count(), 3);
}

// Two window counts times two words give four rows. One window is the plain case, three show
// whether relaying multiplies the command.
void TestPageCommands::onePressIsOneCommand_data()
{
    QTest::addColumn<int>("windows");
    QTest::addColumn<QString>("word");
    for (int windows : {1, 3}) {
        for (const char *word : {"ADD_GROUPUSER_LIST", "SEND_MSG"})
            QTest::addRow("%d windows, %s", windows, word) << windows << QString(word);
    }
}

void TestPageCommands::onePressIsOneCommand()
{
    QFETCH(int, windows);
    QFETCH(QString, word);
    QVERIFY(QDir().mkpath(FileIo::dataFolder()));
    const QString room = QStringLiteral("1700000002@conference.lumora.localhost");
    GroupController::instance()->onGroupSeen(room, QStringLiteral("测试群"));
    // Each bridged window hears every command of the shared bridge object and relays it as
    // the windows do: member words through their launcher, "SEND_MSG" to transData itself.
    WebRunPlatform launcher;
    // Context of the connections below: its destruction at the end of the row cuts them. Without
    // that, the lambdas would stay on the shared Interface object with a dangling launcher, and
    // the windows of one row would add to the next. Declared after the launcher, so it goes first.
    QObject windowsAlive;
    for (int i = 0; i < windows; ++i) {
        connect(Interface::sharedInstance(), &Interface::_sig_CgetDataSignal, &windowsAlive,
                [&launcher](QString msg1, QString msg2, QString msg3) {
                    if (msg3 == QLatin1String("SEND_MSG"))
                        TransData::instance()->setData(msg1, msg2, msg3);
                    else
                        launcher._slot_webgetData(msg1, msg2, msg3);
                });
    }
    QSignalSpy done(AppsController::instance(), &AppsController::commandDone);
    QSignalSpy triggered(TransData::instance(), &TransData::_sig_trigger);
    QSignalSpy reported(&launcher, &WebRunPlatform::_sig_webgetDatal);
    const bool members = word == QLatin1String("ADD_GROUPUSER_LIST");
    const QString msg1 = members ? "groupId=" + room : QStringLiteral("recoverRoom");
    const QString msg2 = members ? QStringLiteral("7") : "{\"groupId\":\"" + room + "\"}";

    Interface::sharedInstance()->kvt_sms(msg1, msg2, word);
    // With three windows the handler runs three times for this one call, yet one trigger and one
    // command are expected. The launcher reports once for a member word and not at all for
    // SEND_MSG, which goes past it.
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(done.count(), 1);
    QCOMPARE(reported.count(), members ? 1 : 0);
    // A second press is a second command.
    Interface::sharedInstance()->kvt_sms(msg1, msg2, word);
    // The words are the same as before, so repeats cannot be told apart by their text alone: the
    // counts must still rise to 2.
    QCOMPARE(triggered.count(), 2);
    QCOMPARE(done.count(), 2);
    QCOMPARE(reported.count(), members ? 2 : 0);
}

QTEST_MAIN(TestPageCommands)
#include "tst_pagecommands.moc"
