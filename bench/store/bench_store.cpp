// The local message store, measured side by side with its baseline in alternating rounds:
//   search: 100,000 stored messages, the time from asking the store to the first page of
//           results (grouped and marked) against a bare SQLite query (C interface, own
//           connection) of the same words on the same tables;
//   open:   a chat of 10,000 messages, from ChatController::open to the first frame of the
//           scene's message list showing them, opened from the store against today's open
//           from the OA server's history (the OA test server holding the same 10,000);
//   receive: 10,000 one-to-one messages taken by the chat controller with the store writing
//           against the same without the store, messages per second.
// Prints every round and min/median/max of the per-round ratios; asserts nothing.
// Usage: bench_store [rounds] (7 by default), under a display and with a home of its own
// (tests/support/run-isolated.sh plain): it keeps a store in the data folder.
#include "bench/support/benchstats.h"
#include "shell/fileio.h"
#include "tests/support/oaserver.h"
#include "ui/bodycontent.h"
#include "ui/chatcontroller.h"
#include "ui/messagemodel.h"
#include "ui/messagestore.h"
#include "ui/searchrules.h"
#include "ui/session.h"
#include "ui/transferitem.h"
#include "ui/transfermodel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <functional>

namespace {

using BenchStats::median;

// Set so that the popular search words below match far more rows than one page holds: a text used
// for every tenth message occurs 10,000 times, against a page of 200.
constexpr int kSearched = 100000;
constexpr int kChat = 10000;
constexpr int kReceived = 10000;
// Goes to both searches, as LIMIT in the bare one and as Query::limit in the store's, so their row
// counts can be compared.
constexpr int kPage = 200;
// Must name the same chat as the history lines written for the server, which give the sender as
// user "2": the server open waits until rows for this peer arrive.
const QString kPeer = QStringLiteral("1001pq2");

// Runs this thread's events between tests of the condition, so queued signals and frames get
// through while waiting. The 50 ms bounds a single pass, not the wait, which ends only when done()
// returns true.
void waitUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Goes through nanoseconds to keep the fraction: 1,234,567 ns gives 1.234567, where elapsed()
// would give 1 and blur the short queries.
double ms(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Cycles through ten texts and adds the number, so the words repeat while the whole text stays
// unique: textOf(4242) takes text 2 (4242 % 10) and ends in " #4242".
QString textOf(int i)
{
    static const QStringList texts = {
        QStringLiteral("明天上午十点在三楼会议室开会"),
        QStringLiteral("季度报告已经发到邮箱了，请查收"),
        QStringLiteral("下午有空吗？一起过一下接口"),
        QStringLiteral("收到 👍"),
        QStringLiteral("这个需求我们再讨论一下，先把接口定下来"),
        QStringLiteral("Please review the Q3 budget draft"),
        QStringLiteral("报销单我放在财务室门口了"),
        QStringLiteral("好的，没问题"),
        QStringLiteral("服务器今晚十一点停机维护"),
        QStringLiteral("周五团建去爬山"),
    };
    return texts.at(i % texts.size()) + QStringLiteral(" #") + QString::number(i);
}

struct Stats
{
    double min = 0, median = 0, max = 0;
};

// Takes a copy, so sorting leaves the caller's values in round order. The vector must not be
// empty, as first() and last() need an element; main guarantees that with at least one round.
// Ratios 1.3, 0.9, 1.1 give min 0.9, median 1.1, max 1.3.
Stats stats(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.first(), BenchStats::median(values), values.last()};
}

// The store's own query for these words, run through SQLite's C interface.
double bareSearch(sqlite3 *db, const QString &text, int *rows)
{
    // Splitting goes through the same SearchRules as the rest of the client, so the bare query
    // gets equivalent words. It happens before the timer starts; building the MATCH expression,
    // preparing, stepping and finalizing are all timed.
    const QStringList words = SearchRules::words(text);
    const QString sql = QStringLiteral(
        "SELECT m.chat, m.is_group, m.title, m.uuid, m.sender_id, m.sender_name, m.body, "
        "m.file_name, m.type, m.data, m.send_time FROM message_index JOIN messages m ON m.id = "
        "message_index.rowid WHERE message_index MATCH ? ORDER BY m.send_time DESC, m.id DESC "
        "LIMIT ?");
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *statement = nullptr;
    const QByteArray query = sql.toUtf8();
    sqlite3_prepare_v2(db, query.constData(), query.size(), &statement, nullptr);
    const QByteArray match = SearchRules::matchQuery(SearchRules::indexedWords(words)).toUtf8();
    // Parameters count from 1 here, while result columns count from 0. SQLITE_TRANSIENT makes
    // SQLite take its own copy of the text.
    sqlite3_bind_text(statement, 1, match.constData(), match.size(), SQLITE_TRANSIENT);
    sqlite3_bind_int(statement, 2, kPage);
    *rows = 0;
    qint64 sum = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // Asks for the size of each of the 11 selected columns, so that every row's values are
        // fetched and not just stepped over. The number must follow the SELECT list.
        for (int column = 0; column < 11; ++column)
            sum += sqlite3_column_bytes(statement, column);
        ++*rows;
    }
    sqlite3_finalize(statement);
    const double elapsed = ms(timer);
    // Byte counts are not negative, so this returns the elapsed time; the test gives the summed
    // reads a use in the result.
    return sum >= 0 ? elapsed : -1;
}

// Times one search from the request to its answer. The store answers by signal, so the event loop
// has to run meanwhile, and the figure includes that delivery.
double storeSearch(MessageStore *store, const QString &text, int *rows)
{
    QElapsedTimer timer;
    timer.start();
    MessageStore::Query query;
    query.text = text;
    query.limit = kPage;
    const int request = store->search(query);
    // -1 stands for "no answer yet", so a search that finds nothing (0 hits) still ends the wait.
    int got = -1;
    // Connected only after search() has returned its number, so the answer has to come later,
    // during the wait. The number check skips answers to other requests.
    QMetaObject::Connection connection =
        QObject::connect(store, &MessageStore::searched,
                         [&got, request](int answered, const QVector<MessageStore::Hit> &hits) {
                             if (answered == request)
                                 got = hits.size();
                         });
    waitUntil([&got]() { return got >= 0; });
    // The slot writes to a local variable by reference, so the connection must not outlive this
    // call; the store does.
    QObject::disconnect(connection);
    *rows = got;
    return ms(timer);
}

} // namespace

// Runs the three measurements in turn on one signed-in session and keeps one ratio per round for
// the summary. Returns 1 only when the setup fails: no OA server, or no message list.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 1, which keeps stats() from getting
    // an empty vector.
    const int rounds = qMax(1, app.arguments().value(1, QStringLiteral("7")).toInt());
    TestSupport::OaServer oa;
    if (!oa.start()) {
        std::fprintf(stderr, "the OA test server did not start: %s\n", qPrintable(oa.errorText()));
        return 1;
    }
    const QJsonObject answer =
        QJsonDocument::fromJson(
            oa.get(QStringLiteral("/oa/login?loginName=zhangsan&password=demo123")))
            .object();
    Session session;
    session.begin(QStringLiteral("zhangsan"), oa.baseUrl(),
                  answer.value(QStringLiteral("sessionId")).toString(),
                  answer.value(QStringLiteral("object")).toObject());

    // --- search of 100,000 messages
    std::printf("filling a store with %d messages...\n", kSearched);
    std::fflush(stdout);
    // A store of its own, named by a fixed string and not by session.node(), which names the one
    // used for opening chats.
    const QString searchPath =
        MessageStore::pathFor(FileIo::dataFolder(), QStringLiteral("1001pq77"));
    // Rows of an earlier run would otherwise add to the counts. "-wal" and "-shm" are the files
    // SQLite keeps beside a database in write-ahead-log mode.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(searchPath + QLatin1String(suffix));
    MessageStore store;
    store.open(searchPath);
    // Messages are one minute apart, so the first lies 6,000,000 seconds (about 69 days) back and
    // the last 60 seconds ago; none is in the future.
    const qint64 start = QDateTime::currentSecsSinceEpoch() - kSearched * 60;
    QElapsedTimer fillTimer;
    fillTimer.start();
    for (int i = 0; i < kSearched; ++i) {
        MessageStore::Entry entry;
        // Spreads the messages over 200 chats of 500 each: message 4242 goes to 1001pq142 (100 +
        // 4242 % 200).
        entry.chat = QStringLiteral("1001pq%1").arg(100 + i % 200);
        entry.title = QStringLiteral("同事%1").arg(i % 200);
        entry.row.uuid = QStringLiteral("s%1").arg(i);
        BodyContent::fill(&entry.row, QJsonValue(QStringLiteral("text")), QJsonValue(textOf(i)));
        entry.row.sendTime = start + i * 60;
        entry.row.senderId = entry.chat;
        entry.row.senderName = entry.title;
        store.put(entry);
        // Flushing after every 5,000 messages limits how many can be waiting for the store's
        // thread.
        if (i % 5000 == 4999)
            store.flush();
    }
    // Everything has to be in the file before the time is printed and the second connection reads
    // it.
    store.flush();
    std::printf("filled in %.0f ms (%.0f messages/s on the store's thread)\n", ms(fillTimer),
                kSearched / (ms(fillTimer) / 1000.0));
    sqlite3 *bare = nullptr;
    sqlite3_open_v2(searchPath.toUtf8().constData(), &bare, SQLITE_OPEN_READONLY, nullptr);
    // Mixes common words, Latin text, a number and two separate words. 会议室 occurs in 10,000
    // messages, "#4242" as plain text in 11 (4242 and 42420 to 42429), and 财务室 报销 reverses the
    // order the words have in the message.
    const QStringList queries = {QStringLiteral("会议室"),     QStringLiteral("季度报告"),
                                 QStringLiteral("budget"),     QStringLiteral("停机维护"),
                                 QStringLiteral("接口定下来"), QStringLiteral("#4242"),
                                 QStringLiteral("财务室 报销")};
    QVector<double> searchRatios;
    QVector<double> storeMedians;
    for (int round = 0; round < rounds; ++round) {
        QVector<double> ours, theirs;
        for (const QString &text : queries) {
            int a = 0, b = 0;
            // Alternated: which one goes first changes every round.
            if (round % 2) {
                theirs << bareSearch(bare, text, &b);
                ours << storeSearch(&store, text, &a);
            } else {
                ours << storeSearch(&store, text, &a);
                theirs << bareSearch(bare, text, &b);
            }
            // The times compare only when both sides return the same number of rows; a difference
            // is reported and the run goes on.
            if (a != b)
                std::printf("  %s: %d results against %d\n", qPrintable(text), a, b);
        }
        // The median over the seven queries keeps one slow query from deciding the round. The
        // ratio is store over bare, so 1.2 means the store took 20% longer.
        const double mine = median(ours);
        const double base = median(theirs);
        storeMedians << mine;
        searchRatios << mine / base;
        std::printf("search round %d: store %.2f ms, bare SQLite %.2f ms (medians of %lld "
                    "queries), ratio %.2f\n",
                    round + 1, mine, base, qlonglong(queries.size()), mine / base);
    }
    sqlite3_close(bare);

    // --- opening a chat of 10,000 messages
    std::printf("putting %d messages into the OA server and the store...\n", kChat);
    std::fflush(stdout);
    {
        // The block's end matters: it closes this file, writing out what is still buffered for the
        // server to read, and ends the filling store before any chat controller opens.
        QFile lines(oa.dataDir() + QStringLiteral("/messages.jsonl"));
        lines.open(QIODevice::WriteOnly | QIODevice::Append);
        MessageStore chatStore;
        chatStore.open(MessageStore::pathFor(FileIo::dataFolder(), session.node()));
        // 30 seconds apart, 300,000 seconds in all. Both copies share uuid, text and time, so
        // either way of opening shows the same history.
        const qint64 first = QDateTime::currentSecsSinceEpoch() - kChat * 30;
        for (int i = 0; i < kChat; ++i) {
            const QString text = textOf(i);
            const QJsonObject message{
                {QStringLiteral("uuid"), QStringLiteral("c%1").arg(i)},
                {QStringLiteral("fromUserId"), QStringLiteral("2")},
                {QStringLiteral("toUserId"), QStringLiteral("1")},
                {QStringLiteral("type"), QStringLiteral("text")},
                {QStringLiteral("content"), text},
                {QStringLiteral("sendTime"), QString::number(first + i * 30)}};
            lines.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
            MessageStore::Entry entry;
            entry.chat = kPeer;
            entry.title = QStringLiteral("李四");
            entry.row.uuid = QStringLiteral("c%1").arg(i);
            BodyContent::fill(&entry.row, QJsonValue(QStringLiteral("text")), QJsonValue(text));
            entry.row.sendTime = first + i * 30;
            entry.row.senderId = kPeer;
            entry.row.senderName = entry.title;
            entry.fromServer = true;
            chatStore.put(entry);
        }
        chatStore.flush();
    }

    // Registration has to come before the scene is loaded, as its imports are resolved then.
    // Uncreatable types can be named in QML but not instantiated there; "bench" is the message
    // given on an attempt.
    qmlRegisterUncreatableType<MessageModel>("Lumora.Models", 1, 0, "MessageModel", "bench");
    qmlRegisterUncreatableType<TransferItem>("Lumora.Transfers", 1, 0, "TransferItem", "bench");
    qmlRegisterUncreatableType<TransferModel>("Lumora.Transfers", 1, 0, "TransferModel", "bench");
    ChatRow::registerForQml();
    QQuickView view;
    // The list fills the fixed 800 x 700 window, so each open has the same area to draw.
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(800, 700);
    view.setSource(QUrl::fromLocalFile(QStringLiteral(LUMORA_BIN_DIR "/qml/chat/MessageList.qml")));
    QQuickItem *list = view.rootObject();
    if (!list) {
        std::fprintf(stderr, "the message list did not load\n");
        return 1;
    }
    // With a threaded render loop frameSwapped comes from the render thread, and the direct
    // connection runs the lambda there; hence the atomic counter.
    std::atomic<int> frames{0};
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view, [&frames]() { ++frames; }, Qt::DirectConnection);
    view.show();
    // Creating the window and drawing its first frame stay outside the timings.
    waitUntil([&frames]() { return frames > 0; });

    // Opens the chat once with a fresh controller, so no rows are left from the previous open, and
    // returns the milliseconds to the first frame that follows the rows.
    const auto openOnce = [&](bool fromStore) {
        ChatController chats;
        chats.setSession(&session);
        if (!fromStore)
            chats.messageStore()->open(QString());
        chats.messageStore()->flush();
        // The program reads its store from sign-in on: its connection is open already.
        bool reached = false;
        chats.messageStore()->newest(QStringLiteral("warm"), 1, &reached);
        QElapsedTimer timer;
        timer.start();
        chats.open(kPeer, QStringLiteral("李四"), false);
        MessageModel *model = chats.current();
        list->setProperty("model", QVariant::fromValue(model));
        waitUntil([model]() { return model->rowCount() > 0; });
        const double rowsIn = ms(timer);
        // Read once the rows are in and before update(): earlier, a frame without rows would
        // count; later, the awaited frame could be missed. update() asks for a frame even if
        // nothing else does.
        const int seen = frames.load();
        view.update();
        waitUntil([&frames, seen]() { return frames.load() > seen; });
        const double elapsed = ms(timer);
        std::printf("  %s: rows in the model after %.1f ms, first frame after %.1f ms\n",
                    fromStore ? "store" : "server", rowsIn, elapsed);
        // What is still on its way lands before the chat goes.
        waitUntil([model]() { return !model->loadingOlder(); });
        // The list must let go of the model before the controller it came from is destroyed at the
        // end of this call.
        list->setProperty("model", QVariant());
        // The rows' delegates go now, not inside the next round's time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        return elapsed;
    };
    // Once each way untimed, as the program has made its first requests and drawn its first
    // rows before a chat is opened.
    openOnce(false);
    openOnce(true);
    QVector<double> openRatios;
    for (int round = 0; round < rounds; ++round) {
        double store = 0, server = 0;
        if (round % 2) {
            server = openOnce(false);
            store = openOnce(true);
        } else {
            store = openOnce(true);
            server = openOnce(false);
        }
        // Server over store, the other way round from the search ratio: 300 ms against 40 ms gives
        // 7.5, and higher is better.
        openRatios << server / store;
        std::printf("open round %d: from the store %.1f ms, from the server %.1f ms, %.1f times "
                    "faster\n",
                    round + 1, store, server, server / store);
    }

    // --- receiving 10,000 messages
    int tag = 0;
    // Returns messages per second for handing over all messages, and through writtenMs the time
    // until the store has also written them. 10,000 messages in 2,000 ms give 5,000.
    const auto receiveOnce = [&](bool withStore, double *writtenMs) {
        ChatController chats;
        chats.setSession(&session);
        if (!withStore)
            chats.messageStore()->open(QString());
        chats.messageStore()->flush();
        // The session's store outlives each round, so every run gets new uuids (r1-0, then r2-0)
        // and its messages are new to the store.
        const QString prefix = QStringLiteral("r%1-").arg(++tag);
        // All bodies are built before the timer starts, so composing JSON does not count towards
        // the rate.
        QVector<QString> bodies;
        bodies.reserve(kReceived);
        for (int i = 0; i < kReceived; ++i)
            bodies << QString::fromUtf8(
                QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                          {QStringLiteral("data"), textOf(i)},
                                          {QStringLiteral("send_time"), QStringLiteral("1")},
                                          {QStringLiteral("name"), QStringLiteral("王五")},
                                          {QStringLiteral("uuid"), prefix + QString::number(i)}})
                    .toJson());
        QElapsedTimer timer;
        timer.start();
        // As the receive thread hands them over: a few at a time between event-loop turns.
        for (int i = 0; i < kReceived; ++i) {
            chats.onSingleMessage(bodies.at(i), 3);
            if (i % 20 == 19)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        const double taken = ms(timer);
        // The same timer runs on, so writtenMs includes the hand-over time, while the rate leaves
        // out writes still waiting at this point.
        chats.messageStore()->flush();
        *writtenMs = ms(timer);
        return kReceived / (taken / 1000.0);
    };
    // The chat controllers of the rounds are gone, with their stores, before each next one.
    const auto settle = []() {
        // No exec() runs here, and processEvents() alone can leave deleteLater() deletions
        // waiting, so they are delivered explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    QVector<double> receiveRatios;
    for (int round = 0; round < rounds; ++round) {
        double with = 0, without = 0, written = 0, unused = 0;
        if (round % 2) {
            without = receiveOnce(false, &unused);
            settle();
            with = receiveOnce(true, &written);
        } else {
            with = receiveOnce(true, &written);
            settle();
            without = receiveOnce(false, &unused);
        }
        settle();
        // With over without: 0.9 means the store costs a tenth of the rate, the edge of the
        // target.
        receiveRatios << with / without;
        std::printf("receive round %d: %.0f msg/s with the store (all in the file after %.0f ms), "
                    "%.0f msg/s without, ratio %.3f\n",
                    round + 1, with, written, without, with / without);
    }

    const Stats search = stats(searchRatios);
    const Stats open = stats(openRatios);
    const Stats receive = stats(receiveRatios);
    // Built from one median per round, so its min and max are the best and worst rounds, not
    // single queries.
    const Stats absolute = stats(storeMedians);
    std::printf("\nsearch of %d messages, store / bare SQLite: min %.2f, median %.2f, max %.2f "
                "(target <= 1.2); store median query %.2f ms (min %.2f, max %.2f; target < 50)\n",
                kSearched, search.min, search.median, search.max, absolute.median, absolute.min,
                absolute.max);
    std::printf("open of a %d-message chat, server / store: min %.1f, median %.1f, max %.1f "
                "(target >= 5)\n",
                kChat, open.min, open.median, open.max);
    std::printf("receive rate, with / without the store: min %.3f, median %.3f, max %.3f "
                "(target within 10 %%)\n",
                receive.min, receive.median, receive.max);
    return 0;
}
