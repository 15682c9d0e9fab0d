// A burst of one-to-one messages received with their chat open in the scene (opened, left and
// opened again), against the program's XMPP layer alone receiving the same messages and
// answering with the same receipts, on the same private Prosody, in alternating rounds.
//   CPU per message: the program's CPU time (every thread but the sender's, render thread
//     included) from the first message sent to the last one shown and drawn, per message;
//   at rest: the CPU time and the frames drawn in each of the two seconds after the burst;
//   memory: resident size before the burst, after it, and once the chat has been left for
//     long enough that its messages are let go.
// Prints the figures of each round and the per-round ratios; asserts nothing.
#include "bench/support/chatbench.h"
#include "im/loginserver.h"
#include "im/singlechat.h"
#include "tests/support/prosodyserver.h"
#include "ui/chatcontroller.h"
#include "ui/chatrow.h"
#include "ui/conversationmodel.h"
#include "ui/messagemodel.h"
#include "ui/session.h"
#include "ui/transferitem.h"
#include "ui/transfermodel.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using namespace ChatBench;

const int kRounds = 7;
const char *const kPassword = "bench";

struct Round
{
    double layerUs = 0;  // XMPP layer alone, CPU per message
    double sceneUs = 0;  // chat open in the scene, CPU per message
    int burstFrames = 0; // frames drawn while the burst came in
    double restMs[2] = {0, 0};
    int restFrames[2] = {0, 0};
    double rssBeforeMiB = 0;
    double rssShownMiB = 0;
    double rssLeftMiB = 0;
};

// Voluntary context switches of each thread of this process but one, by thread name.
QHash<QString, qint64> wakeUps(pid_t except)
{
    QHash<QString, qint64> counts;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : tasks) {
        if (tid.toInt() == except)
            continue;
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(tid));
        if (!comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll().trimmed()) + "#" + tid;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                counts[name] += line.mid(24).trimmed().toLongLong();
        }
    }
    return counts;
}

double rssMiB()
{
    return BenchStats::statusField("VmRSS:") / 1024.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    isolate(home);
    QGuiApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("BENCH_VERBOSE"))
        qInstallMessageHandler(quiet);
    // Optional first argument: messages per burst (5,000 by default).
    const int kMessages = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    // Optional second argument: seconds at rest for the wake-up count (30 by default).
    const int kIdleSeconds = argc > 2 ? std::max(1, atoi(argv[2])) : 30;
    double idleWakeUps = 0;
    QString idleWhom;
    MutedOutput muted;

    TestSupport::ProsodyServer server;
    if (!server.start()) {
        std::fprintf(stderr, "Prosody did not start\n%s\n", qPrintable(server.log()));
        return 1;
    }
    for (const char *node : {"1001pq27", "1001pq35"})
        server.createAccount(QString::fromLatin1(node), kPassword);
    server.writeClientSettings();
    Peer sender(server, "1001pq35", kPassword);
    if (!sender.start()) {
        std::fprintf(stderr, "the sender did not sign in\n");
        return 1;
    }
    if (!signIn(server, QStringLiteral("27"), QString::fromLatin1(kPassword))) {
        std::fprintf(stderr, "the program's client did not sign in\n");
        return 1;
    }
    const QString clientJid = "1001pq27@" + server.domain();
    const QString peer = QStringLiteral("1001pq35");
    const QString peerJid = peer + "@" + server.domain();

    // The OA server is not needed: the chat's history is taken as all there.
    Session session;
    session.begin(QStringLiteral("zhangsan"), QStringLiteral("http://127.0.0.1:9"),
                  QStringLiteral("bench"),
                  QJsonObject{{QStringLiteral("userId"), QStringLiteral("27")},
                              {QStringLiteral("orgId"), QStringLiteral("1001")},
                              {QStringLiteral("userName"), QStringLiteral("张三")}});

    qmlRegisterUncreatableType<MessageModel>("Lumora.Models", 1, 0, "MessageModel", "bench");
    ChatRow::registerForQml();
    qmlRegisterUncreatableType<TransferItem>("Lumora.Transfers", 1, 0, "TransferItem", "bench");
    qmlRegisterUncreatableType<TransferModel>("Lumora.Transfers", 1, 0, "TransferModel", "bench");
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(800, 700);
    view.setSource(QUrl::fromLocalFile(QStringLiteral(LUMORA_BIN_DIR "/qml/chat/MessageList.qml")));
    QQuickItem *list = view.rootObject();
    if (!list) {
        std::fprintf(stderr, "the message list did not load\n");
        for (const QQmlError &error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    int frames = 0;
    QObject::connect(&view, &QQuickWindow::frameSwapped, [&frames]() { ++frames; });
    view.show();
    waitUntil([&frames]() { return frames > 0; });

    const std::function<double()> programCpu = [&sender]() {
        return processCpuMs() - sender.cpuMs();
    };

    // Wake-ups at rest: signed in, the chat shown, nothing arriving. Every thread's
    // voluntary context switches but the sender's, over idleSeconds.
    {
        ChatController chats;
        chats.setSession(&session);
        chats.open(peer, QStringLiteral("李四"), false);
        chats.current()->setHistoryComplete(true);
        list->setProperty("model", QVariant::fromValue<QObject *>(chats.current()));
        idle(3000);
        const QHash<QString, qint64> before = wakeUps(sender.tid);
        idle(kIdleSeconds * 1000);
        const QHash<QString, qint64> after = wakeUps(sender.tid);
        qint64 total = 0;
        QStringList woke;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const qint64 n = it.value() - before.value(it.key());
            total += n;
            if (n > 0)
                woke << QStringLiteral("%1 %2").arg(it.key()).arg(n);
        }
        idleWakeUps = double(total) / kIdleSeconds;
        idleWhom = woke.join(QStringLiteral(", "));
        list->setProperty("model", QVariant());
        chats.close();
    }

    QVector<Round> rounds;
    int tag = 0;
    for (int round = 0; round <= kRounds; ++round) {
        Round figures;
        // The XMPP layer alone: each message read for its uuid and answered with a receipt.
        auto layer = [&]() {
            int got = 0;
            QObject alone;
            QObject::connect(SingleChat::instance(), &SingleChat::getSingleMsg, &alone,
                             [&got, &peerJid](const QString &body, int) {
                                 const QString uuid = QJsonDocument::fromJson(body.toUtf8())
                                                          .object()
                                                          .value(QStringLiteral("uuid"))
                                                          .toString();
                                 if (!uuid.isEmpty())
                                     SingleChat::instance()->_slot_Msgcallbcak(peerJid, uuid);
                                 ++got;
                             });
            const double before = programCpu();
            sender.sendMany(clientJid, QStringLiteral("l%1-").arg(++tag), kMessages);
            waitUntil([&]() { return got >= kMessages; });
            figures.layerUs = (programCpu() - before) * 1000.0 / kMessages;
        };
        // The whole program: the chat controller, the conversation list and the open chat.
        auto scene = [&]() {
            ChatController chats;
            chats.setSession(&session);
            ConversationModel conversations;
            QObject::connect(&chats, &ChatController::messageAdded, &conversations,
                             &ConversationModel::noteMessage);
            // Opened, left for another chat and opened again, as a user does.
            const QString other = QStringLiteral("1001pq89");
            for (const QString &key : {peer, other, peer}) {
                chats.open(key, QStringLiteral("李四"), false);
                if (chats.current()->rowCount() == 0) {
                    // Some history, as a chat opened again shows.
                    QVector<ChatRow> history;
                    for (int i = 0; i < 60; ++i) {
                        ChatRow row;
                        row.uuid = QStringLiteral("h%1-%2").arg(tag).arg(i);
                        row.text = QStringLiteral("history line %1").arg(i);
                        row.senderId = key;
                        row.senderName = QStringLiteral("李四");
                        row.sendTime = QDateTime::currentSecsSinceEpoch() - 3600 + i;
                        history.append(row);
                    }
                    chats.current()->addOlder(history);
                }
                chats.current()->setHistoryComplete(true);
                chats.current()->setLoadingOlder(false);
                list->setProperty("model", QVariant::fromValue<QObject *>(chats.current()));
                idle(200);
            }
            MessageModel *model = chats.current();
            figures.rssBeforeMiB = rssMiB();
            const double before = programCpu();
            const int framesBefore = frames;
            sender.sendMany(clientJid, QStringLiteral("s%1-").arg(++tag), kMessages);
            const int shownBefore = model->rowCount();
            waitUntil([&]() { return model->rowCount() >= shownBefore + kMessages; });
            const int drawn = frames;
            figures.burstFrames = drawn - framesBefore;
            view.update();
            waitUntil([&]() { return frames > drawn; });
            figures.sceneUs = (programCpu() - before) * 1000.0 / kMessages;
            figures.rssShownMiB = rssMiB();
            for (int second = 0; second < 2; ++second) {
                const double cpu = programCpu();
                const int at = frames;
                idle(1000);
                figures.restMs[second] = programCpu() - cpu;
                figures.restFrames[second] = frames - at;
            }
            // Left for four other chats: its messages are let go.
            list->setProperty("model", QVariant());
            for (int i = 0; i < 4; ++i) {
                chats.open(QStringLiteral("1001pq%1").arg(90 + i), QStringLiteral("同事"), false);
                chats.current()->setHistoryComplete(true);
            }
            idle(300);
            figures.rssLeftMiB = rssMiB();
            chats.close();
        };
        if (round % 2 == 0) {
            layer();
            scene();
        } else {
            scene();
            layer();
        }
        if (round > 0)
            rounds << figures;
    }

    muted.restore();
    std::printf("a burst of %d one-to-one messages, %d rounds after a warm-up round\n", kMessages,
                kRounds);
    QVector<double> layerUs, sceneUs, ratios, rest0, rest1, frames0, frames1, shown, left;
    for (const Round &r : qAsConst(rounds)) {
        std::printf(
            "  round: layer %.1f us, chat open %.1f us per message (%d frames); at rest %.0f ms "
            "(%d frames) then %.0f ms (%d frames); RSS %.1f, %.1f, %.1f MiB\n",
            r.layerUs, r.sceneUs, r.burstFrames, r.restMs[0], r.restFrames[0], r.restMs[1],
            r.restFrames[1], r.rssBeforeMiB, r.rssShownMiB, r.rssLeftMiB);
        layerUs << r.layerUs;
        sceneUs << r.sceneUs;
        ratios << r.sceneUs / r.layerUs;
        rest0 << r.restMs[0];
        rest1 << r.restMs[1];
        frames0 << r.restFrames[0];
        frames1 << r.restFrames[1];
        shown << r.rssShownMiB - r.rssBeforeMiB;
        left << r.rssLeftMiB - r.rssBeforeMiB;
    }
    std::printf("at rest, signed in, the chat shown: %.2f wake-ups per second over %d s (%s)\n",
                idleWakeUps, kIdleSeconds, qPrintable(idleWhom));
    printSpread("XMPP layer alone, receipts answered (CPU):", layerUs, "us/msg");
    printSpread("chat open in the scene (CPU):", sceneUs, "us/msg");
    printSpread("ratio chat open / layer (target at most 2):", ratios, "");
    printSpread("CPU in the first second after the burst:", rest0, "ms");
    printSpread("frames in the first second after:", frames0, "");
    printSpread("CPU in the second second after (idle ~0):", rest1, "ms");
    printSpread("frames in the second second after (0):", frames1, "");
    printSpread("memory growth with the burst shown:", shown, "MiB");
    printSpread("memory growth after leaving the chat:", left, "MiB");

    LoginServer::instance()->shutdown();
    sender.stop();
    return 0;
}
