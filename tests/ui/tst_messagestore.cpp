// The local message store: what the index finds (Chinese inside sentences, mixed texts,
// punctuation, long texts, words too short for trigrams), the merge with the server's
// history, forgetting a group, and a writer killed while it writes.
#include "shell/fileio.h"
#include "ui/bodycontent.h"
#include "ui/chatcontroller.h"
#include "ui/messagemodel.h"
#include "ui/messagestore.h"
#include "ui/searchcontroller.h"
#include "ui/searchmodel.h"
#include "ui/searchrules.h"
#include "ui/session.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a live message as the store takes it. An "@" in the chat id makes it a group; otherwise
// the chat is titled with the sender's name. The sender id is the same whatever name is passed, so
// tests can tell senders apart only by name.
MessageStore::Entry textEntry(const QString &chat, const QString &uuid, const QString &text,
                              qint64 time, const QString &sender = QStringLiteral("李四"))
{
    MessageStore::Entry entry;
    entry.chat = chat;
    entry.title = chat.contains(QLatin1Char('@')) ? QStringLiteral("研发群") : sender;
    entry.isGroup = chat.contains(QLatin1Char('@'));
    entry.row.uuid = uuid;
    BodyContent::fill(&entry.row, QJsonValue(QStringLiteral("text")), QJsonValue(text));
    entry.row.sendTime = time;
    entry.row.senderId = QStringLiteral("1001pq2");
    entry.row.senderName = sender;
    return entry;
}

// Starts from an empty text entry and fills the body a second time, which turns the row into a
// file. The name is put into the JSON as it is, so it must not contain quotes or backslashes.
MessageStore::Entry fileEntry(const QString &chat, const QString &uuid, const QString &name,
                              qint64 time)
{
    MessageStore::Entry entry = textEntry(chat, uuid, QString(), time);
    BodyContent::fill(&entry.row, QJsonValue(QStringLiteral("file")),
                      QJsonValue(QStringLiteral("{\"file_url\":\"http://oa.example/f/1\","
                                                "\"file_name\":\"%1\",\"file_size\":10}")
                                     .arg(name)));
    return entry;
}

// Turns the asynchronous search into a plain call. The spy exists before the search starts, so the
// answer cannot be missed. If five seconds pass without a signal the list is empty, the same as
// for no hits.
QVector<MessageStore::Hit> searchFor(MessageStore *store, const MessageStore::Query &query)
{
    QSignalSpy spy(store, &MessageStore::searched);
    const int request = store->search(query);
    // Answers carry their request number, and one that belongs to an earlier search is passed
    // over.
    while (spy.isEmpty() || spy.last().at(0).toInt() != request) {
        if (!spy.wait(5000))
            return {};
    }
    return spy.last().at(1).value<QVector<MessageStore::Hit>>();
}

// Keeps the order of the hits, so callers check the ranking along with the contents.
QStringList uuidsOf(const QVector<MessageStore::Hit> &hits)
{
    QStringList list;
    for (const MessageStore::Hit &hit : hits)
        list << hit.uuid;
    return list;
}

// Waits for a chat's rows in the same way as searchFor(), by request number. The rows are the
// third argument of chatLoaded and come oldest first.
QVector<ChatRow> load(MessageStore *store, const QString &chat, int limit = 50,
                      const QString &around = QString())
{
    QSignalSpy spy(store, &MessageStore::chatLoaded);
    const int request = store->loadChat(chat, limit, 0, around);
    while (spy.isEmpty() || spy.last().at(0).toInt() != request) {
        if (!spy.wait(5000))
            return {};
    }
    return spy.last().at(2).value<QVector<ChatRow>>();
}

} // namespace

class TestMessageStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void indexFinds_data();
    void indexFinds();
    void marksTheMatches_data();
    void marksTheMatches();
    void filtersNarrowTheSearch();
    void rowsComeBackAsTheyWereShown();
    void serverHistoryMergesByUuid();
    void modelMergeKeepsTimeOrder();
    void chatOpensAroundAFoundMessage();
    void leftGroupLeavesNothingSearchable();
    void fileIsTheUsersAlone();
    void killedWhileWritingLosesNothingAcknowledged();
    void signedOutUserLeavesNothingSearchable_data();
    void signedOutUserLeavesNothingSearchable();

private:
    QTemporaryDir *m_dir = nullptr;
    MessageStore *m_store = nullptr;
};

// Runs before every test and every data row, so each starts with an empty store in a folder of its
// own.
void TestMessageStore::init()
{
    m_dir = new QTemporaryDir;
    m_store = new MessageStore;
    m_store->open(MessageStore::pathFor(m_dir->path(), QStringLiteral("1001pq1")));
}

// The store goes first because it has its database open in the folder, which QTemporaryDir deletes
// in its destructor. Qt Test calls this after a failed test too.
void TestMessageStore::cleanup()
{
    delete m_store;
    delete m_dir;
    m_store = nullptr;
    m_dir = nullptr;
}

// Each row stores one text and says whether the query must find it. Words of three characters or
// more can use the trigram index; shorter ones need another way and are covered by rows of their
// own.
void TestMessageStore::indexFinds_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("found");

    // The repeated piece has 13 characters, so the closing words start after 12000 * 13 = 156000
    // characters. An index that took in only the beginning of a text would miss them.
    const QString longText =
        QString(QStringLiteral("日志行 value=1; ")).repeated(12000) + QStringLiteral("最后的结论");
    QTest::newRow("Chinese word inside a sentence")
        << QStringLiteral("我们明天下午在三楼会议室开会") << QStringLiteral("会议室") << true;
    // 议室开 takes the end of one word and the start of the next. It is found because the index is
    // built from runs of three characters and not from dictionary words.
    QTest::newRow("across word boundaries")
        << QStringLiteral("我们明天下午在三楼会议室开会") << QStringLiteral("议室开") << true;
    QTest::newRow("two characters, too short for the index")
        << QStringLiteral("我们明天下午在三楼会议室开会") << QStringLiteral("会议") << true;
    QTest::newRow("one character") << QStringLiteral("收到了") << QStringLiteral("收") << true;
    QTest::newRow("absent") << QStringLiteral("我们明天下午在三楼会议室开会")
                            << QStringLiteral("报告") << false;
    QTest::newRow("mixed Chinese and Latin")
        << QStringLiteral("请把Q3季度report发给王五") << QStringLiteral("Q3季度") << true;
    QTest::newRow("Latin case ignored")
        << QStringLiteral("请把Q3季度report发给王五") << QStringLiteral("REPORT") << true;
    // Spaces separate the words of a query. Each word must occur, but they need not stand together
    // or in this order.
    QTest::newRow("two words, both needed")
        << QStringLiteral("请把Q3季度report发给王五") << QStringLiteral("季度 王五") << true;
    QTest::newRow("two words, one missing")
        << QStringLiteral("请把Q3季度report发给王五") << QStringLiteral("季度 赵六") << false;
    QTest::newRow("punctuation around the word")
        << QStringLiteral("（会议室！）改到周五。") << QStringLiteral("会议室") << true;
    QTest::newRow("punctuation in the query")
        << QStringLiteral("地址：http://oa.example/a?b=1") << QStringLiteral("a?b=1") << true;
    // OR, NEAR and the bracket mean something in a full-text query. Passed on unquoted they could
    // change the search or make it fail; here they are ordinary words that the text lacks.
    QTest::newRow("query syntax is a plain word")
        << QStringLiteral("普通的一句话") << QStringLiteral("\"OR\" NEAR(") << false;
    // The quotes belong to the word searched for. Inside a quoted full-text string a quote has to
    // be doubled, or the string would end early.
    QTest::newRow("quote in the word")
        << QStringLiteral("他说\"好的\"然后走了") << QStringLiteral("\"好的\"") << true;
    // A single character is too short for the index. In a LIKE pattern a bare percent sign would
    // match every message, so it must be escaped.
    QTest::newRow("percent is no wildcard")
        << QStringLiteral("完成了一半") << QStringLiteral("%") << false;
    QTest::newRow("percent found as itself")
        << QStringLiteral("完成了50%") << QStringLiteral("0%") << true;
    // The emoji takes two UTF-16 units, so this query has a QString size of 3 although it is only
    // two characters long. A length test on size() would take it for long enough for a trigram.
    QTest::newRow("emoji") << QStringLiteral("好的👍明天见") << QStringLiteral("👍明") << true;
    QTest::newRow("very long text, word at its end")
        << longText << QStringLiteral("最后的结论") << true;
    // The text does not contain 李四. The name comes from the default of textEntry(), which sets it
    // as both the sender and the chat title.
    QTest::newRow("sender name") << QStringLiteral("在吗") << QStringLiteral("李四") << true;
}

// The search follows the puts with no flush between them, so the store must answer it only after
// the writes that were asked for earlier.
void TestMessageStore::indexFinds()
{
    QFETCH(QString, stored);
    QFETCH(QString, query);
    QFETCH(bool, found);
    m_store->put(textEntry(QStringLiteral("1001pq2"), QStringLiteral("m-1"), stored, 1000));
    // A second message that no query may find. It shows up if a query matches everything.
    m_store->put(textEntry(QStringLiteral("1001pq3"), QStringLiteral("m-2"),
                           QStringLiteral("无关的消息"), 900, QStringLiteral("王小")));
    MessageStore::Query search;
    search.text = query;
    const QStringList hits = uuidsOf(searchFor(m_store, search));
    QCOMPARE(hits, found ? QStringList{QStringLiteral("m-1")} : QStringList());
}

// The expected strings are rich text: the matches stand in bold tags and the rest is escaped.
void TestMessageStore::marksTheMatches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("marked");

    QTest::newRow("Chinese") << QStringLiteral("明天在会议室开会") << QStringLiteral("会议室")
                             << QStringLiteral("明天在<b>会议室</b>开会");
    QTest::newRow("every match, case ignored")
        << QStringLiteral("Report和report") << QStringLiteral("REPORT")
        << QStringLiteral("<b>Report</b>和<b>report</b>");
    // 会议 covers characters 0 to 1 and 议室 covers 1 to 2. The ranges are joined into one mark over 0
    // to 2, since two separate marks would overlap and repeat a character.
    QTest::newRow("overlapping words marked once")
        << QStringLiteral("会议室里") << QStringLiteral("会议 议室")
        << QStringLiteral("<b>会议室</b>里");
    // The tags in the message are escaped and only the added marks stay real tags. Otherwise a
    // message could format the result list.
    QTest::newRow("markup in the text is escaped")
        << QStringLiteral("<b>粗体</b>会议") << QStringLiteral("会议")
        << QStringLiteral("&lt;b&gt;粗体&lt;/b&gt;<b>会议</b>");
    // The snippet is 60 characters long: 20 before the match, 3 for the match and 37 after it. An
    // ellipsis at each end shows that text was cut off.
    QTest::newRow("long text cut around the match")
        << QString(100, QLatin1Char('a')) + QStringLiteral("会议室") +
               QString(100, QLatin1Char('b'))
        << QStringLiteral("会议室")
        << QStringLiteral("…") + QString(20, QLatin1Char('a')) + QStringLiteral("<b>会议室</b>") +
               QString(37, QLatin1Char('b')) + QStringLiteral("…");
    QTest::newRow("line breaks shown as spaces")
        << QStringLiteral("第一行\n会议") << QStringLiteral("会议")
        << QStringLiteral("第一行 <b>会议</b>");
}

// Works on strings alone and needs no store: the query is split into words, and the words are
// marked in the text.
void TestMessageStore::marksTheMatches()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(QString, marked);
    QCOMPARE(SearchRules::markedSnippet(text, SearchRules::words(query)), marked);
}

void TestMessageStore::filtersNarrowTheSearch()
{
    // The "@" makes textEntry() treat this chat as a group, which the groupsOnly search depends
    // on.
    const QString room = QStringLiteral("1700000000@conference.lumora.test");
    m_store->put(textEntry(QStringLiteral("1001pq2"), QStringLiteral("one"),
                           QStringLiteral("会议室订好了"), 1000));
    m_store->put(textEntry(room, QStringLiteral("room"), QStringLiteral("会议室在三楼"), 2000,
                           QStringLiteral("王五")));
    m_store->put(fileEntry(QStringLiteral("1001pq2"), QStringLiteral("file"),
                           QStringLiteral("会议室安排.pdf"), 3000));

    MessageStore::Query query;
    query.text = QStringLiteral("会议室");
    // Hits come newest first: 3000, 2000, 1000. The file is found by its name.
    QCOMPARE(uuidsOf(searchFor(m_store, query)),
             (QStringList{QStringLiteral("file"), QStringLiteral("room"), QStringLiteral("one")}));
    // One query object is used throughout. Each filter is taken back before the next is set, so
    // every result shows the effect of a single filter.
    query.filesOnly = true;
    const QVector<MessageStore::Hit> files = searchFor(m_store, query);
    QCOMPARE(uuidsOf(files), QStringList{QStringLiteral("file")});
    QCOMPARE(files.first().kind, ChatRow::File);
    // For a file, the text of the hit is the file name.
    QCOMPARE(files.first().text, QStringLiteral("会议室安排.pdf"));
    query.filesOnly = false;
    query.chat = room;
    QCOMPARE(uuidsOf(searchFor(m_store, query)), QStringList{QStringLiteral("room")});
    query.chat.clear();
    query.groupsOnly = true;
    QCOMPARE(uuidsOf(searchFor(m_store, query)), QStringList{QStringLiteral("room")});
    query.groupsOnly = false;
    // Only the group message, at 2000, lies between 1500 and 2500; the other two are at 1000 and
    // 3000.
    query.from = 1500;
    query.to = 2500;
    QCOMPARE(uuidsOf(searchFor(m_store, query)), QStringList{QStringLiteral("room")});
    // A filter alone lists what it takes.
    MessageStore::Query filesOnly;
    // The search text is empty here. Without a filter there would be nothing to go by, but a
    // filter is enough to list messages.
    filesOnly.filesOnly = true;
    QCOMPARE(uuidsOf(searchFor(m_store, filesOnly)), QStringList{QStringLiteral("file")});
}

// A row read from the store must look the same as when it was first shown, including a failed send
// and its reason.
void TestMessageStore::rowsComeBackAsTheyWereShown()
{
    // Seven characters repeated 40000 times make 280000, which must come back complete.
    const QString longText = QString(QStringLiteral("很长的一段话。")).repeated(40000);
    MessageStore::Entry sent =
        textEntry(QStringLiteral("1001pq2"), QStringLiteral("long"), longText, 1000);
    sent.row.outgoing = true;
    sent.row.state = ChatRow::Failed;
    sent.row.reason = QStringLiteral("网络连接已断开");
    m_store->put(sent);
    m_store->put(fileEntry(QStringLiteral("1001pq2"), QStringLiteral("file"),
                           QStringLiteral("季度报告.pdf"), 1001));
    const QVector<ChatRow> rows = load(m_store, QStringLiteral("1001pq2"));
    QCOMPARE(rows.size(), 2);
    // The whole text and the row's own text are checked separately, because the row may show less
    // than the whole message.
    QCOMPARE(BodyContent::wholeText(rows.at(0)), longText);
    QCOMPARE(rows.at(0).text, sent.row.text);
    QCOMPARE(rows.at(0).state, ChatRow::Failed);
    QCOMPARE(rows.at(0).reason, QStringLiteral("网络连接已断开"));
    QVERIFY(rows.at(0).outgoing);
    QCOMPARE(rows.at(1).kind, ChatRow::File);
    // The payload depends only on the body, so an entry with no chat, no uuid and time 0 serves
    // for comparison.
    QCOMPARE(rows.at(1).payload,
             fileEntry(QString(), QString(), QStringLiteral("季度报告.pdf"), 0).row.payload);
}

// The uuid identifies a message, and the server's time wins over the local one. Message b is put
// at 300 live, then at 150 by the server, then at 999 live again, and ends at 150.
void TestMessageStore::serverHistoryMergesByUuid()
{
    const QString chat = QStringLiteral("1001pq2");
    // Shown live with this computer's clock, then listed by the server with its own time.
    m_store->put(textEntry(chat, QStringLiteral("a"), QStringLiteral("第一条"), 100));
    m_store->put(textEntry(chat, QStringLiteral("b"), QStringLiteral("第三条"), 300));
    MessageStore::Entry fromServer =
        textEntry(chat, QStringLiteral("b"), QStringLiteral("第三条"), 150);
    fromServer.fromServer = true;
    MessageStore::Entry missing =
        textEntry(chat, QStringLiteral("c"), QStringLiteral("第二条"), 120);
    missing.fromServer = true;
    // The message c is known only from the server. With its time of 120 it belongs between a and
    // b, although it is stored after both.
    m_store->put(missing);
    m_store->put(fromServer);
    // A live row that comes again keeps the server's time.
    m_store->put(textEntry(chat, QStringLiteral("b"), QStringLiteral("第三条"), 999));

    const QVector<ChatRow> rows = load(m_store, chat);
    QStringList order;
    for (const ChatRow &row : rows)
        order << row.uuid + QLatin1Char('@') + QString::number(row.sendTime);
    // Sorted by the final times. Had b kept 300 the order would be the same, so the time is part
    // of the compared string.
    QCOMPARE(order, (QStringList{QStringLiteral("a@100"), QStringLiteral("c@120"),
                                 QStringLiteral("b@150")}));
    MessageStore::Query query;
    query.text = QStringLiteral("第三条");
    // Three puts of b give one hit, so the index holds no leftover copies of it.
    QCOMPARE(uuidsOf(searchFor(m_store, query)), QStringList{QStringLiteral("b")});
}

// The model shows the newest message in row 0, while the lists given to merge() run from oldest to
// newest.
void TestMessageStore::modelMergeKeepsTimeOrder()
{
    MessageModel model;
    // The tester follows the model's signals and fails the test if the rows announced do not agree
    // with the rows that are there.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const auto row = [](const QString &uuid, qint64 time) {
        ChatRow r;
        r.uuid = uuid;
        r.text = uuid;
        r.sendTime = time;
        return r;
    };
    // From the store, then the server's listing: one row only it has, one both have.
    QCOMPARE(model.merge({row(QStringLiteral("a"), 100), row(QStringLiteral("b"), 300)}), 2);
    // merge() returns the number of rows added: four are given, b is already there, so 3.
    QCOMPARE(model.merge({row(QStringLiteral("old"), 50), row(QStringLiteral("c"), 200),
                          row(QStringLiteral("b"), 300), row(QStringLiteral("d"), 400)}),
             3);
    QStringList newestFirst;
    for (int i = 0; i < model.rowCount(); ++i)
        newestFirst << model.at(i).uuid;
    QCOMPARE(newestFirst,
             (QStringList{QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("c"),
                          QStringLiteral("a"), QStringLiteral("old")}));
    // With times 400, 300, 200, 100 and 50 from the top, c at 200 is in row 2.
    QCOMPARE(model.rowOf(QStringLiteral("c")), 2);
    QVERIFY(model.find(QStringLiteral("old")));
    QVERIFY(model.addNewest(row(QStringLiteral("e"), 500)));
    // The new row e goes in at the top and moves a from row 3 to row 4. Looking up a row by uuid
    // must follow such shifts.
    QCOMPARE(model.rowOf(QStringLiteral("a")), 4);
}

// Stores 300 messages, r0 to r299, one millisecond apart, and reads the chat from its end and from
// the middle.
void TestMessageStore::chatOpensAroundAFoundMessage()
{
    const QString chat = QStringLiteral("1001pq2");
    for (int i = 0; i < 300; ++i)
        m_store->put(textEntry(chat, QStringLiteral("r%1").arg(i), QStringLiteral("第%1条").arg(i),
                               1000 + i));
    // The limit takes the newest 50, r250 to r299, which are still listed oldest first.
    const QVector<ChatRow> newest = load(m_store, chat, 50);
    QCOMPARE(newest.size(), 50);
    QCOMPARE(newest.last().uuid, QStringLiteral("r299"));
    // The same page read at once on this thread, as a chat's first frame shows it.
    bool reachedOldest = true;
    // This call returns the rows itself, without a signal. The flag starts as true, so the false
    // checked below must have been written by the call: 250 older messages remain.
    const QVector<ChatRow> atOnce = m_store->newest(chat, 50, &reachedOldest);
    QCOMPARE(atOnce.size(), 50);
    QCOMPARE(atOnce.first().uuid, newest.first().uuid);
    QCOMPARE(atOnce.last().uuid, QStringLiteral("r299"));
    QVERIFY(!reachedOldest);
    // The limit of 50 does not cut this list. It begins 20 messages before r100, at r80, and runs
    // to r299, which makes 220 rows and leaves no gap up to the newest.
    const QVector<ChatRow> around = load(m_store, chat, 50, QStringLiteral("r100"));
    // A little before the message, and everything from it to the newest, oldest first.
    QCOMPARE(around.first().uuid, QStringLiteral("r80"));
    QCOMPARE(around.last().uuid, QStringLiteral("r299"));
    QCOMPARE(around.size(), 220);
}

// Both chats contain the same words, so the search shows that removing the group takes its message
// and leaves the private one.
void TestMessageStore::leftGroupLeavesNothingSearchable()
{
    const QString room = QStringLiteral("1700000000@conference.lumora.test");
    m_store->put(textEntry(room, QStringLiteral("g1"), QStringLiteral("群里的秘密计划"), 1000));
    m_store->put(textEntry(QStringLiteral("1001pq2"), QStringLiteral("p1"),
                           QStringLiteral("单聊的秘密计划"), 1001));
    MessageStore::Query query;
    query.text = QStringLiteral("秘密计划");
    QCOMPARE(searchFor(m_store, query).size(), 2);
    m_store->removeChat(room);
    QCOMPARE(uuidsOf(searchFor(m_store, query)), QStringList{QStringLiteral("p1")});
    QVERIFY(load(m_store, room).isEmpty());
    // Nor does the index still hold its words.
    m_store->flush();
    {
        // Looks into the file through a connection of its own. The flush before it makes sure that
        // the removal has been written and is visible from outside.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(m_store->path());
        QVERIFY(db.open());
        QSqlQuery peek(db);
        // 群里的 is exactly three characters, a single trigram, and only the group's message had it.
        // The index is asked directly because a search result would not show words left behind in
        // it.
        QVERIFY(peek.exec(QStringLiteral("SELECT count(*) FROM message_index WHERE message_index "
                                         "MATCH '\"群里的\"'")));
        QVERIFY(peek.next());
        QCOMPARE(peek.value(0).toInt(), 0);
    }
    // The connection may be removed only when no QSqlDatabase or QSqlQuery uses it any more, which
    // is why both live in the block above.
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    // Clearing takes the private message as well, so the query that still found it now finds
    // nothing.
    m_store->clear();
    QVERIFY(searchFor(m_store, query).isEmpty());
}

// Messages are private, so on a shared computer no other account may read the database, its folder
// or its log.
void TestMessageStore::fileIsTheUsersAlone()
{
    m_store->put(
        textEntry(QStringLiteral("1001pq2"), QStringLiteral("x"), QStringLiteral("你好"), 1));
    m_store->flush();
    const QFileInfo file(m_store->path());
    QVERIFY(file.exists());
    // The mask keeps the owner, group and other bits and drops Qt's separate bits for the current
    // user, which would repeat the owner's rights. What remains must be read and write for the
    // owner only, mode 0600.
    QCOMPARE(file.permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QFileInfo folder(file.absolutePath());
    // A folder also needs the execute bit to be entered, hence 0700.
    QCOMPARE(folder.permissions() & 0x7077,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // SQLite keeps recent writes in the write-ahead log until they are moved into the database, so
    // the log holds message text too and needs the same rights.
    const QFileInfo wal(m_store->path() + QStringLiteral("-wal"));
    QVERIFY(wal.exists());
    QCOMPARE(wal.permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The user id becomes part of the path. One that would lead out of the folder gives an empty
    // path.
    QVERIFY(MessageStore::pathFor(m_dir->path(), QStringLiteral("../x")).isEmpty());
    // The log has to go together with the database, or messages would stay on the disk.
    m_store->removeFile();
    QVERIFY(!QFile::exists(file.filePath()));
    QVERIFY(!QFile::exists(wal.filePath()));
}

// Once the store has reported a message as written, it must survive the sudden death of the
// process.
void TestMessageStore::killedWhileWritingLosesNothingAcknowledged()
{
    const QString path = MessageStore::pathFor(m_dir->path(), QStringLiteral("1001pq9"));
    QProcess writer;
    // The writer is a separate program, so it can be killed without ending the test. It prints the
    // uuid of a message on a line of its own as the acknowledgement.
    writer.start(QStringLiteral(LUMORA_BINARY_DIR "/tests-bin/storewriter"), {path});
    QVERIFY(writer.waitForStarted());
    QStringList acknowledged;
    // Waiting for 2000 lines makes sure that the kill comes after plenty of finished writes.
    while (acknowledged.size() < 2000) {
        QVERIFY2(writer.waitForReadyRead(10000), "the writer acknowledged nothing");
        while (writer.canReadLine())
            acknowledged << QString::fromUtf8(writer.readLine()).trimmed();
    }
    writer.kill(); // SIGKILL, in the middle of its writes
    // The process must be gone before the file is opened, so that its locks are released and its
    // output is complete.
    QVERIFY(writer.waitForFinished());
    // Lines still in the pipe were acknowledged before the kill, so those messages count as well.
    acknowledged += QString::fromUtf8(writer.readAllStandardOutput())
                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    QSet<QString> kept;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("after"));
        db.setDatabaseName(path);
        // SQLite recovers the committed writes from the log when the database is first used after
        // the crash.
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("PRAGMA integrity_check")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("ok"));
        // This INSERT adds no row. The full-text table takes the word as a command to check its
        // index, and the statement fails if the check does.
        QVERIFY2(query.exec(QStringLiteral("INSERT INTO message_index (message_index) VALUES "
                                           "('integrity-check')")),
                 "the index is not in step with the messages");
        QVERIFY(query.exec(QStringLiteral("SELECT uuid FROM messages")));
        while (query.next())
            kept.insert(query.value(0).toString());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("after"));
    // Only one direction is checked: what was acknowledged must be there. A message that was
    // stored but not yet acknowledged may be there too.
    for (const QString &uuid : qAsConst(acknowledged))
        QVERIFY2(kept.contains(uuid), qPrintable(uuid + QStringLiteral(" was lost")));
    // The store opens it again and finds in it.
    MessageStore again;
    // After the raw checks the store itself must cope with the file the killed process left.
    again.open(path);
    MessageStore::Query query;
    query.text = QStringLiteral("第1999条");
    QCOMPARE(uuidsOf(searchFor(&again, query)), QStringList{QStringLiteral("w-1999")});
}

void TestMessageStore::signedOutUserLeavesNothingSearchable_data()
{
    QTest::addColumn<bool>("clearOnSignOut");
    QTest::newRow("kept for the next sign-in") << false;
    QTest::newRow("cleared on sign-out") << true;
}

// Goes through sign-out, another user and the first user's return. Both rows take the same steps
// and differ only in whether the file outlives the sign-out.
void TestMessageStore::signedOutUserLeavesNothingSearchable()
{
    QFETCH(bool, clearOnSignOut);
    // The caller owns the session and puts it in a scoped pointer. Both users share the
    // organisation 1001, so only the user id tells their files apart.
    const auto user = [](const QString &login, const QString &id, const QString &name) {
        auto *session = new Session;
        session->begin(login, QStringLiteral("http://127.0.0.1:9"), QStringLiteral("s-") + id,
                       QJsonObject{{QStringLiteral("userId"), id},
                                   {QStringLiteral("orgId"), QStringLiteral("1001")},
                                   {QStringLiteral("userName"), name}});
        return session;
    };
    QScopedPointer<Session> zhang(
        user(QStringLiteral("zhangsan"), QStringLiteral("1"), QStringLiteral("张三")));
    QScopedPointer<Session> wang(
        user(QStringLiteral("wangwu"), QStringLiteral("3"), QStringLiteral("王五")));
    // Declared before the search controller, which holds a pointer to it, and therefore destroyed
    // after it.
    ChatController chats;
    SearchController search(&chats);
    search.setClearOnSignOut(clearOnSignOut);
    chats.setSession(zhang.data());
    // Remembered now, because the controller's store moves to another path when the user changes.
    const QString file = chats.messageStore()->path();
    chats.onSingleMessage(QStringLiteral("{\"type\":\"text\",\"data\":\"工资条在附件里\","
                                         "\"send_time\":\"5\",\"uuid\":\"pay-1\"}"),
                          2);
    search.setText(QStringLiteral("工资条"));
    QTRY_COMPARE(search.model()->rowCount(), 1);

    // Signed out: nothing of the user's stays in the search.
    zhang->end();
    // Checked without waiting: the results must be gone by the time end() returns, not some time
    // later.
    QCOMPARE(search.model()->rowCount(), 0);
    QCOMPARE(search.text(), QString());
    QCOMPARE(QFile::exists(file), !clearOnSignOut);
    // The next user of the computer searches a file of their own.
    chats.setSession(wang.data());
    QVERIFY(chats.messageStore()->path() != file);
    search.setText(QStringLiteral("工资条"));
    // Zero rows is also the state before the search has run, so the test waits for the search to
    // finish before it counts.
    QTRY_VERIFY(!search.busy());
    QCOMPARE(search.model()->rowCount(), 0);
    // The same user signed in again finds it where it was kept.
    chats.setSession(zhang.data());
    zhang->begin(QStringLiteral("zhangsan"), QStringLiteral("http://127.0.0.1:9"),
                 QStringLiteral("s-1"),
                 QJsonObject{{QStringLiteral("userId"), QStringLiteral("1")},
                             {QStringLiteral("orgId"), QStringLiteral("1001")},
                             {QStringLiteral("userName"), QStringLiteral("张三")}});
    // The trailing space makes the text differ from the one searched before, while the word to
    // find stays the same.
    search.setText(QStringLiteral("工资条 "));
    QTRY_VERIFY(!search.busy());
    QCOMPARE(search.model()->rowCount(), clearOnSignOut ? 0 : 1);
    search.setClearOnSignOut(false);
    // This store was opened by the controller and not in m_dir, so cleanup() would not remove its
    // file and the next row could find the old message.
    chats.messageStore()->removeFile();
}

// Models, controllers and the database need no window, so a core application is enough and the
// test runs without a display.
QTEST_GUILESS_MAIN(TestMessageStore)
#include "tst_messagestore.moc"
