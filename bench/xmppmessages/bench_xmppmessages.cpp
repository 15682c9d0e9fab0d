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
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {

const char *const kPassword = "benchpass";

QString body(int i)
{
    return QStringLiteral("{\"type\":\"text\",\"data\":\"message %1\",\"send_time\":\"1\"}").arg(i);
}

// A plain gloox client driven by its own thread with the library's own TCP connection: the
// baseline the client's loop is measured against.
class BareClient : public gloox::ConnectionListener, public gloox::MessageHandler
{
public:
    // With wakeable, the client uses the program's connection instead of the library's.
    BareClient(const TestSupport::ProsodyServer &server, const QString &node, bool wakeable = false)
        : m_client(gloox::JID((node + "@" + server.domain() + "/bench").toStdString()), kPassword,
                   -1)
    {
        if (wakeable) {
            LoginServer::prepareClient(&m_client, server.host(), server.port(), server.domain());
        } else {
            m_client.setServer(server.host().toStdString());
            m_client.setPort(server.port());
            auto *tls = new gloox::TLSDefault(&m_client, server.domain().toStdString());
            tls->init();
            tls->setCACerts({server.caFile().toStdString()});
            m_client.setEncryptionImpl(tls);
        }
        m_client.registerConnectionListener(this);
        m_client.registerMessageHandler(this);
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

    ~BareClient()
    {
        m_stop = true;
        m_thread.join();
    }

    bool waitOnline()
    {
        for (int i = 0; i < 300 && !m_online; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return m_online;
    }

    // Sends n messages to node from the client's own thread.
    void send(const QString &node, const QString &domain, int n)
    {
        m_to = gloox::JID((node + "@" + domain).toStdString());
        m_toSend = n;
    }

    int received() const { return m_received; }

    void onConnect() override { m_online = true; }
    void onDisconnect(gloox::ConnectionError) override { m_online = false; }
    bool onTLSConnect(const gloox::CertInfo &info) override { return info.status == gloox::CertOk; }
    void handleMessage(const gloox::Message &msg, gloox::MessageSession *) override
    {
        if (msg.subtype() == gloox::Message::Chat && !msg.body().empty())
            ++m_received;
    }

private:
    void sendAll()
    {
        const int n = m_toSend.exchange(0);
        for (int i = 0; i < n; ++i)
            m_client.send(gloox::Message(gloox::Message::Chat, m_to, body(i).toStdString()));
    }

    gloox::Client m_client;
    gloox::JID m_to;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_online{false};
    std::atomic<int> m_toSend{0};
    std::atomic<int> m_received{0};
};

template <typename Done> qint64 waitUntil(Done done, const QElapsedTimer &clock)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (clock.elapsed() > 600000)
            return -1;
    }
    return clock.elapsed();
}

qint64 median(QVector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void report(const char *what, int n, qint64 baseline, qint64 lumora)
{
    std::printf("%-10s %6d messages   bare gloox %7lld ms (%8.0f/s)   client %7lld ms (%8.0f/s)"
                "   ratio %.2f\n",
                what, n, static_cast<long long>(baseline), n * 1000.0 / qMax<qint64>(baseline, 1),
                static_cast<long long>(lumora), n * 1000.0 / qMax<qint64>(lumora, 1),
                double(lumora) / double(qMax<qint64>(baseline, 1)));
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
    for (const char *node : {"1001pq1", "1001pq2", "1001pq3", "1001pq4", "1001pq5"})
        server.createAccount(QString::fromLatin1(node), QString::fromLatin1(kPassword));
    server.writeClientSettings();

    LoginServer *login = LoginServer::instance();
    std::atomic<bool> online{false};
    QObject::connect(login, &LoginServer::sigGetConReason, &app, [&](const QString &reason) {
        online = reason == QStringLiteral("即时通讯服务连接成功");
    });
    int delivered = 0;
    QObject::connect(SingleChat::instance(), &SingleChat::getSingleMsg, &app,
                     [&](const QString &, int) { ++delivered; });
    login->loginSeverfunction(QStringLiteral("1"), QString::fromLatin1(kPassword), QString(),
                              server.host(), server.portText(), QStringLiteral("1001"));
    QElapsedTimer clock;
    clock.start();
    waitUntil([&]() { return online.load() || clock.elapsed() > 20000; }, clock);
    if (!online) {
        std::fprintf(stderr, "the client did not log in\n");
        return 1;
    }

    BareClient sender(server, QStringLiteral("1001pq2"));
    BareClient bareReceiver(server, QStringLiteral("1001pq3"));
    BareClient peer(server, QStringLiteral("1001pq4"));
    BareClient wakeableReceiver(server, QStringLiteral("1001pq5"), true);
    if (!sender.waitOnline() || !bareReceiver.waitOnline() || !peer.waitOnline() ||
        !wakeableReceiver.waitOnline()) {
        std::fprintf(stderr, "the bare clients did not log in\n");
        return 1;
    }

    const QString peerJid = QStringLiteral("1001pq4@") + server.domain();
    QVector<qint64> bareReceive, wakeableReceive, clientReceive, bareSend, clientSend;
    // Rounds alternate baseline and client so that both see the same server state.
    for (int round = 0; round < 3; ++round) {
        // Receiving: the peer's burst until the last message reached the receiver.
        int start = bareReceiver.received();
        clock.restart();
        sender.send(QStringLiteral("1001pq3"), server.domain(), n);
        bareReceive << waitUntil([&]() { return bareReceiver.received() >= start + n; }, clock);
        start = wakeableReceiver.received();
        clock.restart();
        sender.send(QStringLiteral("1001pq5"), server.domain(), n);
        wakeableReceive << waitUntil([&]() { return wakeableReceiver.received() >= start + n; },
                                     clock);
        start = delivered;
        clock.restart();
        sender.send(QStringLiteral("1001pq1"), server.domain(), n);
        clientReceive << waitUntil([&]() { return delivered >= start + n; }, clock);

        // Sending: n sends until the peer has them all.
        start = peer.received();
        clock.restart();
        sender.send(QStringLiteral("1001pq4"), server.domain(), n);
        bareSend << waitUntil([&]() { return peer.received() >= start + n; }, clock);
        start = peer.received();
        clock.restart();
        for (int i = 0; i < n; ++i)
            SingleChat::instance()->sendMsg(0, QStringLiteral("message %1").arg(i), peerJid,
                                            QStringLiteral("u-%1").arg(i), false,
                                            QStringLiteral("bench"));
        clientSend << waitUntil([&]() { return peer.received() >= start + n; }, clock);
    }
    std::printf("median of 3 rounds; \"loop only\": the bare client on the program's wakeable "
                "connection in the client column\n");
    report("receiving", n, median(bareReceive), median(clientReceive));
    report("loop only", n, median(bareReceive), median(wakeableReceive));
    report("sending", n, median(bareSend), median(clientSend));

    login->logoutServer();
    return 0;
}
