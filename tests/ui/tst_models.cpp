// The scene's list models and the text rules behind their roles.
#include "shell/translator.h"
#include "ui/attachmentsource.h"
#include "ui/bodycontent.h"
#include "ui/chatrow.h"
#include "ui/contactmodel.h"
#include "ui/conversationcontroller.h"
#include "ui/conversationmodel.h"
#include "ui/groupmodel.h"
#include "ui/groupnotice.h"
#include "ui/incomingbody.h"
#include "ui/messagemodel.h"
#include "ui/messagerules.h"
#include "ui/oaquery.h"
#include "ui/presencebook.h"
#include "ui/searchfiltermodel.h"
#include "ui/sendername.h"
#include "ui/transferitem.h"
#include "ui/traynotifier.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <functional>
#include <memory>

using Feed = std::function<void(QAbstractItemModel *)>;
using Make = std::function<QAbstractItemModel *(QObject *)>;
// QTest::addColumn and QFETCH carry column values as meta types, so each custom type used in a
// data table is declared here. The macro specialises a Qt template and has to stay at global
// scope, above the tables that use the types.
Q_DECLARE_METATYPE(Feed)
Q_DECLARE_METATYPE(Make)
Q_DECLARE_METATYPE(ChatRow)

namespace {

// Seconds of a local date and time, so day rules are checked in the local time zone.
qint64 at(int year, int month, int day, int hour, int minute = 0)
{
    // A QDateTime built from a date and time alone is in local time. The day tests therefore hold
    // in whatever zone the machine runs, because the code under test also works from local dates.
    return QDateTime(QDate(year, month, day), QTime(hour, minute)).toSecsSinceEpoch();
}

// Gives a complete row from a uuid and a time: by default a received text from 1001pq2. The text
// is derived from the uuid, so rows stay distinguishable, and the sender's name starts equal to
// the id, which gives renameSenders() something to replace.
ChatRow row(const QString &uuid, qint64 time, const QString &sender = QStringLiteral("1001pq2"),
            bool outgoing = false, ChatRow::Kind kind = ChatRow::Text)
{
    ChatRow r;
    r.uuid = uuid;
    r.sendTime = time;
    r.senderId = sender;
    r.senderName = sender;
    r.outgoing = outgoing;
    r.kind = kind;
    r.text = QStringLiteral("text ") + uuid;
    // The state has to match the direction. An outgoing row starts as Sent, already accepted by
    // the server, so tests can go on to Delivered or Failed; an incoming one starts as Received,
    // which the delivery table expects no report to change.
    r.state = outgoing ? ChatRow::Sent : ChatRow::Received;
    return r;
}

// The transfers of a chat's attachments, as the transfer controller gives them: fetches are
// counted, and a fetch makes a running transfer of the row.
class FakeAttachments : public AttachmentSource
{
public:
    // Keyed by row uuid and owned here: the destructor deletes the items. The model hands the same
    // raw pointers out through TransferRole, so this object has to outlive the reads;
    // attachmentRoles() declares it before the model for that.
    QHash<QString, TransferItem *> items;
    QStringList fetched;
    QStringList opened;
    int nextId = 1;

    // A uuid without a transfer gives nullptr, because QHash::value() default-constructs a missing
    // pointer. That is how the model sees that nothing has been started for a row yet.
    TransferItem *transferOf(const QString &uuid) const override { return items.value(uuid); }
    void fetchAttachment(const ChatRow &row, const QVariantMap &info, bool open) override
    {
        // Each call leaves one line, "uuid address" or "uuid open address", so a test can check
        // who was fetched, how often, from where, and whether opening was asked for, with a single
        // string comparison. The address comes from the "url" key of the model's attachment map,
        // not from the raw payload.
        fetched << row.uuid + (open ? QStringLiteral(" open ") : QStringLiteral(" ")) +
                       info.value(QStringLiteral("url")).toString();
        TransferItem::Origin origin;
        origin.direction = TransferItem::Download;
        origin.uuid = row.uuid;
        // From here on transferOf() answers for this row. Without the insert the model would go on
        // seeing a row without a transfer, and the check that a picture is fetched once would
        // prove nothing.
        items.insert(row.uuid, new TransferItem(nextId++, origin, 0));
    }
    void openAttachment(const ChatRow &row, const QString &localPath, bool folder) override
    {
        // Logs "uuid path", with " folder" added when the containing folder is asked for. Nothing
        // is opened, so the test needs no desktop programs.
        opened << row.uuid + QLatin1Char(' ') + localPath + (folder ? " folder" : "");
    }
    ~FakeAttachments() override { qDeleteAll(items); }
};

ChatRow attachmentRow(const QString &uuid, ChatRow::Kind kind, bool outgoing,
                      const QString &payload)
{
    // The time is offset by the length of the uuid, only to keep rows in order: "pic" and "doc"
    // get 1700000003, "mine" 1700000004 and "nourl" 1700000005. Added in that sequence, the times
    // never run backwards.
    ChatRow r = row(uuid, 1700000000 + uuid.size(), QStringLiteral("1001pq2"), outgoing, kind);
    r.payload = payload;
    return r;
}

// An entry without a title takes its key as title, so tests about order need only keys and times.
// conversationMovesToTop() relies on this when it expects the title "p3" to survive a message that
// brings no title.
ConversationModel::Entry entry(const QString &key, qint64 time, const QString &title = QString())
{
    ConversationModel::Entry e;
    e.key = key;
    e.title = title.isEmpty() ? key : title;
    e.lastTime = time;
    return e;
}

// Reads one role from top to bottom through the public model interface, so an expected list checks
// both the content and the order of rows. It works for a filter model as well as for its source.
QStringList keys(const QAbstractItemModel *model, int role)
{
    QStringList list;
    for (int i = 0; i < model->rowCount(); ++i)
        list << model->index(i, 0).data(role).toString();
    return list;
}

// The order is deliberately not the sorted one, so a missing sort shows up. User 1 serves as the
// signed-in user and has to disappear from the result; user 4 has an empty userName and no node,
// which exercises both fallbacks. The expected lists in the contact and search tests depend on
// these exact values.
const QString kOrgUsers = QString::fromUtf8(
    R"({"flag": true, "object": {"orgId": "1001", "orgName": "Demo"}, "list": [
        {"loginName": "wangwu", "userId": "3", "userName": "王五", "orgId": "1001", "dept": "行政部", "node": "1001pq3"},
        {"loginName": "zhangsan", "userId": "1", "userName": "张三", "orgId": "1001", "dept": "研发部", "node": "1001pq1"},
        {"loginName": "lisi", "userId": "2", "userName": "李四", "orgId": "1001", "dept": "研发部", "node": "1001pq2"},
        {"loginName": "zhaoliu", "userId": "4", "userName": "", "orgId": "1001", "dept": "研发部"}]})");

} // namespace

// QtTest runs each private slot, once per row of the slot named the same with "_data" where there
// is one. There is no init() or cleanup(), so a test builds its own models and has to put back
// process-wide state it changes, such as the TZ variable or the installed translator. A new test
// does not run until it is declared under private slots.
class TestModels : public QObject
{
    Q_OBJECT

private slots:
    void modelsUnderTester_data();
    void modelsUnderTester();

    void messagesNewestFirst();
    void olderHistoryKeepsOrderAndSkipsKnown();
    void olderHistoryUpdatesTheFormerOldestRow();
    void stateChangesOnlyItsRole();
    void deliveredIsNotUndone();
    void deliveryReports_data();
    void deliveryReports();
    void timeTextIsLocalTime_data();
    void timeTextIsLocalTime();

    void showDay_data();
    void showDay();
    void showSender_data();
    void showSender();
    void dayText_data();
    void dayText();

    void incomingBody_data();
    void incomingBody();
    void groupSignalOrder_data();
    void groupSignalOrder();
    void bodyToRow_data();
    void bodyToRow();
    void longTextIsCutAndKeptWhole_data();
    void longTextIsCutAndKeptWhole();
    void senderName_data();
    void senderName();
    void renameSendersChangesOnlyNames();

    void conversationMovesToTop();
    void serverListMergesByTime();
    void unreadCountsAndReads();
    void burstIsOneChangePerTurn();
    void readServerList();

    void orgUsersGroupedByDepartment();
    void contactPresence();
    void attachmentRoles();
    void orgUsersRefused_data();
    void orgUsersRefused();

    void searchNarrows_data();
    void searchNarrows();

    void groupStorePath_data();
    void groupStorePath();
    void groupsRoundTrip();
    void groupMembers();
    void groupMemberCount_data();
    void groupMemberCount();
    void groupNoticeAsTheReaderReadsIt_data();
    void groupNoticeAsTheReaderReadsIt();
    void groupNoticeNamesMembers_data();
    void groupNoticeNamesMembers();

    void queryEscapes_data();
    void queryEscapes();

    void trayBadge_data();
    void trayBadge();

    void shownTextsFollowTheLanguage_data();
    void shownTextsFollowTheLanguage();
};

// Every model meets the model rules through every kind of change it makes.
void TestModels::modelsUnderTester_data()
{
    // The table holds a factory and a list of steps instead of a finished model, because the
    // tester has to be attached to a fresh model before its first change.
    QTest::addColumn<Make>("make");
    QTest::addColumn<Feed>("feed");

    const Make messages = [](QObject *parent) { return new MessageModel(parent); };
    // After the two newest rows the order is b, a. The older batch holds "a" again, so only y and
    // x are put below, giving b, a, y, x. The empty batch and the second "b" have to change
    // nothing, without a begin/end pair that inserts no rows.
    QTest::newRow("messages: newest, older, states") << messages << Feed([](QAbstractItemModel *m) {
        auto *model = static_cast<MessageModel *>(m);
        model->addNewest(row("a", 100));
        model->addNewest(row("b", 200, QStringLiteral("me"), true));
        model->addOlder({row("x", 10), row("y", 20), row("a", 100)});
        model->setState(QStringLiteral("b"), ChatRow::Delivered);
        model->addOlder({});
        model->addNewest(row("b", 300));
    });

    const Make conversations = [](QObject *parent) { return new ConversationModel(parent); };
    // The first merge gives p1, p3, p2. The steps then move the last row to the top, insert a new
    // top row, merge a list that both moves p3 and adds p5 at the bottom, and finally clear a
    // model that still has rows. Each is a different index calculation for the tester to check.
    QTest::newRow("conversations: merge, note, move, remove")
        << conversations << Feed([](QAbstractItemModel *m) {
               auto *model = static_cast<ConversationModel *>(m);
               model->mergeServerList({entry("p1", 300), entry("p2", 100), entry("p3", 200)});
               model->noteMessage(QStringLiteral("p2"), QStringLiteral("P2"), false,
                                  QStringLiteral("hi"), 400, true);
               model->noteMessage(QStringLiteral("p4"), QStringLiteral("P4"), true,
                                  QStringLiteral("hey"), 500, true);
               model->mergeServerList({entry("p3", 900), entry("p5", 50)});
               model->markRead(QStringLiteral("p2"));
               model->setTitle(QStringLiteral("p4"), QStringLiteral("Team"));
               model->remove(QStringLiteral("p1"));
               model->clear();
           });

    const Make contacts = [](QObject *parent) { return new ContactModel(parent); };
    // The three contacts become two and then three again. Taking off the first row and putting it
    // back at the front makes the model work out a difference between lists, and the reset count
    // in modelsUnderTester() rules out replacing everything at once.
    QTest::newRow("contacts: set, change, clear") << contacts << Feed([](QAbstractItemModel *m) {
        auto *model = static_cast<ContactModel *>(m);
        QVector<ContactModel::Contact> list;
        QVERIFY(ContactModel::readOrgUsers(kOrgUsers, QStringLiteral("1"), &list));
        model->setContacts(list);
        model->setContacts(list.mid(1));
        model->setContacts(list);
        model->clear();
    });
    // Presence is attached while the model is still empty, the opposite of the order in
    // contactPresence(), so both orders are covered. A node that no contact has must not lead to a
    // change on an invalid index.
    QTest::newRow("contacts: presence") << contacts << Feed([](QAbstractItemModel *m) {
        auto *model = static_cast<ContactModel *>(m);
        QVector<ContactModel::Contact> list;
        QVERIFY(ContactModel::readOrgUsers(kOrgUsers, QStringLiteral("1"), &list));
        PresenceBook book;
        model->setPresence(&book);
        model->setContacts(list);
        book.setConnected(true);
        book.setOnline(QStringLiteral("1001pq2"), true);
        book.setOnline(QStringLiteral("unknown"), true);
        book.setConnected(false);
        // The book is local to this step and dies before the model does. Detaching it first keeps
        // the model from holding a pointer to a destroyed object.
        model->setPresence(nullptr);
    });

    const Make groups = [](QObject *parent) { return new GroupModel(parent); };
    // One group starts without members and the other with one, so adding goes from empty to one
    // and removing from one to empty. Ids and names are parallel lists: the entry at a position in
    // one belongs to the same position in the other.
    QTest::newRow("groups: upsert, members, remove") << groups << Feed([](QAbstractItemModel *m) {
        auto *model = static_cast<GroupModel *>(m);
        model->upsert({QStringLiteral("r1@c"), QStringLiteral("One"), {}, {}, false});
        model->upsert({QStringLiteral("r2@c"),
                       QStringLiteral("Two"),
                       {QStringLiteral("2")},
                       {QStringLiteral("李四")},
                       true});
        model->addMembers(QStringLiteral("r1@c"), {QStringLiteral("3")}, {QStringLiteral("王五")});
        model->removeMembers(QStringLiteral("r2@c"), {QStringLiteral("2")});
        model->remove(QStringLiteral("r1@c"));
        model->clear();
    });

    // Only the filter is returned, since it is the model under test; the steps reach the
    // conversations below it through sourceModel(). Both objects belong to the same parent, so the
    // test has a single owner to destroy.
    const Make filtered = [](QObject *parent) {
        auto *source = new ConversationModel(parent);
        return new SearchFilterModel(source, parent);
    };
    // With the query set, only p2 is visible. Its message moves it in the source while p1 is
    // hidden, and p3 arrives already matching, so source rows and filter rows differ at each step.
    // Clearing the query brings p1 back before it is removed. The empty title passed for p2 keeps
    // its old title, or it would drop out of the match.
    QTest::newRow("search over conversations") << filtered << Feed([](QAbstractItemModel *m) {
        auto *filter = static_cast<SearchFilterModel *>(m);
        auto *source = static_cast<ConversationModel *>(filter->sourceModel());
        source->mergeServerList(
            {entry("p1", 300, QStringLiteral("李四")), entry("p2", 100, QStringLiteral("王五"))});
        filter->setQuery(QStringLiteral("王"));
        source->noteMessage(QStringLiteral("p2"), QString(), false, QStringLiteral("x"), 500, true);
        source->noteMessage(QStringLiteral("p3"), QStringLiteral("王小二"), false,
                            QStringLiteral("y"), 600, true);
        filter->setQuery(QString());
        source->remove(QStringLiteral("p1"));
    });
}

void TestModels::modelsUnderTester()
{
    QFETCH(Make, make);
    QFETCH(Feed, feed);
    // Declared first and so destroyed last: the spy and the tester go away before the owner
    // deletes the model they watch.
    QObject owner;
    QAbstractItemModel *model = make(&owner);
    // The tester checks the model at each signal, so it has to exist before the steps run. In
    // QtTest mode a broken rule is reported as a test failure of the current row.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    feed(model);
    // A reset makes a view drop its delegates, selection and scroll position. Each change in the
    // table therefore has to be announced as inserted, moved, removed or changed rows, clear()
    // included.
    QCOMPARE(resets.count(), 0);
}

void TestModels::messagesNewestFirst()
{
    MessageModel model;
    model.addNewest(row("a", 100));
    model.addNewest(row("b", 200));
    // The uuid decides, not the time: "a" is refused although 300 is later than its stored 100.
    // Neither its position nor its content is touched, so the order stays b, a.
    QVERIFY(!model.addNewest(row("a", 300)));
    QCOMPARE(keys(&model, MessageModel::UuidRole), QStringList({"b", "a"}));
    // The kind is exposed as a name and not as the enum's number, so delegates that compare
    // strings do not depend on the order of the enum.
    QCOMPARE(model.index(0).data(MessageModel::KindRole).toString(), QStringLiteral("text"));
}

void TestModels::olderHistoryKeepsOrderAndSkipsKnown()
{
    MessageModel model;
    model.addNewest(row("c", 300));
    // Attached after the first row is in, so that only the signals of addOlder() are counted.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // The server lists oldest first; "c" is known already.
    QCOMPARE(model.addOlder({row("a", 100), row("b", 200), row("c", 300)}), 2);
    // The batch comes as a, b, c and the model runs the other way. With "c" skipped, b and a go
    // below row 0 in reversed order, and the returned 2 counts new rows only.
    QCOMPARE(keys(&model, MessageModel::UuidRole), QStringList({"c", "b", "a"}));
    // One signal covers both rows, as the range 1 to 2. Announcing rows one by one would make a
    // view lay out its content again for each message of a history page.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(inserted.at(0).at(2).toInt(), 2);
}

void TestModels::olderHistoryUpdatesTheFormerOldestRow()
{
    MessageModel model;
    // While "b" is the only row it is also the oldest, so it has to carry both the day separator
    // and the sender's name. Both depend on the next older row, which is why inserting history
    // below can change a row that was not itself touched.
    model.addNewest(row("b", at(2026, 3, 2, 9, 0)));
    QVERIFY(model.index(0).data(MessageModel::ShowDayRole).toBool());
    QVERIFY(model.index(0).data(MessageModel::ShowSenderRole).toBool());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.addOlder({row("a", at(2026, 3, 2, 8, 58))});
    // Only the row directly above the inserted ones gets a new neighbour, so exactly one
    // dataChanged for row 0 is expected. Without it a view would keep showing the separator and
    // the name it read earlier.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
    // Same day, same sender, two minutes apart: neither separator nor name above "b".
    QVERIFY(!model.index(0).data(MessageModel::ShowDayRole).toBool());
    QVERIFY(!model.index(0).data(MessageModel::ShowSenderRole).toBool());
    QVERIFY(model.index(1).data(MessageModel::ShowDayRole).toBool());
}

void TestModels::stateChangesOnlyItsRole()
{
    MessageModel model;
    // With "b" added after it, "a" ends up in row 1. The later checks on row 1 therefore prove
    // that setState() finds the row by uuid and does not simply take the newest.
    model.addNewest(row("a", 100, QStringLiteral("me"), true));
    model.addNewest(row("b", 200, QStringLiteral("me"), true));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setState(QStringLiteral("a"), ChatRow::Failed));
    // An unknown uuid gives false and no signal: the count below stays at the one change made for
    // "a".
    QVERIFY(!model.setState(QStringLiteral("nope"), ChatRow::Failed));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
    // The reason and the resend button are worked out from the state, so they have to be announced
    // together with it. The comparison is exact, in order too, so a role added to the signal has
    // to be added here.
    QCOMPARE(changed.at(0).at(2).value<QVector<int>>(),
             QVector<int>(
                 {MessageModel::StateRole, MessageModel::ReasonRole, MessageModel::CanResendRole}));
    QCOMPARE(model.index(1).data(MessageModel::StateRole).toInt(), int(ChatRow::Failed));
}

void TestModels::deliveredIsNotUndone()
{
    MessageModel model;
    model.addNewest(row("a", 100, QStringLiteral("me"), true));
    // Once the receipt is in, the recipient has the message, so a later failure report must not
    // turn it into one that asks to be sent again.
    model.setState(QStringLiteral("a"), ChatRow::Delivered);
    model.setState(QStringLiteral("a"), ChatRow::Failed);
    QCOMPARE(model.index(0).data(MessageModel::StateRole).toInt(), int(ChatRow::Delivered));
}

void TestModels::deliveryReports_data()
{
    // States are written by name, comma-separated, and turned back by ChatRow::stateOfName(). A
    // test failure then shows readable names, and the name conversion is exercised in both
    // directions.
    QTest::addColumn<QString>("start");
    // What comes in, in order: the states the reports ask for.
    QTest::addColumn<QString>("reports");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("canResend");
    QTest::newRow("ack, then receipt") << "Sending"
                                       << "Sent,Delivered"
                                       << "Delivered" << false;
    // The ack arrives last but says less than the receipt, so the row must not fall back from
    // Delivered to Sent.
    QTest::newRow("receipt before the ack") << "Sending"
                                            << "Delivered,Sent"
                                            << "Delivered" << false;
    QTest::newRow("returned after the ack") << "Sending"
                                            << "Sent,Failed"
                                            << "Failed" << true;
    QTest::newRow("failure after the receipt") << "Sending"
                                               << "Sent,Delivered,Failed"
                                               << "Delivered" << false;
    // A receipt outweighs a failure: the message has arrived whatever was reported before. This is
    // the mirror of the row above, where the failure comes last and is ignored.
    QTest::newRow("receipt after a failure") << "Sending"
                                             << "Failed,Delivered"
                                             << "Delivered" << false;
    // A plain ack does not lift a failure, while in "sent again after a failure" the same Sent
    // does. The difference is the Sending in between, which marks a new attempt and clears the way
    // for its ack.
    QTest::newRow("late ack after a failure") << "Sending"
                                              << "Failed,Sent"
                                              << "Failed" << true;
    // Unconfirmed offers sending again just as Failed does, but it is not a failure, so no reason
    // is shown with it.
    QTest::newRow("no receipt in time") << "Sending"
                                        << "Sent,Unconfirmed"
                                        << "Unconfirmed" << true;
    // Waiting in vain for a receipt only has meaning once the server has taken the message. From
    // Sending the report is ignored, so the row cannot be offered for resending while its first
    // attempt is still under way.
    QTest::newRow("not confirmed needs the server's ack") << "Sending"
                                                          << "Unconfirmed"
                                                          << "Sending" << false;
    QTest::newRow("late receipt after not confirmed") << "Sending"
                                                      << "Sent,Unconfirmed,Delivered"
                                                      << "Delivered" << false;
    QTest::newRow("late return after not confirmed") << "Sending"
                                                     << "Sent,Unconfirmed,Failed"
                                                     << "Failed" << true;
    QTest::newRow("sent again after a failure") << "Sending"
                                                << "Failed,Sending,Sent"
                                                << "Sent" << false;
    QTest::newRow("sent again after not confirmed") << "Sending"
                                                    << "Sent,Unconfirmed,Sending,Sent,Delivered"
                                                    << "Delivered" << false;
    // Sending is accepted from Failed and Unconfirmed, not from Sent. Otherwise a repeated request
    // could post a message twice that the server already holds.
    QTest::newRow("not sent again while the server has it") << "Sent"
                                                            << "Sending"
                                                            << "Sent" << false;
    // The three room rows together put PostedToRoom above both Sent and Failed: it replaces them
    // when it comes later, and an ack that comes after it changes nothing.
    QTest::newRow("room echo after the ack") << "Sending"
                                             << "Sent,PostedToRoom"
                                             << "PostedToRoom" << false;
    QTest::newRow("room echo before the ack") << "Sending"
                                              << "PostedToRoom,Sent"
                                              << "PostedToRoom" << false;
    QTest::newRow("room echo after a failure") << "Sending"
                                               << "Failed,PostedToRoom"
                                               << "PostedToRoom" << false;
    // Direction is a hard border: reports about delivery leave a received row alone, and the next
    // row shows that ours cannot become Received either.
    QTest::newRow("a received message has no delivery") << "Received"
                                                        << "Delivered,Failed,Sending"
                                                        << "Received" << false;
    QTest::newRow("nothing makes ours received") << "Sent"
                                                 << "Received"
                                                 << "Sent" << false;
}

// Reports arrive late and out of order; the row ends where the news that says most puts it.
void TestModels::deliveryReports()
{
    QFETCH(QString, start);
    QFETCH(QString, reports);
    QFETCH(QString, expected);
    QFETCH(bool, canResend);
    // The initial value is only a placeholder until stateOfName() has written the real one; its
    // result is checked so that a mistyped name in the table fails at once.
    ChatRow::State state = ChatRow::Received;
    QVERIFY(ChatRow::stateOfName(start, &state));
    // The direction is derived from the start state, because an outgoing row in state Received, or
    // the reverse, is a combination the rules are not meant to meet.
    ChatRow r = row(QStringLiteral("m"), 100, QStringLiteral("me"), state != ChatRow::Received);
    r.state = state;
    MessageModel model;
    model.addNewest(r);
    for (const QString &report : reports.split(QLatin1Char(','))) {
        QVERIFY(ChatRow::stateOfName(report, &state));
        // The result says that the row was found, not that its state moved: it has to be true even
        // for reports that are ignored, such as Sent after Delivered. A reason is passed with each
        // report, so the last check can prove that it is shown for Failed alone.
        QVERIFY(model.setState(QStringLiteral("m"), state, QStringLiteral("原因")));
    }
    QCOMPARE(ChatRow::stateName(model.at(0).state), expected);
    QCOMPARE(model.index(0).data(MessageModel::CanResendRole).toBool(), canResend);
    // The reason is shown with a failure only.
    QCOMPARE(model.index(0).data(MessageModel::ReasonRole).toString(),
             expected == QLatin1String("Failed") ? QStringLiteral("原因") : QString());
}

void TestModels::timeTextIsLocalTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("from");
    // Every 20 minutes for two days, around a clock change where the zone has one.
    QTest::newRow("no clock change") << QByteArray("Asia/Shanghai") << qint64(1774656000);
    // The start is midnight UTC on 28 March 2026. Clocks in this zone go forward at 01:00 UTC on
    // the 29th, 25 hours in, so rows lie on both sides of the change and a single offset for the
    // whole list would give wrong texts.
    QTest::newRow("clocks forward") << QByteArray("Europe/Berlin") << qint64(1774656000);
    // The start is local midnight on 1 November 2026, and the clocks go back two hours later. One
    // local hour occurs twice and that day has 25 hours, so adding 86400 seconds does not lead to
    // the next midnight.
    QTest::newRow("clocks back") << QByteArray("America/New_York") << qint64(1793505600);
}

void TestModels::timeTextIsLocalTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, from);
    // A null array means that the variable was not set, as opposed to set but empty. The end of
    // the test uses that difference to choose between unsetting it and writing the old value back.
    const QByteArray before = qgetenv("TZ");
    // Set before any row is made, so that the model and the expected values below are both worked
    // out in the zone under test.
    qputenv("TZ", zone);
    MessageModel model;
    QVector<ChatRow> older;
    // 144 steps of 1200 seconds make the 172800 seconds of two days. The first 72 rows go in as
    // history and the rest as new messages, so times and separators are checked for both ways in
    // and across the seam between them.
    for (int i = 0; i < 144; ++i) {
        const ChatRow made = row(QStringLiteral("n%1").arg(i), from + i * 1200);
        if (i < 72)
            older.append(made);
        else
            model.addNewest(made);
    }
    model.addOlder(older);
    QCOMPARE(model.rowCount(), 144);
    for (int r = 0; r < model.rowCount(); ++r) {
        const qint64 time = model.index(r).data(MessageModel::SendTimeRole).toLongLong();
        const QDateTime local = QDateTime::fromSecsSinceEpoch(time).toLocalTime();
        // The expected text comes from Qt's own conversion of that instant, so a shortcut in the
        // model, such as a remembered offset, has to agree with it for each row.
        QCOMPARE(model.index(r).data(MessageModel::TimeTextRole).toString(),
                 local.toString(QStringLiteral("HH:mm")));
        // Expected is a separator on the oldest row and wherever the local date differs from that
        // of the next older one. Since rows are exactly 1200 seconds apart, the neighbour's time
        // is taken as time - 1200 without reading it.
        const bool newDay =
            r + 1 == model.rowCount() ||
            QDateTime::fromSecsSinceEpoch(time - 1200).toLocalTime().date() != local.date();
        QCOMPARE(model.index(r).data(MessageModel::ShowDayRole).toBool(), newDay);
    }
    if (before.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
}

void TestModels::showDay_data()
{
    QTest::addColumn<qint64>("time");
    QTest::addColumn<qint64>("olderTime");
    QTest::addColumn<bool>("hasOlder");
    QTest::addColumn<bool>("expected");
    // Time 0 is only a filler here: hasOlder is false, so the test passes a null pointer and the
    // older time is not looked at.
    QTest::newRow("oldest row") << at(2026, 1, 5, 10) << qint64(0) << false << true;
    QTest::newRow("same day") << at(2026, 1, 5, 23, 59) << at(2026, 1, 5, 0, 1) << true << false;
    // Dates count, not distance. These two are two minutes apart and get a separator, while the
    // pair above is almost a full day apart on one date and gets none.
    QTest::newRow("past midnight")
        << at(2026, 1, 6, 0, 1) << at(2026, 1, 5, 23, 59) << true << true;
    // The whole date has to be compared. Looking at day and month alone, or at the day of the
    // year, would take these two for the same day.
    QTest::newRow("a year later, same date")
        << at(2027, 1, 5, 10) << at(2026, 1, 5, 10) << true << true;
}

void TestModels::showDay()
{
    QFETCH(qint64, time);
    QFETCH(qint64, olderTime);
    QFETCH(bool, hasOlder);
    QFETCH(bool, expected);
    const ChatRow older = row("o", olderTime);
    // A null older row stands for the end of the list, and showDay() has to accept it without
    // reading through the pointer.
    QCOMPARE(MessageRules::showDay(row("r", time), hasOlder ? &older : nullptr), expected);
}

void TestModels::showSender_data()
{
    // Whole rows are used as columns because the rule looks at several fields at once: sender,
    // direction, kind and time.
    QTest::addColumn<ChatRow>("current");
    QTest::addColumn<ChatRow>("older");
    QTest::addColumn<bool>("expected");
    const qint64 t = at(2026, 2, 1, 10);
    const QString me = QStringLiteral("me");
    const QString li = QStringLiteral("1001pq2");
    const QString wang = QStringLiteral("1001pq3");
    // Together with the six-minute row below this brackets the allowed gap: 60 seconds keep a run
    // of messages under one name, 360 seconds start a new one. The exact limit between the two is
    // not pinned down here.
    QTest::newRow("same sender, a minute later")
        << row("b", t + 60, li) << row("a", t, li) << false;
    QTest::newRow("another sender") << row("b", t + 60, wang) << row("a", t, li) << true;
    QTest::newRow("after our own") << row("b", t + 60, li) << row("a", t, me, true) << true;
    QTest::newRow("six minutes later") << row("b", t + 360, li) << row("a", t, li) << true;
    QTest::newRow("our own never") << row("b", t + 60, me, true) << row("a", t, li) << false;
    // The notice has the same sender id and is only a minute old, yet it breaks the run: it is
    // drawn as a line of its own, so the message after it needs its name again.
    QTest::newRow("after a notice")
        << row("b", t + 60, li) << row("a", t, li, false, ChatRow::Notice) << true;
    QTest::newRow("a notice never")
        << row("b", t + 60, li, false, ChatRow::Notice) << row("a", t, wang) << false;
}

void TestModels::showSender()
{
    QFETCH(ChatRow, current);
    QFETCH(ChatRow, older);
    QFETCH(bool, expected);
    QCOMPARE(MessageRules::showSender(current, &older), expected);
}

void TestModels::dayText_data()
{
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QString>("expected");
    // Expected values belong to the fixed moment set in dayText(), 15 June 2026 at 18:00, so the
    // test gives the same result on any date.
    QTest::newRow("today") << at(2026, 6, 15, 8) << QStringLiteral("今天");
    // 23:00 on the 14th is only 19 hours before that moment, which shows that "yesterday" is a
    // matter of the calendar and not of 24 hours.
    QTest::newRow("yesterday") << at(2026, 6, 14, 23) << QStringLiteral("昨天");
    QTest::newRow("this year") << at(2026, 1, 3, 12) << QStringLiteral("1月3日");
    // The year appears as soon as it differs from the current one, even though this date is less
    // than six months back.
    QTest::newRow("last year") << at(2025, 12, 31, 12) << QStringLiteral("2025年12月31日");
}

void TestModels::dayText()
{
    QFETCH(qint64, time);
    QFETCH(QString, expected);
    const QDateTime now(QDate(2026, 6, 15), QTime(18, 0));
    QCOMPARE(MessageRules::dayText(time, now), expected);
}

void TestModels::incomingBody_data()
{
    // For the shapes Receipt and Invalid the columns after the shape are fillers: incomingBody()
    // stops before it compares them. The enums are stored as int so that they need no meta type of
    // their own.
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("group");
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<qint64>("sendTime");

    // The send time comes as a string of digits and has to end up as a number; the row for the
    // conversation list covers the plain number as well.
    QTest::newRow("text")
        << QString::fromUtf8(
               R"({"type":"text","data":"你好\n世界","send_time":"1700000000","name":"李四","uuid":"u1"})")
        << false << int(IncomingBody::Message) << int(ChatRow::Text) << QStringLiteral("你好\n世界")
        << QStringLiteral("u1") << qint64(1700000000);
    QTest::newRow("nudge")
        << QString::fromUtf8(
               R"({"type":"shaking","data":"抖一抖","send_time":"5","name":"李四","uuid":"u2"})")
        << false << int(IncomingBody::Message) << int(ChatRow::Nudge) << QStringLiteral("抖一抖")
        << QStringLiteral("u2") << qint64(5);
    QTest::newRow("notice")
        << QString::fromUtf8(
               R"({"type":"groupgeneral","data":"张三邀请李四加入了本群","send_time":"7","uuid":"u3","name":"张三","groupname":"研发"})")
        << true << int(IncomingBody::Message) << int(ChatRow::Notice)
        << QStringLiteral("张三邀请李四加入了本群") << QStringLiteral("u3") << qint64(7);
    // A file's data is an object, and the row's text becomes its file_name, so the list and the
    // search have something readable to work with.
    QTest::newRow("file by its name")
        << QString::fromUtf8(
               R"({"type":"file","data":{"file_name":"报告.pdf","file_url":"http://x/y"},"send_time":"9","name":"李四","uuid":"u4"})")
        << false << int(IncomingBody::Message) << int(ChatRow::File) << QStringLiteral("报告.pdf")
        << QStringLiteral("u4") << qint64(9);
    // Without a send_time the caller's clock is used. The test passes 1234 as now, so that number
    // in the table means "time of arrival".
    QTest::newRow("no send time: now")
        << QString::fromUtf8(R"({"type":"text","data":"hi","name":"李四","uuid":"u5"})") << false
        << int(IncomingBody::Message) << int(ChatRow::Text) << QStringLiteral("hi")
        << QStringLiteral("u5") << qint64(1234);
    // A receipt is no JSON at all: a fixed word, a slash and the uuid of the message it confirms.
    // It has to be recognised before the fallback that shows unparsable bodies as text.
    QTest::newRow("receipt") << QStringLiteral("callbackmsg/u-1") << false
                             << int(IncomingBody::Receipt) << int(ChatRow::Text) << QString()
                             << QString() << qint64(0);
    // The inner quotes are not escaped, so parsing fails. A person may still have written it, so
    // one-to-one the raw body is shown; the uuid cannot be read and stays empty, and the time
    // falls back to now.
    QTest::newRow("not JSON, one-to-one: shown as it came")
        << QString::fromUtf8(R"({"type":"text","data":"say "hi"","uuid":"u6"})") << false
        << int(IncomingBody::Message) << int(ChatRow::Text)
        << QString::fromUtf8(R"({"type":"text","data":"say "hi"","uuid":"u6"})") << QString()
        << qint64(1234);
    // In a room the same failure gives Invalid, because servers put their own plain texts there,
    // which no member wrote. The group flag alone makes the difference to the case above.
    QTest::newRow("not JSON, in a room: the room's own")
        << QStringLiteral("1001pq1@x invited you to the room") << true << int(IncomingBody::Invalid)
        << int(ChatRow::Text) << QString() << QString() << qint64(0);
    // The envelope is readable, so uuid and time handling still apply, but text has to be a
    // string. The row is kept as Unreadable, which lets the user see that something came.
    QTest::newRow("text whose data is an object")
        << QStringLiteral(R"({"type":"text","data":{"x":"y"},"uuid":"u7"})") << false
        << int(IncomingBody::Message) << int(ChatRow::Unreadable) << QString()
        << QStringLiteral("u7") << qint64(1234);
    QTest::newRow("empty") << QString() << false << int(IncomingBody::Invalid) << int(ChatRow::Text)
                           << QString() << QString() << qint64(0);
}

void TestModels::incomingBody()
{
    QFETCH(QString, body);
    QFETCH(bool, group);
    QFETCH(int, shape);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, uuid);
    QFETCH(qint64, sendTime);
    const IncomingBody read = IncomingBody::read(body, 1234, group);
    QCOMPARE(int(read.shape), shape);
    // The receipt's uuid is checked here and not through a column, as a single row of the table
    // has this shape.
    if (read.shape == IncomingBody::Receipt)
        QCOMPARE(read.receiptUuid, QStringLiteral("u-1"));
    if (read.shape != IncomingBody::Message)
        return;
    QCOMPARE(int(read.row.kind), kind);
    QCOMPARE(read.row.text, text);
    QCOMPARE(read.row.uuid, uuid);
    QCOMPARE(read.row.sendTime, sendTime);
}

void TestModels::groupSignalOrder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("nick");
    // The text holds a slash on purpose: the slash separates the parts of the routing string, so
    // its mere presence must not decide which argument is the routing.
    const QString body = QString::fromUtf8(R"({"type":"text","data":"a/b","uuid":"u"})");
    // The parts are separated by slashes. The first is the room and the second the sender's nick;
    // those two are what GroupRouting::read() is checked for.
    const QString routing = QStringLiteral("1700@conference.x/1001pq2/1001pq1@x/res/id7");
    QTest::newRow("body first") << body << routing << QStringLiteral("1700@conference.x")
                                << QStringLiteral("1001pq2");
    QTest::newRow("routing first")
        << routing << body << QStringLiteral("1700@conference.x") << QStringLiteral("1001pq2");
    // An empty body is still a body. The routing has to be found by its own form, not by
    // elimination based on a readable JSON partner.
    QTest::newRow("empty body, routing second")
        << QString() << routing << QStringLiteral("1700@conference.x") << QStringLiteral("1001pq2");
}

void TestModels::groupSignalOrder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, room);
    QFETCH(QString, nick);
    QString body;
    QString routing;
    QVERIFY(splitGroupSignal(first, second, &body, &routing));
    const GroupRouting read = GroupRouting::read(routing);
    QCOMPARE(read.roomJid, room);
    QCOMPARE(read.senderNick, nick);
    // Guards against the two strings being swapped: the room address occurs in the routing only,
    // so finding it in the body would mean the wrong one was picked.
    QVERIFY(!body.contains(QStringLiteral("conference")));
}

// One message as each of the three sources gives it: the live XMPP body (its "data"), the
// history entry the OA server stored for it (type and content as the sending client uploaded
// them: for files, pictures and voice the upload answer as the server wrote it) and the
// server's conversation list (the same type and content). All three make the same row.
void TestModels::bodyToRow_data()
{
    // The first three columns are inputs, the same message as a live body and as a stored type and
    // content. The others are the one result that both ways have to reach.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("storedType");
    QTest::addColumn<QString>("storedContent");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fileUrl");
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<QString>("preview");

    const QString fileAnswer = QString::fromUtf8(
        R"({"status": "ok", "file_id": "t1", "file_name": "季度报告Q4.pdf", "file_size": 3145745, "file_sha256": "ab", "file_url": "http://127.0.0.1:8080/download/t1/%E5%AD%A3%E5%BA%A6%E6%8A%A5%E5%91%8AQ4.pdf"})");
    const QString pictureAnswer = QString::fromUtf8(
        R"({"status": "ok", "file_id": "t2", "file_name": "图表.png", "file_size": 2048, "file_url": "http://127.0.0.1:8080/download/t2/x.png", "file_width": 320, "file_height": 200})");
    const QString voiceAnswer = QString::fromUtf8(
        R"({"status": "ok", "file_id": "t3", "file_name": "1700000000.wav", "file_size": 88244, "file_url": "http://127.0.0.1:8080/download/t3/1700000000.wav", "voice_time": 3})");
    // A peer could name a path on the reader's own machine. Rows with such an address have to
    // become Unreadable, with neither text nor payload, so no delegate gets to see the path.
    const QString kLocalFile =
        QStringLiteral("{\"file_name\":\"passwd\",\"file_url\":\"file:///etc/passwd\"}");
    // %2 is placed in the body without quotes, so callers pass finished JSON: a quoted string for
    // text, an object for a file. arg() with two values fills both in one pass, so percent escapes
    // inside an address are not taken for place markers.
    const auto live = [](const QString &type, const QString &data) {
        return QStringLiteral(R"({"type":"%1","data":%2,"send_time":"9","name":"李四","uuid":"u"})")
            .arg(type, data);
    };
    // Live data is a JSON string, quotes included, while the stored content is the bare text. Both
    // have to give the same row, and a text's preview is the text itself with no mark in front.
    QTest::newRow("text") << live("text", QStringLiteral("\"你好\"")) << "text"
                          << QString::fromUtf8("你好") << int(ChatRow::Text)
                          << QString::fromUtf8("你好") << QString() << qint64(-1)
                          << QString::fromUtf8("你好");
    QTest::newRow("file") << live("file", fileAnswer) << "file" << fileAnswer << int(ChatRow::File)
                          << QString::fromUtf8("季度报告Q4.pdf")
                          << QString::fromUtf8("http://127.0.0.1:8080/download/t1/"
                                               "%E5%AD%A3%E5%BA%A6%E6%8A%A5%E5%91%8AQ4.pdf")
                          << qint64(3145745) << QString::fromUtf8("[文件] 季度报告Q4.pdf");
    // The preview is the mark alone. A file's preview also carries the name, since a picture's
    // name says little to the reader.
    QTest::newRow("picture") << live("img", pictureAnswer) << "img" << pictureAnswer
                             << int(ChatRow::Image) << QString::fromUtf8("图表.png")
                             << QStringLiteral("http://127.0.0.1:8080/download/t2/x.png")
                             << qint64(2048) << QString::fromUtf8("[图片]");
    QTest::newRow("voice") << live("voice", voiceAnswer) << "voice" << voiceAnswer
                           << int(ChatRow::Voice) << QStringLiteral("1700000000.wav")
                           << QStringLiteral("http://127.0.0.1:8080/download/t3/1700000000.wav")
                           << qint64(88244) << QString::fromUtf8("[语音]");
    QTest::newRow("nudge") << live("shaking", QString::fromUtf8("\"抖一抖\"")) << "shaking"
                           << QString::fromUtf8("抖一抖") << int(ChatRow::Nudge)
                           << QString::fromUtf8("抖一抖") << QString() << qint64(-1)
                           << QString::fromUtf8("[抖一抖]");
    // The type is a number in the live body and the string "5" in the stored one. Neither is a
    // known kind, and both must end the same way instead of failing on the JSON type.
    QTest::newRow("type 5 with an object")
        << QStringLiteral(R"({"type":5,"data":{"a":1},"uuid":"u"})") << "5"
        << QStringLiteral(R"({"a":1})") << int(ChatRow::Unreadable) << QString() << QString()
        << qint64(-1) << QString::fromUtf8("[无法显示的消息]");
    QTest::newRow("unknown kind") << live("location", QStringLiteral("\"39.9,116.4\""))
                                  << "location" << QStringLiteral("39.9,116.4")
                                  << int(ChatRow::Unreadable) << QString() << QString()
                                  << qint64(-1) << QString::fromUtf8("[无法显示的消息]");
    // A known kind does not suffice: a picture needs an object with an address. Stored as text,
    // "5" is valid JSON too, so the check has to look at what was parsed and not only at whether
    // parsing worked.
    QTest::newRow("picture whose data is a number")
        << live("img", QStringLiteral("5")) << "img" << QStringLiteral("5")
        << int(ChatRow::Unreadable) << QString() << QString() << qint64(-1)
        << QString::fromUtf8("[无法显示的消息]");
    QTest::newRow("file that is not on the web")
        << live("file", kLocalFile) << "file" << kLocalFile << int(ChatRow::Unreadable) << QString()
        << QString() << qint64(-1) << QString::fromUtf8("[无法显示的消息]");
    // A text of blanks alone counts as empty. Shown as it is, it would leave a bubble with nothing
    // in it.
    QTest::newRow("empty text") << live("text", QStringLiteral("\"  \"")) << "text"
                                << QStringLiteral("  ") << int(ChatRow::Unreadable) << QString()
                                << QString() << qint64(-1) << QString::fromUtf8("[无法显示的消息]");
}

void TestModels::bodyToRow()
{
    QFETCH(QString, body);
    QFETCH(QString, storedType);
    QFETCH(QString, storedContent);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, fileUrl);
    QFETCH(qint64, fileSize);
    QFETCH(QString, preview);

    const IncomingBody incoming = IncomingBody::read(body, 1234);
    QCOMPARE(int(incoming.shape), int(IncomingBody::Message));
    ChatRow stored;
    // The stored content is handed over as a string even where it holds JSON, so fill() has to
    // parse it for files, pictures and voice, while a text that looks like JSON stays a text.
    BodyContent::fill(&stored, QJsonValue(storedType), QJsonValue(storedContent));
    const ChatRow &live = incoming.row;
    QCOMPARE(int(live.kind), kind);
    QCOMPARE(int(stored.kind), kind);
    // Live and stored are compared with each other before the expected value, payload included.
    // This is what lets a message seen live and later reloaded from history look the same.
    QCOMPARE(stored.text, live.text);
    QCOMPARE(stored.payload, live.payload);
    QCOMPARE(stored.text, text);
    QCOMPARE(MessageRules::previewText(live), preview);
    QCOMPARE(MessageRules::previewText(stored), preview);
    // What the delegates read from the payload: name, size and where to fetch it.
    const QJsonObject data = QJsonDocument::fromJson(stored.payload.toUtf8()).object();
    // An empty payload parses to an empty object, so the missing address reads as an empty string
    // and the missing size as -1. Rows without a file meet their table values through these
    // defaults.
    QCOMPARE(data.value(QStringLiteral("file_url")).toString(), fileUrl);
    QCOMPARE(qint64(data.value(QStringLiteral("file_size")).toDouble(-1)), fileSize);
    if (kind == ChatRow::Unreadable || kind == ChatRow::Text)
        QVERIFY(stored.payload.isEmpty());
}

void TestModels::longTextIsCutAndKeptWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("shown");
    // Limits are taken from BodyContent and not repeated as numbers, so the test follows when they
    // change. The first row is exactly as long as the limit and still has to stay whole.
    const int limit = BodyContent::kShownChars;
    QTest::newRow("short: whole") << QString(limit, QLatin1Char('a')) << limit;
    QTest::newRow("long line: cut at the limit") << QString(limit * 3, QLatin1Char('b')) << limit;
    // The counter is padded to three digits, so each line has the same nine characters with its
    // break. The expected length is nine times kShownLines minus one, as the break after the last
    // shown line is left out. This needs the lines to stay below the character limit, or that cut
    // would come first.
    QString lines;
    for (int i = 0; i < BodyContent::kShownLines * 2; ++i)
        lines += QStringLiteral("line %1\n").arg(i, 3, 10, QLatin1Char('0'));
    QTest::newRow("many lines: cut before the line past the limit")
        << lines << int(QStringLiteral("line 000\n").size() * BodyContent::kShownLines - 1);
    // U+1F600 is two UTF-16 units: the cut does not split it.
    QTest::newRow("emoji at the limit")
        << QString(limit - 1, QLatin1Char('c')) + QString::fromUtf8("😀😀") << limit - 1;
}

void TestModels::longTextIsCutAndKeptWhole()
{
    QFETCH(QString, text);
    QFETCH(int, shown);
    ChatRow row;
    row.uuid = QStringLiteral("long");
    BodyContent::fill(&row, QJsonValue(QStringLiteral("text")), QJsonValue(text));
    // Lengths are in UTF-16 units, as QString counts. Together with the prefix check below it
    // shows that the cut adds nothing of its own, such as an ellipsis.
    QCOMPARE(row.text.size(), shown);
    QVERIFY(text.startsWith(row.text));
    // fullText is filled only when something was cut, which saves keeping short messages twice.
    // wholeText() hides the difference and has to return the whole text in both cases, so readers
    // should go through it and not use the field.
    QCOMPARE(row.fullText.isEmpty(), shown == text.size());
    QCOMPARE(BodyContent::wholeText(row), text);
    MessageModel model;
    model.addNewest(row);
    QCOMPARE(model.index(0).data(MessageModel::TextRole).toString(), row.text);
    QCOMPARE(model.index(0).data(MessageModel::TextCutRole).toBool(), shown < text.size());
    // The viewer's pieces are the whole text, none longer than a row shows.
    const QStringList parts = model.wholeTextParts(QStringLiteral("long"));
    // The pieces are joined without a separator, so they have to keep each line break themselves:
    // one dropped at a seam would show up here.
    QCOMPARE(parts.join(QString()), text);
    for (const QString &part : parts)
        QVERIFY(part.size() <= BodyContent::kShownChars);
}

void TestModels::senderName_data()
{
    QTest::addColumn<QString>("contactName");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("claimed");
    QTest::addColumn<QString>("shown");
    // The contact list wins. Otherwise a sender could appear under any name by writing it into the
    // message body.
    QTest::newRow("known: the list's name, whatever the body says")
        << QString::fromUtf8("李四") << "1001pq2" << QString::fromUtf8("系统管理员")
        << QString::fromUtf8("李四");
    QTest::newRow("known, no name in the body")
        << QString::fromUtf8("李四") << "1001pq2" << QString() << QString::fromUtf8("李四");
    // Nobody vouches for this sender, so the address comes first and the name from the body is
    // marked as a claim in brackets.
    QTest::newRow("unknown: the address, the claim beside it")
        << QString() << "1001pq99" << QString::fromUtf8("系统管理员")
        << QString::fromUtf8("1001pq99（自称“系统管理员”）");
    QTest::newRow("unknown, no claim") << QString() << "1001pq99" << QString() << "1001pq99";
    QTest::newRow("unknown, claims its own address") << QString() << "1001pq99"
                                                     << "1001pq99"
                                                     << "1001pq99";
    // The line break becomes a blank, so three characters and a blank come first. 27 x and the
    // ellipsis follow, 32 characters in all. The cap and the single line keep a claim from pushing
    // the address out of sight or imitating a second row.
    QTest::newRow("unknown, a long claim on many lines is one short line")
        << QString() << "1001pq99" << QString::fromUtf8("管理员\n") + QString(60, QLatin1Char('x'))
        << QString::fromUtf8("1001pq99（自称“管理员 ") + QString(27, QLatin1Char('x')) +
               QString::fromUtf8("…”）");
    QTest::newRow("unknown, a claim of blanks") << QString() << "1001pq99"
                                                << "  \n "
                                                << "1001pq99";
    // The claim has to be filled in last or in one pass. Were it inserted first and followed by
    // another arg(), its own "%1" would be replaced.
    QTest::newRow("a claim holding placeholders stays as written")
        << QString() << "1001pq99"
        << "%1 %2" << QString::fromUtf8("1001pq99（自称“%1 %2”）");
}

void TestModels::senderName()
{
    QFETCH(QString, contactName);
    QFETCH(QString, address);
    QFETCH(QString, claimed);
    QFETCH(QString, shown);
    QCOMPARE(SenderName::display(contactName, address, claimed), shown);
}

void TestModels::renameSendersChangesOnlyNames()
{
    MessageModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.addNewest(row(QStringLiteral("a"), 1));
    model.addNewest(row(QStringLiteral("b"), 2, QStringLiteral("1001pq1"), true));
    model.addNewest(row(QStringLiteral("c"), 3, QStringLiteral("1001pq3")));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The caller decides the name from the whole row. For a sender it does not know it returns the
    // id, which for "c" equals the present name, so that row stays unchanged.
    const auto names = [](const ChatRow &r) {
        return r.senderId == QLatin1String("1001pq2") ? QString::fromUtf8("李四") : r.senderId;
    };
    model.renameSenders(names);
    // Newest first, "a" is row 2 and the only one whose name changes. One signal with one role
    // lets a view update a label without redoing the whole row.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>{MessageModel::SenderNameRole});
    QCOMPARE(model.at(2).senderName, QString::fromUtf8("李四"));
    QCOMPARE(model.at(1).senderName, QStringLiteral("1001pq1")); // our own: left as it is
    // A second run with the same answers finds nothing to change. Renaming can therefore be
    // repeated whenever the contacts are loaded without redrawing an open chat.
    model.renameSenders(names);
    QCOMPARE(changed.count(), 1);
}

void TestModels::conversationMovesToTop()
{
    ConversationModel model;
    model.mergeServerList({entry("p1", 300), entry("p2", 200), entry("p3", 100)});
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // The title is empty because a message may arrive without one. It means "leave the title as it
    // is"; the check of TitleRole below would otherwise find an empty string.
    model.noteMessage(QStringLiteral("p3"), QString(), false, QStringLiteral("新消息"), 400, true);
    QCOMPARE(keys(&model, ConversationModel::KeyRole), QStringList({"p3", "p1", "p2"}));
    // A move and not a removal plus an insertion: the view can slide the same delegate to the top
    // and keep its state.
    QCOMPARE(moved.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(model.index(0).data(ConversationModel::PreviewRole).toString(),
             QStringLiteral("新消息"));
    QCOMPARE(model.index(0).data(ConversationModel::TitleRole).toString(), QStringLiteral("p3"));
    // The row is at the top already, so its content changes but no move may be announced. Qt does
    // not allow moving a row onto its own place.
    model.noteMessage(QStringLiteral("p3"), QString(), false, QStringLiteral("again"), 500, true);
    QCOMPARE(moved.count(), 1);
}

void TestModels::serverListMergesByTime()
{
    ConversationModel model;
    model.noteMessage(QStringLiteral("live"), QStringLiteral("Live"), false, QStringLiteral("x"),
                      250, false);
    model.mergeServerList({entry("p1", 300), entry("p2", 100), entry("live", 50)});
    // The live message at 250 outranks the server's 50 for the same key, so "live" sits between
    // 300 and 100. Had the server's time won, it would have ended up last.
    QCOMPARE(keys(&model, ConversationModel::KeyRole), QStringList({"p1", "live", "p2"}));
    // What the server knows is older than the live message: the live preview stays.
    QCOMPARE(model.index(1).data(ConversationModel::PreviewRole).toString(), QStringLiteral("x"));
    // A list that names p2 alone updates p2 and leaves the rest in place. A merge is not a
    // replacement, so a conversation missing from the server's answer does not vanish.
    model.mergeServerList({entry("p2", 900)});
    QCOMPARE(keys(&model, ConversationModel::KeyRole), QStringList({"p2", "p1", "live"}));
}

void TestModels::unreadCountsAndReads()
{
    ConversationModel model;
    QSignalSpy total(&model, &ConversationModel::totalUnreadChanged);
    model.noteMessage(QStringLiteral("a"), QStringLiteral("A"), false, QStringLiteral("1"), 1,
                      true);
    // The last argument decides whether a message counts as unread. "a" gets two, "b" passes false
    // and gets none, so the total is 2, found in row 1 because "b" is newer.
    model.noteMessage(QStringLiteral("a"), QString(), false, QStringLiteral("2"), 2, true);
    model.noteMessage(QStringLiteral("b"), QStringLiteral("B"), false, QStringLiteral("3"), 3,
                      false);
    QCOMPARE(model.totalUnread(), 2);
    QCOMPARE(model.index(1).data(ConversationModel::UnreadRole).toInt(), 2);
    model.markRead(QStringLiteral("a"));
    QCOMPARE(model.totalUnread(), 0);
    // No event loop turn runs in this test, so these signals were sent by the calls themselves.
    // Only a lower bound is checked, which leaves room for an additional signal.
    QVERIFY(total.count() >= 3);
}

void TestModels::burstIsOneChangePerTurn()
{
    ConversationModel model;
    model.noteMessage(QStringLiteral("b"), QStringLiteral("B"), false, QStringLiteral("0"), 1,
                      false);
    model.noteMessage(QStringLiteral("a"), QStringLiteral("A"), false, QStringLiteral("0"), 2,
                      false);
    // Changes may be held back until the next turn of the event loop. Letting it run here empties
    // what the two first messages left behind, so the spies below start from nothing.
    QCoreApplication::processEvents();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy total(&model, &ConversationModel::totalUnreadChanged);
    // The times run from 3 to 202 and "a" stands at 2. The first message therefore lifts "b" to
    // the top and the other 199 find it there.
    for (int i = 1; i <= 200; ++i)
        model.noteMessage(QStringLiteral("b"), QString(), false, QString::number(i), 2 + i, true);
    // Moved to the top at once; its row changes once, with the last message's preview.
    QCOMPARE(moved.count(), 1);
    // QTRY_COMPARE runs the event loop until the held-back change is sent. The further turn after
    // it proves that there was one signal and not merely a first of several.
    QTRY_COMPARE(changed.count(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 0);
    // The sidebar's and tray's number is collected in the same way: one signal for the whole
    // burst, with the final total of 200 to be read afterwards.
    QCOMPARE(total.count(), 1);
    QCOMPARE(model.index(0).data(ConversationModel::PreviewRole).toString(), QStringLiteral("200"));
    QCOMPARE(model.totalUnread(), 200);
}

void TestModels::readServerList()
{
    QVector<ConversationModel::Entry> entries;
    const QString answer = QString::fromUtf8(
        R"({"flag": true, "list": [{"peerUserId": "2", "peerName": "李四", "node": "1001pq2", "lastType": "text", "lastContent": "e4bda0e5a5bd", "lastSendTime": "1700000000"},
                                    {"peerUserId": "3", "peerName": "王五", "lastType": "shaking", "lastContent": "", "lastSendTime": 1600000000}]})");
    // The two entries differ on purpose. The first has a node and a time written as a string; the
    // second has no node and a numeric time, so its key is put together from the organisation
    // 1001, "pq" and the user id 3.
    QVERIFY(ConversationController::readServerList(answer, QStringLiteral("1001"), &entries));
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).key, QStringLiteral("1001pq2"));
    QCOMPARE(entries.at(0).preview, QStringLiteral("你好"));
    QCOMPARE(entries.at(0).lastTime, qint64(1700000000));
    QCOMPARE(entries.at(1).key, QStringLiteral("1001pq3"));
    // Empty content is fine for a nudge: the type alone gives the mark.
    QCOMPARE(entries.at(1).preview, QStringLiteral("[抖一抖]"));
    // A file's content is the upload answer: the preview names the file.
    const QByteArray file =
        QString::fromUtf8(
            R"({"status": "ok", "file_id": "t", "file_name": "季度报告.pdf", "file_size": 12, "file_url": "http://h/download/t/x.pdf"})")
            .toUtf8()
            .toHex();
    QVERIFY(ConversationController::readServerList(
        QStringLiteral(
            R"({"flag": true, "list": [{"node": "1001pq2", "lastType": "file", "lastContent": "%1", "lastSendTime": 1},
                                                  {"node": "1001pq3", "lastType": "img", "lastContent": "%1", "lastSendTime": 1}]})")
            .arg(QString::fromLatin1(file)),
        QStringLiteral("1001"), &entries));
    // These entries replaced the two from the first call, as the output list is reused. Both hold
    // the same content, hex of the answer's UTF-8 bytes, and only the type decides whether the
    // file's name is shown.
    QCOMPARE(entries.at(0).preview, QString::fromUtf8("[文件] 季度报告.pdf"));
    QCOMPARE(entries.at(1).preview, QString::fromUtf8("[图片]"));
    QVERIFY(!ConversationController::readServerList(
        QString::fromUtf8(R"({"flag": false, "msg": "session required"})"), QStringLiteral("1001"),
        &entries));
}

void TestModels::orgUsersGroupedByDepartment()
{
    // The second argument is the id of the signed-in user, whose own entry is left out, so four
    // users give three contacts.
    QVector<ContactModel::Contact> list;
    QVERIFY(ContactModel::readOrgUsers(kOrgUsers, QStringLiteral("1"), &list));
    QStringList seen;
    for (const ContactModel::Contact &contact : list)
        seen << contact.dept + QLatin1Char('/') + contact.name;
    // Sorted by department then name (pinyin order), without the signed-in user; a user
    // without a name shows the login name and gets the node from the organisation.
    QCOMPARE(seen, QStringList({"行政部/王五", "研发部/李四", "研发部/zhaoliu"}));
    // No node came with this user. It is composed of the organisation id, "pq" and the user id,
    // here 1001, pq and 4, in the same form the conversation keys have, so presence and chats can
    // find the contact.
    QCOMPARE(list.at(2).node, QStringLiteral("1001pq4"));
}

// A colleague's row follows their presence with one dataChanged of its own; when the
// connection ends nobody is known online, and the loss is told until it is back.
void TestModels::contactPresence()
{
    QVector<ContactModel::Contact> list;
    QVERIFY(ContactModel::readOrgUsers(kOrgUsers, QStringLiteral("1"), &list));
    // Declared before the model and so destroyed after it: the model keeps a pointer to the book
    // for as long as it lives.
    PresenceBook book;
    ContactModel model;
    model.setContacts(list);
    model.setPresence(&book);
    // Collects names through OnlineRole, so the test sees what a view would see and not what the
    // book has stored.
    const auto onlineOf = [&model]() {
        QStringList online;
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.index(row).data(ContactModel::OnlineRole).toBool())
                online << model.index(row).data(ContactModel::NameRole).toString();
        return online;
    };
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy lost(&book, &PresenceBook::connectionLostChanged);
    QVERIFY(!book.connectionLost());
    book.setConnected(true);
    book.setOnline(QStringLiteral("1001pq2"), true);
    QCOMPARE(onlineOf(), QStringList{QStringLiteral("李四")});
    // Connecting alone changed no row, as nobody was known online yet. The single signal belongs
    // to row 1, where this node stands in the sorted list.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().at(0).toModelIndex().row(), 1);
    QCOMPARE(changes.first().at(2).value<QVector<int>>(), QVector<int>{ContactModel::OnlineRole});
    // The same news again is not a change. Servers repeat presence, and each repetition would
    // otherwise redraw the row.
    book.setOnline(QStringLiteral("1001pq2"), true);
    QCOMPARE(changes.count(), 1);

    book.setConnected(false);
    // The loss is reported only because a connection existed before; at the start of the test,
    // never connected, the flag was false.
    QVERIFY(book.connectionLost());
    QCOMPARE(lost.count(), 1);
    // With the connection gone, what was known about others is out of date, so nobody may stay
    // marked as online.
    QCOMPARE(onlineOf(), QStringList());
    book.setConnected(true);
    QVERIFY(!book.connectionLost());
    QCOMPARE(lost.count(), 2);

    // Signed out: the next sign-in is not lost before it was ever connected.
    book.setConnected(false);
    // reset() takes back the loss that the line before caused. Without it, the next user would be
    // greeted with a notice about the previous session's connection.
    book.reset();
    QVERIFY(!book.connectionLost());
}

// What an attachment row shows comes from roles: a received picture or voice message is
// fetched once, the first time its row asks for its transfer (however often delegates are
// made again while scrolling); a file waits for the user; the transfer's steps reach the row.
void TestModels::attachmentRoles()
{
    QTemporaryDir dir;
    // A real file, so the path is one that could be opened. If the model trusted a local_path sent
    // by a peer, the test would see it and not be misled by a missing file.
    const QString ours = dir.filePath(QStringLiteral("ours.pdf"));
    QFile file(ours);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("pdf");
    file.close();
    const QString url = QStringLiteral("http://127.0.0.1:9/download/a/p.png");
    FakeAttachments source;
    MessageModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setAttachmentSource(&source);
    // A peer's data naming a path on this computer is not believed.
    model.addNewest(attachmentRow(
        "pic", ChatRow::Image, false,
        QStringLiteral(R"({"file_url": "%1", "file_name": "p.png", "file_size": 2048, )"
                       R"("local_path": "%2"})")
            .arg(url, ours)));
    model.addNewest(attachmentRow("doc", ChatRow::File, false,
                                  R"({"file_url": "http://127.0.0.1:9/d", "file_name": "d.txt"})"));
    // In our own row the same key is believed, because this computer wrote it when the file was
    // sent. Direction is all that separates it from the picture above.
    model.addNewest(attachmentRow(
        "mine", ChatRow::File, true,
        QStringLiteral(R"({"file_name": "ours.pdf", "local_path": "%1"})").arg(ours)));
    // A voice message would be fetched by itself, but there is no address to fetch from. It has to
    // be passed over without a call to the source.
    model.addNewest(attachmentRow("nourl", ChatRow::Voice, false, R"({"voice_time": 3})"));
    model.addNewest(row("text", 1700000100));

    // Looks rows up by uuid, since each new message shifts the row numbers. An unknown uuid gives
    // an invalid QVariant.
    const auto roleOf = [&model](const QString &uuid, int role) {
        for (int i = 0; i < model.rowCount(); ++i)
            if (model.index(i).data(MessageModel::UuidRole).toString() == uuid)
                return model.index(i).data(role);
        return QVariant();
    };
    const QVariantMap pic = roleOf("pic", MessageModel::AttachmentRole).toMap();
    QCOMPARE(pic.value("name").toString(), QStringLiteral("p.png"));
    // 2048 bytes divided by 1024 give 2.00 KB; the model does the formatting, so delegates only
    // show the text.
    QCOMPARE(pic.value("sizeText").toString(), QStringLiteral("2.00 KB"));
    QVERIFY(!pic.contains("localPath"));
    QCOMPARE(roleOf("pic", MessageModel::LocalPathRole).toString(), QString());
    QCOMPARE(roleOf("mine", MessageModel::LocalPathRole).toString(), ours);
    QVERIFY(roleOf("text", MessageModel::AttachmentRole).toMap().isEmpty());

    // Three rounds over each row stand for delegates that are destroyed and made again while
    // scrolling.
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < model.rowCount(); ++i)
            model.index(i).data(MessageModel::TransferRole);
    // Asking for a role may only note the wish to fetch. Starting the transfer right there would
    // change the row while the view is still reading it.
    QVERIFY(source.fetched.isEmpty()); // not from inside data()
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // Of the five rows only the picture is fetched: "doc" waits for a click, "mine" is on this
    // computer, "nourl" has no address and "text" has no attachment. The short wait after it would
    // catch a second fetch that comes late.
    QTRY_COMPARE(source.fetched, QStringList{QStringLiteral("pic ") + url});
    QTest::qWait(20);
    QCOMPARE(source.fetched.size(), 1);

    TransferItem *item = source.items.value("pic");
    QCOMPARE(roleOf("pic", MessageModel::TransferRole).value<TransferItem *>(), item);
    const QString landed = dir.filePath(QStringLiteral("p.png"));
    QVERIFY(QFile::copy(ours, landed));
    // The test plays the transfer controller: path first, then the state, so that whoever reacts
    // to Done finds the file path already in place.
    item->setFilePath(landed);
    item->setState(TransferItem::Done);
    // Cleared so that just the signal of transferChanged() is counted. The model learns of a
    // transfer's progress through that call, and it has to name LocalPathRole too, because a
    // finished transfer gives the row its local file.
    changes.clear();
    model.transferChanged("pic");
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().at(2).value<QVector<int>>(),
             QVector<int>({MessageModel::LocalPathRole, MessageModel::TransferRole}));
    QCOMPARE(roleOf("pic", MessageModel::LocalPathRole).toString(), landed);

    // Opening: a file on this computer opens from there; a received one not fetched yet is
    // fetched and then opened; its folder only fetched.
    model.openAttachment("mine", true);
    model.openAttachment("pic", false);
    // "mine" opens from the path in its own payload and "pic" from the path of its finished
    // transfer. Neither causes a new fetch.
    QCOMPARE(source.opened, QStringList({"mine " + ours + " folder", "pic " + landed}));
    // This row has no transfer and no local file, so the request becomes a fetch that carries the
    // wish to open it afterwards, seen as "open" in the log.
    model.openAttachment("doc", false);
    QCOMPARE(source.fetched.last(), QStringLiteral("doc open http://127.0.0.1:9/d"));
}

void TestModels::orgUsersRefused_data()
{
    QTest::addColumn<QString>("answer");
    // Besides a plain refusal the table holds answers that are no JSON, as a proxy may give them,
    // and one that reports success but lacks the list.
    QTest::newRow("empty") << QString();
    QTest::newRow("refused") << QString::fromUtf8(R"({"flag": false, "msg": "session required"})");
    QTest::newRow("error page") << QStringLiteral("<html>502</html>");
    QTest::newRow("no list") << QString::fromUtf8(R"({"flag": true})");
}

void TestModels::orgUsersRefused()
{
    QFETCH(QString, answer);
    // The list starts with one entry so that the size check can prove it was left alone. A failed
    // reload must not empty the contacts already shown.
    QVector<ContactModel::Contact> list = {ContactModel::Contact()};
    QVERIFY(!ContactModel::readOrgUsers(answer, QString(), &list));
    QCOMPARE(list.size(), 1);
}

void TestModels::searchNarrows_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    // Expected names stand in the order of the contact model: the filter hides rows and does not
    // sort them again.
    QTest::newRow("empty shows all") << QString() << QStringList({"王五", "李四", "zhaoliu"});
    QTest::newRow("by name") << QStringLiteral("李") << QStringList({"李四"});
    QTest::newRow("by login, any case") << QStringLiteral("ZHAO") << QStringList({"zhaoliu"});
    QTest::newRow("by department") << QStringLiteral("研发") << QStringList({"李四", "zhaoliu"});
    // An input method may produce full-width letters. They have to be folded to plain ones before
    // comparing, and then match the login name, not the shown name.
    QTest::newRow("full-width letters") << QStringLiteral("ｌｉｓｉ") << QStringList({"李四"});
    QTest::newRow("spaces trimmed") << QStringLiteral("  王五 ") << QStringList({"王五"});
    // The user with the login zhaoliu is shown by that login, so the Chinese character finds
    // nobody; no conversion between characters and pinyin takes place.
    QTest::newRow("nothing") << QStringLiteral("赵") << QStringList();
}

void TestModels::searchNarrows()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    ContactModel contacts;
    QVector<ContactModel::Contact> list;
    QVERIFY(ContactModel::readOrgUsers(kOrgUsers, QStringLiteral("1"), &list));
    contacts.setContacts(list);
    SearchFilterModel filter(&contacts);
    filter.setQuery(query);
    QCOMPARE(keys(&filter, ContactModel::NameRole), expected);
    // The filter's own count has to agree with its rows, as a view may use it to decide whether to
    // show an empty state.
    QCOMPARE(filter.count(), expected.size());
}

void TestModels::groupStorePath_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("usable");
    QTest::newRow("user node") << QStringLiteral("1001pq1") << true;
    // The node becomes part of a file name, so anything that holds a path separator is refused and
    // gives an empty path. Nothing is shortened or replaced, which could make two users share one
    // file.
    QTest::newRow("climbs out") << QStringLiteral("../../etc/x") << false;
    QTest::newRow("a folder") << QStringLiteral("a/b") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestModels::groupStorePath()
{
    QFETCH(QString, node);
    QFETCH(bool, usable);
    const QString path = GroupModel::storePath(QStringLiteral("/data"), node);
    QCOMPARE(!path.isEmpty(), usable);
    // Even an accepted node is checked for where it leads: the file has to lie directly in the
    // given folder.
    if (usable)
        QCOMPARE(QFileInfo(path).absolutePath(), QStringLiteral("/data"));
}

void TestModels::groupsRoundTrip()
{
    QTemporaryDir dir;
    // The folder "sub" does not exist yet, so save() has to create it. That is the situation on a
    // user's first start.
    const QString path =
        GroupModel::storePath(dir.path() + QStringLiteral("/sub"), QStringLiteral("1001pq1"));
    GroupModel model;
    model.upsert({QStringLiteral("1700@c"),
                  QStringLiteral("研发"),
                  {QStringLiteral("2")},
                  {QStringLiteral("李四")},
                  true});
    QVERIFY(model.save(path));
    // A second model reads the file, so nothing can come from the memory of the first.
    GroupModel loaded;
    QVERIFY(loaded.load(path));
    QCOMPARE(loaded.rowCount(), 1);
    QCOMPARE(loaded.nameOf(QStringLiteral("1700@c")), QStringLiteral("研发"));
    QCOMPARE(loaded.find(QStringLiteral("1700@c"))->memberNames, QStringList({"李四"}));
    QVERIFY(loaded.find(QStringLiteral("1700@c"))->owned);
    // Loading a missing file fails and leaves the groups already loaded, as the row count below
    // shows.
    QVERIFY(!loaded.load(dir.path() + QStringLiteral("/missing.json")));
    QCOMPARE(loaded.rowCount(), 1);
}

void TestModels::groupMembers()
{
    GroupModel model;
    model.upsert({QStringLiteral("r@c"),
                  QStringLiteral("G"),
                  {QStringLiteral("2")},
                  {QStringLiteral("李四")},
                  false});
    // Id 2 is known, so of the two pairs only the second is added. Comparing by id keeps an
    // invitation that is reported twice from doubling a member.
    model.addMembers(QStringLiteral("r@c"), {QStringLiteral("2"), QStringLiteral("3")},
                     {QStringLiteral("李四"), QStringLiteral("王五")});
    QCOMPARE(model.find(QStringLiteral("r@c"))->memberNames, QStringList({"李四", "王五"}));
    // The id and the name at the same position have to go together. Removing from one list alone
    // would give each later member a neighbour's name.
    model.removeMembers(QStringLiteral("r@c"), {QStringLiteral("2")});
    QCOMPARE(model.find(QStringLiteral("r@c"))->memberIds, QStringList({"3"}));
    QCOMPARE(model.find(QStringLiteral("r@c"))->memberNames, QStringList({"王五"}));
}

void TestModels::groupMemberCount_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("owned");
    QTest::addColumn<QString>("ownerId");
    QTest::addColumn<int>("count");
    // Our own id as the only member, with no owner known, means that nobody else has been heard
    // of, not that the group has one member. The count is -1, so the interface can leave the
    // number out.
    QTest::newRow("joined by invitation: only the user known")
        << QStringList{"1"} << false << QString() << -1;
    // With an owner known the list counts as known. The result is the number of ids, 1; the owner
    // is not added to it.
    QTest::newRow("the invitation's notice named the maker")
        << QStringList{"1"} << false << QStringLiteral("2") << 1;
    QTest::newRow("others heard of") << QStringList{"1", "2", "3"} << false << QString() << 3;
    QTest::newRow("made here, alone") << QStringList{"1"} << true << QStringLiteral("1") << 1;
    QTest::newRow("made here") << QStringList{"1", "2"} << true << QStringLiteral("1") << 2;
}

// What a group says of its size: its members where they are known, nothing (-1) otherwise.
void TestModels::groupMemberCount()
{
    QFETCH(QStringList, ids);
    QFETCH(bool, owned);
    QFETCH(QString, ownerId);
    QFETCH(int, count);
    GroupModel model;
    QStringList names;
    for (const QString &id : ids)
        names << QStringLiteral("user ") + id;
    // The sixth field is the owner's id. The shorter lists in the other tests leave it at its
    // default, which means unknown.
    model.upsert({QStringLiteral("r@c"), QStringLiteral("G"), ids, names, owned, ownerId});
    QCOMPARE(model.index(0).data(GroupModel::MemberCountRole).toInt(), count);
    QVERIFY(model.roleNames().value(GroupModel::MemberCountRole) == "memberCount");

    // A notice naming a member makes the count known and says so with the role.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.addMembers(QStringLiteral("r@c"), {QStringLiteral("9")}, {QStringLiteral("赵六")});
    // One more id than before in each row of the table; in the first, the count goes from -1
    // straight to 2. The role has to be in the signal, or a header bound to the count would keep
    // its old text.
    QCOMPARE(model.index(0).data(GroupModel::MemberCountRole).toInt(), int(ids.size()) + 1);
    QVERIFY(changed.last().at(2).value<QVector<int>>().contains(GroupModel::MemberCountRole));
}

void TestModels::queryEscapes_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("hello");
    // Left unescaped, "&" would end the value, "=" could shift the border between key and value,
    // and "#" would start a fragment.
    QTest::newRow("separators") << QStringLiteral("a&b=c#d");
    // A server may read a bare "+" as a blank, and an unescaped "%41" would arrive as "A". Both
    // the plus and the percent sign itself have to be escaped.
    QTest::newRow("plus and percent") << QStringLiteral("1+1=2 100% %41");
    QTest::newRow("chinese, emoji, line break") << QStringLiteral("你好 😀\n第二行");
}

void TestModels::queryEscapes()
{
    QFETCH(QString, value);
    const QString query = oaQuery({{QStringLiteral("content"), value}, {QStringLiteral("x"), "1"}});
    // QUrlQuery takes the string apart independently of oaQuery(). FullyDecoded is needed because
    // the default decoding keeps some escapes, and the second pair shows that the first value did
    // not spill over.
    QUrlQuery parsed(query);
    QCOMPARE(parsed.queryItemValue(QStringLiteral("content"), QUrl::FullyDecoded), value);
    QCOMPARE(parsed.queryItemValue(QStringLiteral("x")), QStringLiteral("1"));
}

void TestModels::trayBadge_data()
{
    QTest::addColumn<int>("unread");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("badge");
    // Without unread messages there is no number in the tip, and the icon comes from the program's
    // resources, as the ":/" prefix shows; no file is written.
    QTest::newRow("none") << 0 << QStringLiteral("Lumora") << false;
    QTest::newRow("one") << 1 << QStringLiteral("Lumora - 1 条未读消息") << true;
    QTest::newRow("many") << 120 << QStringLiteral("Lumora - 120 条未读消息") << true;
}

void TestModels::trayBadge()
{
    QFETCH(int, unread);
    QFETCH(QString, tip);
    QFETCH(bool, badge);
    QCOMPARE(TrayNotifier::toolTipFor(unread), tip);
    const QString icon = TrayNotifier::iconFor(unread);
    if (!badge) {
        QVERIFY(icon.startsWith(QLatin1String(":/")));
        return;
    }
    // A badge is drawn once per count and kept in the cache folder.
    QVERIFY(QFileInfo(icon).isFile());
    QVERIFY(icon.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
    QCOMPARE(QImage(icon).size(), QSize(64, 64));
    // The second call has to give the same path, so repeated updates with one count do not fill
    // the cache folder with copies.
    QCOMPARE(TrayNotifier::iconFor(unread), icon);
}

void TestModels::groupNoticeAsTheReaderReadsIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the one invited") << "张三邀请李四加入了本群"
                                     << "李四"
                                     << "张三邀请你加入了本群";
    // The reader is moved to the front of the list, as Chinese puts "you" before other names; the
    // order of the rest stays.
    QTest::newRow("one of several invited, said first") << "张三邀请李四、王五加入了本群"
                                                        << "王五"
                                                        << "张三邀请你、李四加入了本群";
    // Commas are accepted as separators as well. Since the list is put together again, they come
    // out as the Chinese enumeration mark.
    QTest::newRow("a list with commas") << "张三邀请Li,Wang加入了本群"
                                        << "Wang"
                                        << "张三邀请你、Li加入了本群";
    QTest::newRow("the inviter") << "张三邀请李四加入了本群"
                                 << "张三"
                                 << "你邀请李四加入了本群";
    // If the reader is not named, the text is returned exactly as it came, commas included. Only a
    // notice that concerns the reader is rebuilt.
    QTest::newRow("someone else reads it unchanged") << "张三邀请Li,Wang加入了本群"
                                                     << "王五"
                                                     << "张三邀请Li,Wang加入了本群";
    QTest::newRow("the one removed") << "张三将李四移出了本群"
                                     << "李四"
                                     << "张三将你移出了本群";
    // Names are compared whole. Plain text replacement would find the reader's name inside the
    // longer one and address the wrong person.
    QTest::newRow("a name that only contains the reader's") << "张三邀请李四光加入了本群"
                                                            << "李四"
                                                            << "张三邀请李四光加入了本群";
    // The words are similar, but the sentence does not have the form of a notice, so it has to
    // stay as written even though the reader's name is in it.
    QTest::newRow("not a membership notice") << "李四说：邀请你加入"
                                             << "李四"
                                             << "李四说：邀请你加入";
}

void TestModels::groupNoticeAsTheReaderReadsIt()
{
    QFETCH(QString, text);
    QFETCH(QString, reader);
    QFETCH(QString, shown);
    QCOMPARE(GroupNotice::forReader(text, reader), shown);
}

void TestModels::groupNoticeNamesMembers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QStringList>("names");
    // The list is split at the enumeration mark, and the verb's closing words do not belong to the
    // last name.
    QTest::newRow("invited") << "张三邀请李四、王五加入了本群" << int(GroupNotice::Invited)
                             << "张三" << QStringList{"李四", "王五"};
    QTest::newRow("removed") << "张三将王五移出了本群" << int(GroupNotice::Removed) << "张三"
                             << QStringList{"王五"};
    // Whoever leaves is the actor, so the list of names is empty. Code that updates members has to
    // take the name from actor in this case.
    QTest::newRow("left") << "李四退出了本群" << int(GroupNotice::Left) << "李四" << QStringList();
    QTest::newRow("dismissed") << "张三解散了本群" << int(GroupNotice::Dismissed) << "张三"
                               << QStringList();
    // Anything without the form of a notice gives Other with empty fields, so callers can pass in
    // any text and look at the kind.
    QTest::newRow("plain text") << "大家好" << int(GroupNotice::Other) << "" << QStringList();
}

void TestModels::groupNoticeNamesMembers()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, actor);
    QFETCH(QStringList, names);
    const GroupNotice notice = GroupNotice::read(text);
    QCOMPARE(int(notice.kind), kind);
    QCOMPARE(notice.actor, actor);
    QCOMPARE(notice.names, names);
}

// A preview is kept with its untranslated mark and shown in the language of the moment: the
// conversation list and the day separators change with a language switch, without a new
// message.
void TestModels::shownTextsFollowTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("day");
    // Here the language does not actually change, and the test still expects one dataChanged per
    // model: loading a language announces itself even when it is the same one.
    QTest::newRow("picture, Chinese") << "zh" << int(ChatRow::Image) << "图表.png"
                                      << "[图片]"
                                      << "今天";
    QTest::newRow("picture, English") << "en" << int(ChatRow::Image) << "图表.png"
                                      << "[Picture]"
                                      << "Today";
    QTest::newRow("file, English") << "en" << int(ChatRow::File) << "季度报告.pdf"
                                   << "[File] 季度报告.pdf"
                                   << "Today";
    QTest::newRow("voice, English") << "en" << int(ChatRow::Voice) << "1.wav"
                                    << "[Voice]"
                                    << "Today";
    QTest::newRow("nudge, English") << "en" << int(ChatRow::Nudge) << "抖一抖"
                                    << "[Nudge]"
                                    << "Today";
    QTest::newRow("unreadable, English") << "en" << int(ChatRow::Unreadable) << ""
                                         << "[Message that cannot be shown]"
                                         << "Today";
    // A user may type something that looks like a mark. It is translated only where it is the mark
    // of a kind, so this text has to come through unchanged.
    QTest::newRow("text like a mark, English") << "en" << int(ChatRow::Text) << "[图片] 在邮件里"
                                               << "[图片] 在邮件里"
                                               << "Today";
}

void TestModels::shownTextsFollowTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, preview);
    QFETCH(QString, day);

    Translator *translator = Translator::instance();
    // Each row starts from Chinese, whatever the previous one left behind, since the translator is
    // one object for the whole process.
    translator->load(QStringLiteral("zh"));
    QCoreApplication::installTranslator(translator);
    const QDateTime now(QDate(2026, 6, 15), QTime(18, 0));
    ChatRow row;
    row.uuid = QStringLiteral("u1");
    row.kind = ChatRow::Kind(kind);
    row.text = text;
    row.sendTime = at(2026, 6, 15, 9);

    ConversationModel conversations;
    // Both models are given the same fixed moment. The row is from that morning, so the separator
    // reads "today" on whatever date the test runs.
    conversations.setNow(now);
    conversations.noteMessage(QStringLiteral("lisi"), QStringLiteral("李四"), false,
                              MessageRules::previewText(row), row.sendTime, false);
    MessageModel messages;
    messages.setNow(now);
    messages.addNewest(row);
    // Signals held back from adding the rows have to be out before the spies are attached, or they
    // would be counted as effects of the language switch.
    QCoreApplication::processEvents();
    QSignalSpy previewChanged(&conversations, &QAbstractItemModel::dataChanged);
    QSignalSpy dayChanged(&messages, &QAbstractItemModel::dataChanged);

    translator->load(language);
    // Checked directly after load() with no event loop turn between, so both models have to
    // announce the change before the call returns. The kept preview is the same as before; only
    // the text given for PreviewRole differs.
    QCOMPARE(previewChanged.count(), 1);
    QVERIFY(previewChanged.first().at(2).value<QVector<int>>().contains(
        ConversationModel::PreviewRole));
    QCOMPARE(dayChanged.count(), 1);
    QVERIFY(dayChanged.first().at(2).value<QVector<int>>().contains(MessageModel::DayTextRole));
    QCOMPARE(conversations.data(conversations.index(0), ConversationModel::PreviewRole).toString(),
             preview);
    QCOMPARE(messages.data(messages.index(0), MessageModel::DayTextRole).toString(), day);
    // What is kept does not change with the language.
    QCOMPARE(MessageRules::shownPreview(MessageRules::previewText(row)), preview);
    translator->load(QStringLiteral("zh"));
    // In Chinese the shown preview equals the kept one, because the marks are stored in that
    // language. This also proves that the detour through another language changed nothing in what
    // is kept.
    QCOMPARE(MessageRules::shownPreview(MessageRules::previewText(row)),
             MessageRules::previewText(row));
    // The translator outlives the test. Were it to stay installed, other tests that expect the
    // source texts would depend on the order in which they run.
    QCoreApplication::removeTranslator(translator);
}

// Supplies main() with an application object, which the event loop turns and the translator need.
// The moc file has to be included at the end because the class with Q_OBJECT is defined in this
// source and not in a header.
QTEST_MAIN(TestModels)
#include "tst_models.moc"
