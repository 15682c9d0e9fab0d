// One-to-one receiving and sending, and joining rooms, through the program's chat objects
// against a bare gloox client doing the same on the same private Prosody in the same run.
// Prints times, rates, memory per room and the ratios to the bare client.
#include "bench/support/chatbench.h"
#include "im/loginserver.h"
#include "im/outgoingqueue.h"
#include "im/roominvitation.h"
#include "im/singlechat.h"
#include "im/talkroomintface.h"
#include "tests/support/prosodyserver.h"

#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/message.h>
#include <gloox/messagehandler.h>
#include <gloox/mucroom.h>
#include <gloox/mucroomhandler.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QVector>

#include <sys/syscall.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using BenchStats::median;

const int kRooms = 200;
// Measured rounds after one warm-up round; the order within a round alternates.
const int kRounds = 7;
const char *const kPassword = "bench";
const char *const kBody = R"({"type":"text","data":"a benchmark line of chat","send_time":"1",)"
                          R"("name":"Li","uuid":"0f8fad5b-d9cb-469f-a165-70867728950e"})";

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

using ChatBench::cpuMs;
using ChatBench::waitUntil;

// CPU time one thread of this process has used so far, in milliseconds.
double threadCpuMs(const std::thread &thread)
{
    return ChatBench::threadCpuMs(const_cast<std::thread &>(thread).native_handle());
}

// A bare client that has received this many messages wakes the GUI thread's wait.
std::atomic<int> g_wakeAt{std::numeric_limits<int>::max()};

void wakeWaiter()
{
    ChatBench::wake();
}

// Waits for what no event tells (the queue's last acknowledgement, taken on the receive
// thread) with a short look every 5 ms; used only for the tail after the event-driven wait,
// so its few wake-ups add next to nothing to the CPU counted as the program's.
bool pollUntil(const std::function<bool()> &done, int timeoutMs = 120000)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A plain gloox client on a thread of its own: counts messages and room joins, runs work.
class BareClient : public gloox::ConnectionListener,
                   public gloox::MessageHandler,
                   public gloox::MUCRoomHandler
{
public:
    std::atomic<int> received{0};
    std::atomic<int> joined{0};
    std::atomic<bool> online{false};
    std::atomic<pid_t> tid{0};

    // With streamManagement the client acknowledges what it receives, as the program's does.
    BareClient(const TestSupport::ProsodyServer &server, const QString &node,
               bool streamManagement = false)
        : m_jid(utf8(node + "@" + server.domain() + "/bench")), m_host(utf8(server.host())),
          m_port(server.port()), m_ca(utf8(server.caFile())), m_streamManagement(streamManagement)
    {
    }
    ~BareClient() { stop(); }

    bool start()
    {
        m_thread = std::thread([this]() { run(); });
        return pollUntil([this]() { return online.load() || m_ended.load(); }, 20000) && online;
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    void post(std::function<void(gloox::Client *)> work)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.append(std::move(work));
    }
    QString jid() const { return QString::fromStdString(m_jid.bare()); }
    double cpuMs() const { return m_thread.joinable() ? threadCpuMs(m_thread) : 0; }

    void onConnect() override { online = true; }
    void onDisconnect(gloox::ConnectionError) override { m_ended = true; }
    // Loopback only; the name checked would be the address, not the domain.
    bool onTLSConnect(const gloox::CertInfo &) override { return true; }
    void handleMessage(const gloox::Message &msg, gloox::MessageSession *) override
    {
        if (!msg.body().empty() && ++received == g_wakeAt)
            wakeWaiter();
    }
    void handleMUCParticipantPresence(gloox::MUCRoom *, const gloox::MUCRoomParticipant p,
                                      const gloox::Presence &) override
    {
        if ((p.flags & gloox::UserSelf) && ++joined == g_wakeAt)
            wakeWaiter();
    }
    void handleMUCMessage(gloox::MUCRoom *, const gloox::Message &, bool) override {}
    bool handleMUCRoomCreation(gloox::MUCRoom *) override { return true; }
    void handleMUCSubject(gloox::MUCRoom *, const std::string &, const std::string &) override {}
    void handleMUCInviteDecline(gloox::MUCRoom *, const gloox::JID &, const std::string &) override
    {
    }
    void handleMUCError(gloox::MUCRoom *, gloox::StanzaError) override {}
    void handleMUCInfo(gloox::MUCRoom *, int, const std::string &, const gloox::DataForm *) override
    {
    }
    void handleMUCItems(gloox::MUCRoom *, const gloox::Disco::ItemList &) override {}

    std::vector<std::unique_ptr<gloox::MUCRoom>> rooms;

private:
    void run()
    {
        tid = pid_t(::syscall(SYS_gettid));
        gloox::Client client(m_jid, kPassword, m_port);
        client.setServer(m_host);
        client.setPort(m_port);
        client.setCACerts(gloox::StringList{m_ca});
        client.setStreamManagement(m_streamManagement, false);
        client.registerConnectionListener(this);
        client.registerMessageHandler(this);
        if (client.connect(false)) {
            while (!m_stop) {
                QVector<std::function<void(gloox::Client *)>> work;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    work.swap(m_queue);
                }
                for (const auto &w : work)
                    w(&client);
                // 5 ms: work posted waits at most that long, and the idle loop stays cheap.
                if (client.recv(5000) != gloox::ConnNoError)
                    break;
            }
        }
        rooms.clear();
        client.disconnect();
        m_ended = true;
    }

    gloox::JID m_jid;
    std::string m_host;
    int m_port;
    std::string m_ca;
    bool m_streamManagement;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
    std::mutex m_mutex;
    QVector<std::function<void(gloox::Client *)>> m_queue;
};

// With withThread each message carries an id and a thread of its own, as the program's do.
void sendMany(BareClient &from, const QString &to, int count, bool withThread = false)
{
    const gloox::JID target(utf8(to));
    from.post([target, count, withThread](gloox::Client *client) {
        for (int i = 0; i < count; ++i) {
            if (!withThread) {
                client->send(gloox::Message(gloox::Message::Chat, target, kBody));
                continue;
            }
            gloox::Message message(gloox::Message::Chat, target, kBody, gloox::EmptyString,
                                   "bench" + client->getID());
            message.setID(client->getID());
            client->send(message);
        }
        // Asks for the acknowledgement of the batch, as the program's queue does.
        client->reqStreamManagement();
    });
}

// Wall-clock and server CPU time of each measured round of one side.
struct Series
{
    QVector<double> wallMs;
    QVector<double> serverMs;
    QVector<double> clientMs; // CPU time of the side measured
};

// CPU time of the side measured so far: a bare client's thread, or the whole process but
// the bare clients' threads (the program's GUI and receive threads).
using CpuClock = std::function<double()>;

// Runs start(), then waits until done() holds; records the times unless warming up.
void measure(Series &series, bool record, qint64 serverPid, const CpuClock &side,
             const std::function<void()> &start, const std::function<bool()> &done)
{
    const double cpuBefore = cpuMs(QString::number(serverPid));
    const double sideBefore = side();
    QElapsedTimer timer;
    timer.start();
    start();
    waitUntil(done);
    const double wall = timer.nsecsElapsed() / 1e6;
    if (record) {
        series.wallMs << wall;
        series.serverMs << cpuMs(QString::number(serverPid)) - cpuBefore;
        series.clientMs << side() - sideBefore;
    }
}

// The median of the per-round ratios ours/base, with their smallest and largest.
void printRatio(const char *what, const char *target, const Series &base, const Series &ours)
{
    QVector<double> ratios;
    for (int i = 0; i < base.wallMs.size(); ++i)
        ratios << ours.wallMs.at(i) / base.wallMs.at(i);
    std::sort(ratios.begin(), ratios.end());
    std::printf("  %s ratio (%s): %.2f  (rounds %.2f to %.2f)\n", what, target, median(ratios),
                ratios.first(), ratios.last());
}

void printSide(const char *what, const Series &s, int messages)
{
    const double wall = median(s.wallMs);
    std::printf("  %-44s %6.0f ms  %7.0f messages/s  client CPU %5.1f us/message  server CPU "
                "%5.0f ms\n",
                what, wall, messages * 1000.0 / wall, median(s.clientMs) * 1000.0 / messages,
                median(s.serverMs));
}

} // namespace

int main(int argc, char *argv[])
{
    // A home of its own, so the settings written for the private server stay there.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    // Optional first argument: messages per round (10 000 by default).
    const int kMessages = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    g_wakeAt = kMessages;

    // The room handlers print their diagnostics on standard output; keep them out of the
    // figures until the end.
    std::fflush(stdout);
    const int figures = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);

    TestSupport::ProsodyServer server;
    if (!server.start()) {
        std::fprintf(stderr, "Prosody did not start\n%s\n", qPrintable(server.log()));
        return 1;
    }
    for (const char *node : {"1001pq27", "1001pq35", "1001pq36", "1001pq37"})
        server.createAccount(QString::fromLatin1(node), kPassword);
    server.writeClientSettings();

    // Every bare client has the program's stream features: stream management on.
    BareClient sender(server, "1001pq35", true);
    BareClient bare(server, "1001pq36", true);
    BareClient acking(server, "1001pq37", true);
    if (!sender.start() || !bare.start() || !acking.start()) {
        std::fprintf(stderr, "bare clients did not sign in\n");
        return 1;
    }
    QObject receiver;
    bool ok = false;
    QObject::connect(
        LoginServer::instance(), &LoginServer::sigGetConReason, &receiver,
        [&ok](const QString &r) { ok = ok || r == QStringLiteral("即时通讯服务连接成功"); },
        Qt::QueuedConnection);
    int chatCount = 0;
    QObject::connect(SingleChat::instance(), &SingleChat::getSingleMsg, &receiver,
                     [&chatCount]() { ++chatCount; });
    LoginServer::instance()->loginSeverfunction("27", kPassword, server.domain(), server.host(),
                                                server.portText(), "1001");
    if (!waitUntil([&ok]() { return ok; }, 20000)) {
        std::fprintf(stderr, "the program's client did not sign in\n");
        return 1;
    }
    const QString clientJid = "1001pq27@" + server.domain();

    const qint64 serverPid = server.pid();
    const CpuClock ackingCpu = [&acking]() { return acking.cpuMs(); };
    const CpuClock oursCpu = [&]() {
        return ChatBench::processCpuMs() - sender.cpuMs() - bare.cpuMs() - acking.cpuMs();
    };
    Series baseReceive, oursReceive, baseSend, oursSend;
    for (int round = 0; round <= kRounds; ++round) {
        const bool record = round > 0;
        // The same messages (an id and a thread each) to a bare client with the same stream
        // features, and to the program's client.
        auto receiveBare = [&]() {
            measure(
                baseReceive, record, serverPid, ackingCpu,
                [&]() {
                    acking.received = 0;
                    sendMany(sender, acking.jid(), kMessages, true);
                },
                [&]() { return acking.received >= kMessages; });
        };
        auto receiveOurs = [&]() {
            measure(
                oursReceive, record, serverPid, oursCpu,
                [&]() {
                    chatCount = 0;
                    sendMany(sender, clientJid, kMessages, true);
                },
                [&]() { return chatCount >= kMessages; });
        };
        // The same messages from a bare client that asks for its acknowledgement, and through
        // sendMsg, whose queue keeps each until it is acknowledged.
        auto sendBare = [&]() {
            measure(
                baseSend, record, serverPid, ackingCpu,
                [&]() {
                    bare.received = 0;
                    sendMany(acking, bare.jid(), kMessages, true);
                },
                [&]() { return bare.received >= kMessages; });
        };
        auto sendOurs = [&]() {
            measure(
                oursSend, record, serverPid, oursCpu,
                [&]() {
                    bare.received = 0;
                    for (int i = 0; i < kMessages; ++i)
                        SingleChat::instance()->sendMsg(0, "a benchmark line of chat", bare.jid(),
                                                        "u", false, "Li");
                },
                [&]() {
                    return bare.received >= kMessages &&
                           pollUntil([]() { return OutgoingQueue::instance()->pending() == 0; });
                });
        };
        // Alternating which side goes first keeps a drifting machine from favouring one.
        if (round % 2 == 0) {
            receiveBare();
            receiveOurs();
            sendBare();
            sendOurs();
        } else {
            receiveOurs();
            receiveBare();
            sendOurs();
            sendBare();
        }
    }

    // Rooms: the registry, then bare MUCRoom objects.
    qint64 before = residentBytes();
    QElapsedTimer timer;
    timer.start();
    QStringList keys;
    for (int i = 0; i < kRooms; ++i) {
        keys << QStringLiteral("ours%1@%2").arg(i).arg(server.conferenceDomain());
        TalkRoomIntface::instance()->_bAddGroudRoom(keys.last(), QString());
    }
    pollUntil([&keys]() {
        return std::all_of(keys.begin(), keys.end(), [](const QString &k) {
            return RoomInvitation::instance()->isJoined(k);
        });
    });
    const double oursRooms = timer.nsecsElapsed() / 1e6;
    const qint64 oursRoomBytes = residentBytes() - before;

    // The bare client's rooms on a server of their own: joins get slower as a service holds
    // more rooms, so each side starts from an empty one.
    TestSupport::ProsodyServer roomServer;
    if (!roomServer.start() || !roomServer.createAccount("1001pq36", kPassword)) {
        std::fprintf(stderr, "second Prosody did not start\n");
        return 1;
    }
    BareClient roomClient(roomServer, "1001pq36");
    if (!roomClient.start()) {
        std::fprintf(stderr, "bare room client did not sign in\n");
        return 1;
    }
    before = residentBytes();
    timer.start();
    roomClient.post([&roomClient, &roomServer](gloox::Client *client) {
        for (int i = 0; i < kRooms; ++i) {
            auto room = std::make_unique<gloox::MUCRoom>(
                client,
                gloox::JID(utf8(QStringLiteral("base%1@%2/1001pq36")
                                    .arg(i)
                                    .arg(roomServer.conferenceDomain()))),
                &roomClient);
            room->join();
            roomClient.rooms.push_back(std::move(room));
        }
    });
    g_wakeAt = kRooms;
    waitUntil([&]() { return roomClient.joined >= kRooms; });
    const double baseRooms = timer.nsecsElapsed() / 1e6;
    const qint64 baseRoomBytes = residentBytes() - before;

    std::fflush(stdout);
    dup2(figures, STDOUT_FILENO);
    close(figures);
    std::printf("one-to-one, %d messages, median of %d rounds after a warm-up round\n", kMessages,
                kRounds);
    printSide("receiving, bare gloox client, same features:", baseReceive, kMessages);
    printSide("receiving, getSingleMsg on the GUI thread:", oursReceive, kMessages);
    printRatio("receiving", "target at most 1.1, and at least 5000 messages/s", baseReceive,
               oursReceive);
    printSide("sending, bare gloox client, same features:", baseSend, kMessages);
    printSide("sending, sendMsg until all are acknowledged:", oursSend, kMessages);
    printRatio("sending", "target at most 1.1, and at least 5000 messages/s", baseSend, oursSend);
    std::printf("rooms, %d joined\n", kRooms);
    std::printf("  bare MUCRoom objects: %.0f ms, %.2f ms and %.1f KiB per room\n", baseRooms,
                baseRooms / kRooms, baseRoomBytes / 1024.0 / kRooms);
    std::printf("  room registry:        %.0f ms, %.2f ms and %.1f KiB per room\n", oursRooms,
                oursRooms / kRooms, oursRoomBytes / 1024.0 / kRooms);
    std::printf("  time ratio: %.2f\n", oursRooms / baseRooms);

    LoginServer::instance()->shutdown();
    roomClient.stop();
    acking.stop();
    bare.stop();
    sender.stop();
    return 0;
}
