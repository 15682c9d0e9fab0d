/*
 * Times how long a batch of chat messages takes to arrive, in wall-clock time and in the server's
 * CPU time, for the program's client and for plain gloox clients on one Prosody server. The
 * program's client works through the main thread's Qt event loop, while each BareClient runs on
 * its own thread and shares only atomic flags and counters with it. main prepares a private home,
 * the accounts and the settings, logs everyone in, then runs the rounds. Each timing starts a
 * batch and polls a running count until the whole batch is in; the per-round figures gather in
 * Series, which report compares in pairs.
 */
#include "im/loginserver.h"
#include "im/singlechat.h"
#include "shell/fileio.h"
#include "tests/support/prosodyserver.h"

#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/message.h>
#include <gloox/messagehandler.h>
#include <gloox/tlsdefault.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include <unistd.h>

namespace {

const char *const kPassword = "benchpass";
// Measured rounds after one warm-up round; the order within a round alternates.
const int kRounds = 7;

// Bodies differ only in their number: body(7) carries the data "message 7". The send_time is
// constant, so no clock is read while sending.
QString body(int i)
{
    return QStringLiteral("{\"type\":\"text\",\"data\":\"message %1\",\"send_time\":\"1\"}").arg(i);
}

// A plain gloox client driven by its own thread with the library's own TCP connection: the
// baseline the client's loop is measured against.
class BareClient : public gloox::ConnectionListener, public gloox::MessageHandler
{
public:
    // With wakeable, the client uses the program's connection instead of the library's; with
    // streamManagement it acknowledges what it receives, as the program's client does.
    BareClient(const TestSupport::ProsodyServer &server, const QString &node, bool wakeable = false,
               bool streamManagement = true)
        : m_client(gloox::JID((node + "@" + server.domain() + "/bench").toStdString()), kPassword,
                   -1)
    {
        if (wakeable) {
            LoginServer::prepareClient(&m_client, server.host(), server.port(), server.domain());
        } else {
            // init comes before setCACerts because the CA list goes into the TLS context that init
            // sets up. The client owns tls once setEncryptionImpl has it, so nothing here deletes
            // it.
            m_client.setServer(server.host().toStdString());
            m_client.setPort(server.port());
            auto *tls = new gloox::TLSDefault(&m_client, server.domain().toStdString());
            tls->init();
            tls->setCACerts({server.caFile().toStdString()});
            m_client.setEncryptionImpl(tls);
        }
        // The second argument turns stream resumption off, so a dropped connection is not picked
        // up again.
        m_client.setStreamManagement(streamManagement, false);
        m_client.registerConnectionListener(this);
        m_client.registerMessageHandler(this);
        // The thread starts last, because it uses m_client at once and the encryption and both
        // listeners must be in place by then. connect(false) returns instead of running the
        // receive loop, which leaves room to look at m_stop and m_toSend between short recv calls.
        m_thread = std::thread([this]() {
            if (!m_client.connect(false))
                return;
            while (!m_stop && m_client.recv(100) == gloox::ConnNoError) {
                if (m_toSend.load() > 0)
                    sendAll();
            }
            m_client.disconnect();
        });
    }

    // The join has to come before the members go, since the thread still uses m_client, and
    // destroying a joinable std::thread ends the process.
    ~BareClient()
    {
        m_stop = true;
        m_thread.join();
    }

    // Polls 300 times at 50 ms, so it gives up after about 15 s and returns false.
    bool waitOnline()
    {
        for (int i = 0; i < 300 && !m_online; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return m_online;
    }

    // Sends n messages to node from the client's own thread.
    void send(const QString &node, const QString &domain, int n)
    {
        // The target is written before the count: m_to is a plain member, and the client's thread
        // reads it only after seeing a positive m_toSend. Another call has to wait until the
        // previous batch is out, as sendAll reads m_to for each message.
        m_to = gloox::JID((node + "@" + domain).toStdString());
        m_toSend = n;
    }

    int received() const { return m_received; }

    // gloox calls these handlers on the client's thread, from within its receive loop, while the
    // main thread reads m_online and m_received; hence the atomics.
    void onConnect() override { m_online = true; }
    void onDisconnect(gloox::ConnectionError) override { m_online = false; }
    // Returning false here ends the connection, so the server's certificate must verify against
    // the CA file given to the client.
    bool onTLSConnect(const gloox::CertInfo &info) override { return info.status == gloox::CertOk; }
    void handleMessage(const gloox::Message &msg, gloox::MessageSession *) override
    {
        // Other message types and empty bodies must not count, or a round would end before its n
        // messages are in.
        if (msg.subtype() == gloox::Message::Chat && !msg.body().empty())
            ++m_received;
    }

private:
    void sendAll()
    {
        // Reading and clearing in one step sends each requested batch once; a request stored
        // during the loop below stays for the next pass of the receive loop.
        const int n = m_toSend.exchange(0);
        // The program's message form: an id and a thread each, and an acknowledgement asked
        // for after the batch.
        for (int i = 0; i < n; ++i) {
            gloox::Message message(gloox::Message::Chat, m_to, body(i).toStdString(),
                                   gloox::EmptyString, m_client.getID());
            message.setID(m_client.getID());
            m_client.send(message);
        }
        m_client.reqStreamManagement();
    }

    gloox::Client m_client;
    gloox::JID m_to;
    // Assigned in the constructor's body, by which time the atomics declared below are initialised
    // too.
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_online{false};
    std::atomic<int> m_toSend{0};
    std::atomic<int> m_received{0};
};

// Runs the main thread's Qt events between checks, without which no queued signal would reach its
// handler. The result is the time since clock was last started, not since this call, or -1 once
// that passes 600000 ms (ten minutes).
template <typename Done> qint64 waitUntil(Done done, const QElapsedTimer &clock)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (clock.elapsed() > 600000)
            return -1;
    }
    return clock.elapsed();
}

// CPU time the process pid has used so far, in milliseconds.
qint64 cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold spaces, start at the last ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    // The list begins at the state, the third field of the stat line, so indexes 11 and 12 are
    // user and system time in clock ticks. Multiplying first keeps the part below a second: 250
    // ticks at 100 per second give 2500 ms.
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
}

// Sorts its own copy, because report pairs two series by index and needs their round order intact.
// Seven values give the one at index 3; values must not be empty.
template <typename T> T median(QVector<T> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Wall-clock and server CPU time of each measured round of one side.
struct Series
{
    // Index i is the same recorded round in every series, which is what makes per-round ratios
    // possible.
    QVector<qint64> wallMs;
    QVector<qint64> serverMs;
};

// The median of the per-round ratios, with the smallest and largest of them.
void report(const char *what, int n, const Series &baseline, const Series &lumora)
{
    // Pairing by round cancels slow spells that hit both sides. Baselines of 100, 200 and 100 ms
    // against 150, 220 and 300 ms give ratios 1.5, 1.1 and 3.0, so 1.50 is printed, although the
    // two medians, 100 and 220 ms, would give 2.20.
    QVector<double> ratios;
    for (int i = 0; i < baseline.wallMs.size(); ++i)
        ratios << double(lumora.wallMs.at(i)) / double(qMax<qint64>(baseline.wallMs.at(i), 1));
    std::sort(ratios.begin(), ratios.end());
    const qint64 b = qMax<qint64>(median(baseline.wallMs), 1);
    const qint64 l = qMax<qint64>(median(lumora.wallMs), 1);
    std::printf("%-22s %6d messages   baseline %6lld ms (%6.0f/s, server CPU %5lld ms)   "
                "measured %6lld ms (%6.0f/s, server CPU %5lld ms)   ratio %.2f (rounds %.2f to "
                "%.2f)\n",
                what, n, static_cast<long long>(b), n * 1000.0 / b,
                static_cast<long long>(median(baseline.serverMs)), static_cast<long long>(l),
                n * 1000.0 / l, static_cast<long long>(median(lumora.serverMs)), median(ratios),
                ratios.first(), ratios.last());
}

} // namespace

int main(int argc, char **argv)
{
    // A home of its own, so the settings written below never touch the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QGuiApplication app(argc, argv);
    const int n = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 10000;

    QDir().mkpath(FileIo::documentsLocation());
    FileIo().initDataFolder();
    TestSupport::ProsodyServer server;
    if (!server.start()) {
        std::fprintf(stderr, "Prosody did not start\n");
        return 1;
    }
    for (const char *node : {"1001pq1", "1001pq2", "1001pq3", "1001pq4", "1001pq5", "1001pq6"})
        server.createAccount(QString::fromLatin1(node), QString::fromLatin1(kPassword));
    server.writeClientSettings();

    LoginServer *login = LoginServer::instance();
    std::atomic<bool> online{false};
    // The outcome arrives only as text, so online holds just while the latest reason is exactly
    // this success message. With app as context the handler runs on the main thread, inside
    // waitUntil.
    QObject::connect(login, &LoginServer::sigGetConReason, &app, [&](const QString &reason) {
        online = reason == QStringLiteral("即时通讯服务连接成功");
    });
    int delivered = 0;
    QObject::connect(SingleChat::instance(), &SingleChat::getSingleMsg, &app,
                     [&](const QString &, int) { ++delivered; });
    // User 1 of organisation 1001 is the account 1001pq1 created above, the address the client's
    // receive rounds send to.
    login->loginSeverfunction(QStringLiteral("1"), QString::fromLatin1(kPassword), QString(),
                              server.host(), server.portText(), QStringLiteral("1001"));
    QElapsedTimer clock;
    clock.start();
    // The condition turns true after 20 s as well, so online must be checked again afterwards.
    waitUntil([&]() { return online.load() || clock.elapsed() > 20000; }, clock);
    if (!online) {
        std::fprintf(stderr, "the client did not log in\n");
        return 1;
    }

    // The three receivers differ by one step each: the library's connection without stream
    // management, then the program's connection, then that connection with stream management.
    BareClient sender(server, QStringLiteral("1001pq2"));
    BareClient bareReceiver(server, QStringLiteral("1001pq3"), false, false);
    BareClient peer(server, QStringLiteral("1001pq4"));
    BareClient wakeableReceiver(server, QStringLiteral("1001pq5"), true, false);
    BareClient ackingReceiver(server, QStringLiteral("1001pq6"), true, true);
    if (!sender.waitOnline() || !bareReceiver.waitOnline() || !peer.waitOnline() ||
        !wakeableReceiver.waitOnline() || !ackingReceiver.waitOnline()) {
        std::fprintf(stderr, "the bare clients did not log in\n");
        return 1;
    }

    const QString peerJid = QStringLiteral("1001pq4@") + server.domain();
    const qint64 serverPid = server.pid();
    Series bareReceive, wakeableReceive, ackingReceive, clientReceive, bareSend, clientSend;
    // Times start(), then waits for done(); the warm-up round records nothing.
    auto measure = [&](Series &series, bool record, const std::function<void()> &start,
                       const std::function<bool()> &done) {
        // Both CPU readings lie outside the timed stretch, so reading /proc adds nothing to the
        // wall time.
        const qint64 cpuBefore = cpuMs(serverPid);
        clock.restart();
        start();
        const qint64 wall = waitUntil(done, clock);
        if (record) {
            series.wallMs << wall;
            series.serverMs << cpuMs(serverPid) - cpuBefore;
        }
    };
    auto receiveBy = [&](Series &series, bool record, const QString &node,
                         const std::function<int()> &count) {
        // Counts run on over the whole process, so the goal is relative: with n at 10000, a
        // receiver that already has 20000 is done at 30000.
        const int start = count();
        measure(
            series, record, [&]() { sender.send(node, server.domain(), n); },
            [&]() { return count() >= start + n; });
    };
    // Round 0 is the warm-up, so the loop makes kRounds + 1 passes.
    for (int round = 0; round <= kRounds; ++round) {
        const bool record = round > 0;
        auto bare = [&]() {
            receiveBy(bareReceive, record, QStringLiteral("1001pq3"),
                      [&]() { return bareReceiver.received(); });
        };
        auto wakeable = [&]() {
            receiveBy(wakeableReceive, record, QStringLiteral("1001pq5"),
                      [&]() { return wakeableReceiver.received(); });
        };
        auto acking = [&]() {
            receiveBy(ackingReceive, record, QStringLiteral("1001pq6"),
                      [&]() { return ackingReceiver.received(); });
        };
        auto client = [&]() {
            receiveBy(clientReceive, record, QStringLiteral("1001pq1"),
                      [&]() { return delivered; });
        };
        auto bareSending = [&]() {
            receiveBy(bareSend, record, QStringLiteral("1001pq4"),
                      [&]() { return peer.received(); });
        };
        // receiveBy always sends through the bare sender, so this side measures by itself. The
        // same peer counts the arrivals as in bareSending, and the time spent inside the sendMsg
        // calls is part of the result.
        auto clientSending = [&]() {
            const int start = peer.received();
            measure(
                clientSend, record,
                [&]() {
                    for (int i = 0; i < n; ++i)
                        SingleChat::instance()->sendMsg(0, QStringLiteral("message %1").arg(i),
                                                        peerJid, QStringLiteral("u-%1").arg(i),
                                                        false, QStringLiteral("bench"));
                },
                [&]() { return peer.received() >= start + n; });
        };
        // Alternating which side goes first keeps a drifting machine from favouring one.
        if (round % 2 == 0) {
            bare();
            wakeable();
            acking();
            client();
            bareSending();
            clientSending();
        } else {
            client();
            acking();
            wakeable();
            bare();
            clientSending();
            bareSending();
        }
    }
    std::printf("median of %d rounds after a warm-up round; the server's CPU time beside each;\n"
                "every bare client has stream management on (XEP-0198) and sends the program's\n"
                "message form (an id and a thread), as the program's client does\n"
                "  loop only:        the bare client on the program's wakeable connection\n"
                "  acknowledging:    the same, acknowledging as the program's client\n",
                kRounds);
    report("receiving", n, bareReceive, clientReceive);
    report("loop only", n, bareReceive, wakeableReceive);
    report("acknowledging loop", n, bareReceive, ackingReceive);
    // With acknowledgements and the program's connection on both sides, this ratio shows what the
    // program's client adds on top of them.
    report("receiving vs acking", n, ackingReceive, clientReceive);
    report("sending", n, bareSend, clientSend);

    login->shutdown();
    return 0;
}
