// One-to-one throughput of the program's XMPP layer against a bare gloox client with the same
// stream features (TLS, stream management acknowledging what it receives) in a process of
// its own (bench_glooxpeer), on the same private Prosody, in alternating rounds.
//   receiving: the same messages (an id and a thread each, then a request for their
//     acknowledgement) sent to the bare client and to the program's client, which hands
//     each to the GUI thread as getSingleMsg;
//   sending: the same messages from a plain gloox client and through sendMsg, whose queue
//     keeps each until the server acknowledges it.
// Prints the wall time (the server's pace) and the CPU time per message of each side from
// the kernel, with min, median and max of the per-round ratios; asserts nothing.
#include "bench/support/chatbench.h"
#include "im/loginserver.h"
#include "im/outgoingqueue.h"
#include "im/singlechat.h"
#include "shell/fileio.h"
#include "tests/support/prosodyserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using namespace ChatBench;

const char *const kPassword = "benchpass";
// Measured rounds after one warm-up round; the order within a round alternates.
const int kRounds = 7;

// The bare gloox client's process: its CPU time from the kernel, to the nanosecond.
class PeerProcess
{
public:
    bool start(const TestSupport::ProsodyServer &server, const QString &node, int batch)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this]() {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                if (line == "online")
                    m_online = true;
                else if (line.startsWith("received "))
                    m_received = line.mid(9).toInt();
            }
        });
        m_process.start(QCoreApplication::applicationDirPath() + "/bench_glooxpeer",
                        {server.host(), server.portText(), server.domain(), server.caFile(), node,
                         QString::fromLatin1(kPassword), QString::number(batch)});
        return waitUntil([this]() { return m_online || m_process.state() == QProcess::NotRunning; },
                         20000) &&
               m_online;
    }
    ~PeerProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    int received() const { return m_received; }
    // The process's run time so far (/proc/<pid>/schedstat of its one thread), in ms.
    double cpuMs() const
    {
        QFile stat(QStringLiteral("/proc/%1/schedstat").arg(m_process.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        return stat.readAll().split(' ').value(0).toLongLong() / 1e6;
    }

private:
    QProcess m_process;
    bool m_online = false;
    int m_received = 0;
};

// Wall-clock, server and side CPU time of each measured round of one side.
struct Series
{
    QVector<double> wallMs, serverMs, cpuMs;
};

void printSide(const char *what, const Series &s, int n)
{
    const double wall = BenchStats::median(s.wallMs);
    std::printf("  %-46s wall %6.0f ms (%6.0f msg/s)  CPU %6.1f us/msg  server CPU %5.0f ms\n",
                what, wall, n * 1000.0 / wall, BenchStats::median(s.cpuMs) * 1000.0 / n,
                BenchStats::median(s.serverMs));
}

void printRatios(const char *what, const Series &base, const Series &ours)
{
    QVector<double> wall, cpu;
    for (int i = 0; i < base.wallMs.size(); ++i) {
        wall << ours.wallMs.at(i) / qMax(base.wallMs.at(i), 1e-3);
        cpu << ours.cpuMs.at(i) / qMax(base.cpuMs.at(i), 1e-3);
    }
    std::printf("  %s ratios, per round:\n", what);
    printSpread("  wall time (target at most 1.1):", wall, "");
    printSpread("  CPU per message (target at most 1.5):", cpu, "");
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    isolate(home);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    QGuiApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    MutedOutput muted;

    QDir().mkpath(FileIo::documentsLocation());
    FileIo().initDataFolder();
    TestSupport::ProsodyServer server;
    if (!server.start()) {
        std::fprintf(stderr, "Prosody did not start\n");
        return 1;
    }
    for (const char *node : {"1001pq1", "1001pq2", "1001pq3", "1001pq4"})
        server.createAccount(QString::fromLatin1(node), QString::fromLatin1(kPassword));
    server.writeClientSettings();

    int delivered = 0;
    QObject::connect(SingleChat::instance(), &SingleChat::getSingleMsg, &app,
                     [&](const QString &, int) { ++delivered; });
    if (!signIn(server, QStringLiteral("1"), QString::fromLatin1(kPassword))) {
        std::fprintf(stderr, "the client did not log in\n");
        return 1;
    }
    Peer sender(server, QStringLiteral("1001pq2"), kPassword);
    Peer peer(server, QStringLiteral("1001pq4"), kPassword);
    PeerProcess bare;
    if (!sender.start() || !peer.start() || !bare.start(server, QStringLiteral("1001pq3"), n)) {
        std::fprintf(stderr, "the bare clients did not log in\n");
        return 1;
    }
    peer.wakeAt = -1;

    const qint64 serverPid = server.pid();
    const std::function<double()> programCpu = [&]() {
        return processCpuMs() - sender.cpuMs() - peer.cpuMs();
    };
    Series bareReceive, clientReceive, bareSend, clientSend;
    int tag = 0;
    auto measure = [&](Series &series, bool record, const std::function<double()> &side,
                       const std::function<void()> &start, const std::function<bool()> &done) {
        const double serverBefore = cpuMs(QString::number(serverPid));
        const double sideBefore = side();
        QElapsedTimer clock;
        clock.start();
        start();
        waitUntil(done, 600000);
        const double wall = clock.nsecsElapsed() / 1e6;
        if (record) {
            series.wallMs << wall;
            series.serverMs << cpuMs(QString::number(serverPid)) - serverBefore;
            series.cpuMs << side() - sideBefore;
        }
    };
    for (int round = 0; round <= kRounds; ++round) {
        const bool record = round > 0;
        auto receiveBare = [&]() {
            const int start = bare.received();
            measure(
                bareReceive, record, [&]() { return bare.cpuMs(); },
                [&]() { sender.sendMany("1001pq3@" + server.domain(), QString::number(++tag), n); },
                [&]() { return bare.received() >= start + n; });
        };
        auto receiveOurs = [&]() {
            const int start = delivered;
            measure(
                clientReceive, record, programCpu,
                [&]() { sender.sendMany("1001pq1@" + server.domain(), QString::number(++tag), n); },
                [&]() { return delivered >= start + n; });
        };
        auto sendBare = [&]() {
            const int start = peer.received;
            peer.wakeAt = start + n;
            measure(
                bareSend, record, [&]() { return sender.cpuMs(); },
                [&]() { sender.sendMany(peer.bareJid(), QString::number(++tag), n); },
                [&]() { return peer.received >= start + n; });
        };
        auto sendOurs = [&]() {
            const int start = peer.received;
            peer.wakeAt = start + n;
            measure(
                clientSend, record, programCpu,
                [&]() {
                    for (int i = 0; i < n; ++i)
                        SingleChat::instance()->sendMsg(0, QStringLiteral("message %1").arg(i),
                                                        peer.bareJid(),
                                                        QStringLiteral("u-%1-%2").arg(tag).arg(i),
                                                        false, QStringLiteral("bench"));
                    ++tag;
                },
                [&]() { return peer.received >= start + n; });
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
    muted.restore();
    std::printf("%d one-to-one messages per round, %d rounds after a warm-up round, medians;\n"
                "the baseline is a bare gloox client in a process of its own with the program's\n"
                "stream features (TLS, stream management), sent the program's message form\n",
                n, kRounds);
    printSide("receiving, bare gloox client:", bareReceive, n);
    printSide("receiving, the program (getSingleMsg on GUI):", clientReceive, n);
    printRatios("receiving", bareReceive, clientReceive);
    printSide("sending, bare gloox client:", bareSend, n);
    printSide("sending, the program (sendMsg, acknowledged):", clientSend, n);
    printRatios("sending", bareSend, clientSend);

    LoginServer::instance()->shutdown();
    peer.stop();
    sender.stop();
    return 0;
}
