#include "chatpeer.h"

#include "im/loginserver.h"
#include "im/outgoingqueue.h"
#include "im/singlechat.h"
#include "shell/fileio.h"
#include "tests/support/prosodyserver.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

const QString kPassword = QStringLiteral("pw-outage");

// One run of the matrix: the server goes away while both sides send numbered messages at a
// steady rate, and comes back.
struct Scenario
{
    // "freeze" (SIGSTOP), "kill" (SIGKILL, then started again), "stop", or "blackhole"
    // (packets to and from the server's port dropped on loopback, in a network namespace of
    // the scenario's own)
    QString outage;
    int count = 1000;     // messages each side sends
    int intervalMs = 100; // between two messages of one side
    int outageMs = 50000; // how long the server is away
    int ackTimeoutMs = 6000;
    int heartbeatMs = 10000;
    int settleMs = 150000; // how long to wait for the last messages after the sending ended
};

// Counts what one side received of the numbers 1..count: the distinct numbers, those seen
// twice, and among those how many came again under the same stanza id.
struct Tally
{
    // Maps a number to the id of its first arrival. Later arrivals leave the entry alone, so every
    // repeat is compared with the first one, and the size is the count of distinct numbers.
    QHash<int, QString> firstId;
    int duplicates = 0;
    int duplicatesSameId = 0;

    void add(int number, const QString &id)
    {
        // numberOf gives 0 for a body that carries no number, so anything that is not a numbered
        // message is dropped here.
        if (number <= 0)
            return;
        const auto it = firstId.constFind(number);
        if (it == firstId.constEnd()) {
            firstId.insert(number, id);
            return;
        }
        ++duplicates;
        // An empty id never counts as a match. The client's tally is fed with empty ids, so its
        // duplicatesSameId stays 0 and only the peer's figure says anything.
        if (!id.isEmpty() && *it == id)
            ++duplicatesSameId;
    }
    // Walks 1..count and counts the holes: with count 5 and 1, 2 and 4 received, 3 and 5 are
    // missing and the result is 2. Numbers above count have no influence.
    int lost(int count) const
    {
        int missing = 0;
        for (int i = 1; i <= count; ++i)
            missing += firstId.contains(i) ? 0 : 1;
        return missing;
    }
};

// Whether this process sees no network but loopback (a network namespace of its own, as
// unshare -n gives), so that dropping packets there touches nothing outside the test.
bool ownNetwork()
{
    QFile devices(QStringLiteral("/proc/self/net/dev"));
    if (!devices.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = devices.readAll().split('\n');
    int interfaces = 0;
    for (const QByteArray &line : lines) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        ++interfaces;
        if (line.left(colon).trimmed() != "lo")
            return false;
    }
    return interfaces == 1;
}

// Runs nft with a script on standard input; true when it succeeded.
bool nft(const QByteArray &script)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("nft"), {QStringLiteral("-f"), QStringLiteral("-")});
    if (!process.waitForStarted(5000))
        return false;
    process.write(script);
    process.closeWriteChannel();
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Packets to and from port on loopback vanish: neither side hears a refusal or a reset.
bool blackHole(quint16 port)
{
    const QByteArray p = QByteArray::number(port);
    return nft("table inet lumora_blackhole {\n"
               " chain out { type filter hook output priority 0; policy accept;\n"
               "  tcp dport " +
               p + " drop\n  tcp sport " + p + " drop\n }\n}\n");
}

bool restoreNetwork()
{
    return nft("delete table inet lumora_blackhole\n");
}

// The number travels as a JSON string, so {"data":"17"} gives 17. A body that is no JSON, has no
// data, or holds data of another type ends as an empty string and therefore as 0.
int numberOf(const QString &body)
{
    return QJsonDocument::fromJson(body.toUtf8()).object().value("data").toString().toInt();
}

// The peer process of tests/im/outagepeer.py.
class OutagePeer
{
public:
    // An empty resource lets the server name one at each sign-in.
    OutagePeer(const TestSupport::ProsodyServer &server, const QString &node, const QString &target,
               const QString &resource = QStringLiteral("peer"))
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this]() { read(); });
        m_process.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(LUMORA_SOURCE_DIR "/tests/im/outagepeer.py"),
             node + "@" + server.domain() + (resource.isEmpty() ? QString() : "/" + resource),
             kPassword, server.host(), server.portText(), server.caFile(), target});
    }
    ~OutagePeer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
    void send(int number) { m_process.write("{\"send\": " + QByteArray::number(number) + "}\n"); }
    bool online() const { return m_online; }
    Tally tally;

private:
    // Cuts the output into lines, because a read can end in the middle of one. If {"event":"on
    // arrives first, no newline is found and the piece stays in m_pending until the rest follows.
    // A line that does not parse becomes an empty object and matches neither event.
    void read()
    {
        m_pending += m_process.readAllStandardOutput();
        int end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QJsonObject event = QJsonDocument::fromJson(m_pending.left(end)).object();
            m_pending.remove(0, end + 1);
            if (event.value("event").toString() == QLatin1String("online"))
                m_online = true;
            else if (event.value("event").toString() == QLatin1String("got"))
                tally.add(numberOf(event.value("body").toString()), event.value("id").toString());
        }
    }

    QProcess m_process;
    QByteArray m_pending;
    // Set by the first "online" event and not taken back, so it says that the peer has signed in
    // once, not that it is connected now.
    bool m_online = false;
};

// Runs one scenario in this process and returns its figures.
QJsonObject runScenario(const Scenario &s)
{
    QJsonObject result{{"scenario", s.outage}, {"count", s.count}};
    FileIo().initDataFolder();
    const bool blackhole = s.outage == QLatin1String("blackhole");
    if (blackhole && !ownNetwork()) {
        result.insert("error", "a black hole needs a network namespace of its own");
        return result;
    }
    TestSupport::ProsodyServer server;
    if (!server.start() || !server.createAccount("1001pq27", kPassword) ||
        !server.createAccount("1001pq35", kPassword)) {
        result.insert("error", "server did not start");
        return result;
    }
    server.writeClientSettings();
    OutgoingQueue::instance()->setAckTimeout(s.ackTimeoutMs);
    LoginServer::instance()->setHeartbeatPeriod(s.heartbeatMs);

    Tally client;
    int failures = 0;
    QSet<int> failedNumbers;
    QElapsedTimer clock;
    clock.start();
    qint64 returnedAt = -1;
    qint64 onlineAgainAt = -1;
    QObject context;
    QObject::connect(
        SingleChat::instance(), &SingleChat::getSingleMsg, &context,
        [&client](const QString &body, int) { client.add(numberOf(body), QString()); });
    QObject::connect(SingleChat::instance(), &SingleChat::sigSendFailed, &context,
                     [&](const QString &uuid, const QString &) {
                         ++failures;
                         failedNumbers.insert(uuid.mid(2).toInt());
                     });
    QObject::connect(LoginServer::instance(), &LoginServer::sigGetConReason, &context,
                     [&](const QString &reason) {
                         if (reason == QStringLiteral("即时通讯服务连接成功") && returnedAt >= 0 &&
                             onlineAgainAt < 0)
                             onlineAgainAt = clock.elapsed();
                     });
    if (!ChatTest::loginClient(server, "27", kPassword)) {
        result.insert("error", "client did not sign in");
        return result;
    }
    const QString peerJid = "1001pq35@" + server.domain();
    // Through the black hole the peer signs in under a new resource each time, as the demo
    // colleague does: the server may then keep its dead session beside the new one, hand it
    // messages and return them when it gives that session up.
    OutagePeer peer(server, "1001pq35", "1001pq27@" + server.domain(),
                    blackhole ? QString() : QStringLiteral("peer"));
    QDeadlineTimer peerDeadline(20000);
    while (!peer.online() && !peerDeadline.hasExpired())
        QTest::qWait(20);
    if (!peer.online()) {
        result.insert("error", "peer did not sign in");
        return result;
    }

    // The server goes away a third of the way through.
    const int outageAt = s.count / 3;
    int sent = 0;
    QTimer sender;
    sender.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sender, &QTimer::timeout, &context, [&]() {
        ++sent;
        SingleChat::instance()->sendMsg(0, QString::number(sent), peerJid,
                                        QStringLiteral("c-%1").arg(sent), false, "Li");
        peer.send(sent);
        if (sent == s.count)
            sender.stop();
        if (sent != outageAt)
            return;
        if (blackhole)
            blackHole(server.port());
        else if (s.outage == QLatin1String("freeze"))
            server.freeze();
        else if (s.outage == QLatin1String("kill"))
            server.kill();
        else
            server.stop();
        QTimer::singleShot(s.outageMs, &context, [&]() {
            if (blackhole)
                restoreNetwork();
            else if (s.outage == QLatin1String("freeze"))
                server.resume();
            else
                server.start();
            returnedAt = clock.elapsed();
        });
    });
    sender.start(s.intervalMs);

    // Each message the peer never got is accounted for when the client has reported it failed.
    const auto unaccounted = [&]() {
        int n = 0;
        for (int i = 1; i <= s.count; ++i)
            n += peer.tally.firstId.contains(i) || failedNumbers.contains(i) ? 0 : 1;
        return n;
    };
    QDeadlineTimer deadline(qint64(s.count) * s.intervalMs + s.outageMs + s.settleMs);
    while (!deadline.hasExpired() &&
           (sent < s.count || returnedAt < 0 ||
            (blackhole ? unaccounted() > 0 || OutgoingQueue::instance()->pending() > 0
                       : client.lost(s.count) > 0 || peer.tally.lost(s.count) > 0)))
        QTest::qWait(50);
    // Late copies, if any, have a moment to show.
    QTest::qWait(1000);

    result.insert("clientReceived", client.firstId.size());
    result.insert("clientLost", client.lost(s.count));
    result.insert("clientDuplicates", client.duplicates);
    result.insert("peerReceived", peer.tally.firstId.size());
    result.insert("peerLost", peer.tally.lost(s.count));
    result.insert("peerDuplicates", peer.tally.duplicates);
    result.insert("peerDuplicatesSameId", peer.tally.duplicatesSameId);
    result.insert("failuresReported", failures);
    result.insert("peerLostUnreported", unaccounted());
    int failedButGot = 0;
    for (int number : qAsConst(failedNumbers))
        failedButGot += peer.tally.firstId.contains(number) ? 1 : 0;
    result.insert("failedButPeerGot", failedButGot);
    result.insert("stillQueued", OutgoingQueue::instance()->pending());
    result.insert("msToOnline", returnedAt >= 0 && onlineAgainAt >= 0
                                    ? double(onlineAgainAt - returnedAt)
                                    : -1.0);
    if (!blackhole && (client.lost(s.count) > 0 || peer.tally.lost(s.count) > 0))
        std::fputs(qPrintable("server log:\n" + server.log().right(20000)), stderr);
    LoginServer::instance()->shutdown();
    return result;
}

Scenario scenarioFromArguments(const QStringList &args)
{
    Scenario s;
    // A flag that is absent, or is the last argument, leaves the default. A value that is no
    // number becomes 0, not the default.
    const auto value = [&args](const char *name, int fallback) {
        const int at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
    };
    // main calls this only when --scenario is present; otherwise indexOf would give -1 and the
    // program's own path would be taken as the outage. Any word other than "freeze" or "kill" is
    // treated as "stop" by runScenario.
    s.outage = args.value(args.indexOf("--scenario") + 1);
    s.count = value("--count", s.count);
    s.intervalMs = value("--interval", s.intervalMs);
    s.outageMs = value("--outage", s.outageMs);
    s.ackTimeoutMs = value("--ack-timeout", s.ackTimeoutMs);
    s.heartbeatMs = value("--heartbeat", s.heartbeatMs);
    s.settleMs = value("--settle", s.settleMs);
    return s;
}

} // namespace

class TestOutage : public QObject
{
    Q_OBJECT
private slots:
    void outageMatrix();
};

// The outages at once, each in a process of its own with its own server and home folder.
// The first three send fewer messages with shorter outages than the hand-run figures (a 6 s
// freeze already leaves messages the server took unacknowledged); the
// black hole is the full road: 1,000 messages each way at 10 a second through a 30 s loss of
// every packet to and from the server, run in a network namespace of its own.
void TestOutage::outageMatrix()
{
    struct Run
    {
        QString outage;
        QStringList arguments;
    };
    const QVector<Run> runs = {
        {"freeze",
         {"--count", "300", "--interval", "20", "--outage", "6000", "--ack-timeout", "2000",
          "--heartbeat", "1000", "--settle", "30000"}},
        {"kill",
         {"--count", "300", "--interval", "20", "--outage", "2000", "--ack-timeout", "2000",
          "--heartbeat", "1000", "--settle", "30000"}},
        {"stop",
         {"--count", "300", "--interval", "20", "--outage", "4000", "--ack-timeout", "2000",
          "--heartbeat", "1000", "--settle", "30000"}},
        {"blackhole",
         {"--count", "1000", "--interval", "100", "--outage", "30000", "--settle", "150000"}},
    };
    std::vector<std::unique_ptr<QProcess>> processes;
    std::vector<std::unique_ptr<QTemporaryDir>> homes;
    for (const Run &run : runs) {
        homes.push_back(std::make_unique<QTemporaryDir>());
        const QString home = homes.back()->path();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        for (const char *xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(xdg, home + "/" + xdg);
        QDir().mkpath(home + "/run");
        QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", home + "/run");
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->setStandardErrorFile(home + "/stderr.txt");
        const QStringList arguments = QStringList{"--scenario", run.outage} + run.arguments;
        if (run.outage == QLatin1String("blackhole")) {
            // Its own network, with loopback up: the dropped packets are the test's alone.
            process->start("unshare",
                           QStringList{"-n", "sh", "-c", "ip link set lo up && exec \"$0\" \"$@\"",
                                       QCoreApplication::applicationFilePath()} +
                               arguments);
        } else {
            process->start(QCoreApplication::applicationFilePath(), arguments);
        }
        processes.push_back(std::move(process));
    }
    for (size_t i = 0; i < processes.size(); ++i) {
        QProcess &process = *processes[i];
        const bool blackhole = runs.at(int(i)).outage == QLatin1String("blackhole");
        QVERIFY(process.waitForFinished(blackhole ? 300000 : 120000));
        const QByteArray out = process.readAllStandardOutput().trimmed();
        const QJsonObject r = QJsonDocument::fromJson(out.mid(out.lastIndexOf('\n') + 1)).object();
        QFile err(homes[i]->path() + "/stderr.txt");
        err.open(QIODevice::ReadOnly);
        const QByteArray log = err.readAll().right(6000);
        QVERIFY2(!r.isEmpty() && !r.contains("error"), (out + "\n" + log).constData());
        // A sanitizer's report in the scenario's process makes it end with another code.
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 log.constData());
        qInfo().noquote() << QJsonDocument(r).toJson(QJsonDocument::Compact);
        // The client shows a message the server delivers twice only once.
        QCOMPARE(r.value("clientDuplicates").toInt(), 0);
        // What the peer got twice came again under the id it was first sent with: a resend
        // of a message the server took without acknowledging it, never a new message.
        QCOMPARE(r.value("peerDuplicates").toInt(), r.value("peerDuplicatesSameId").toInt());
        // After a freeze the server says what it took of the lost stream when it is asked
        // to resume it, and only the rest goes out again: the peer gets nothing twice.
        if (runs.at(int(i)).outage == QLatin1String("freeze"))
            QCOMPARE(r.value("peerDuplicates").toInt(), 0);
        QCOMPARE(r.value("stillQueued").toInt(), 0);
        QVERIFY(r.value("msToOnline").toDouble() >= 0);
        if (blackhole) {
            // Every message the peer did not get has been reported failed, with its reason:
            // none is left looking sent for ever.
            QVERIFY2(r.value("peerLostUnreported").toInt() == 0, log.constData());
            continue;
        }
        QVERIFY2(r.value("clientLost").toInt() == 0, log.constData());
        QVERIFY2(r.value("peerLost").toInt() == 0, log.constData());
        QCOMPARE(r.value("failuresReported").toInt(), 0);
    }
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Decided before QTest::qExec, which would reject --scenario as an unknown option. The
    // application object exists by then because both parts need it for processes and timers.
    if (args.contains(QStringLiteral("--scenario"))) {
        const QJsonObject result = runScenario(scenarioFromArguments(args));
        std::fputs(QJsonDocument(result).toJson(QJsonDocument::Compact).constData(), stdout);
        std::fputs("\n", stdout);
        return result.contains("error") ? 1 : 0;
    }
    TestOutage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_outage.moc"
