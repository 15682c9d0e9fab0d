#pragma once

// What the chat benchmarks share: a home of their own, CPU time from the kernel, waiting
// without a polling timer, a plain gloox client on a thread of its own, and the program's
// client signed in to the private Prosody.
#include "bench/support/benchstats.h"
#include "im/loginserver.h"
#include "tests/support/prosodyserver.h"

#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/message.h>
#include <gloox/messagehandler.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace ChatBench {

inline std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

// Points HOME and the XDG folders into home, so settings written for the private server
// stay there. Call before the application object exists.
inline void isolate(const QTemporaryDir &home)
{
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/.cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
}

inline void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Standard output goes to /dev/null until restore(): the program's handlers print
// diagnostics there.
class MutedOutput
{
public:
    MutedOutput()
    {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~MutedOutput() { restore(); }
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        m_saved = -1;
    }

private:
    int m_saved = -1;
};

// CPU time (user and system) of /proc/<process> so far, in milliseconds: "self", a pid, or
// "self/task/<tid>" for one thread.
inline double cpuMs(const QString &process)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold spaces, start at the last ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000.0 /
           sysconf(_SC_CLK_TCK);
}

inline double threadCpuMs(pid_t tid)
{
    return tid > 0 ? cpuMs(QStringLiteral("self/task/%1").arg(tid)) : 0;
}

// CPU time of this process so far (every thread, ended ones included), in milliseconds,
// to the nanosecond.
inline double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// CPU time of one running thread of this process, in milliseconds, to the nanosecond.
inline double threadCpuMs(pthread_t thread)
{
    clockid_t clock;
    timespec t{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &t) != 0)
        return 0;
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Wakes a waitUntil() of the GUI thread from any thread.
inline void wake()
{
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::User));
}

// Runs the event loop until done() holds; it sleeps until an event comes (the program's
// signals, a wake()), so no polling timer adds wake-ups to the CPU counted as the program's.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 120000)
{
    QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    // Precise: a coarse timer may fire a little before the deadline and leave the wait
    // without a wake-up.
    QTimer timeout;
    timeout.setTimerType(Qt::PreciseTimer);
    timeout.setSingleShot(true);
    timeout.start(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        if (!timeout.isActive())
            timeout.start(int(qMax<qint64>(1, deadline.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop for ms.
inline void idle(int ms)
{
    waitUntil([]() { return false; }, ms);
}

// A plain gloox client with the library's own connection, on a thread of its own: sends
// what it is given, counts the chat messages it receives (wake() when wakeAt is reached).
class Peer : public gloox::ConnectionListener, public gloox::MessageHandler
{
public:
    std::atomic<bool> online{false};
    std::atomic<pid_t> tid{0};
    std::atomic<int> received{0};
    std::atomic<int> wakeAt{-1};

    Peer(const TestSupport::ProsodyServer &server, const QString &node, const char *password,
         bool streamManagement = true)
        : m_jid(utf8(node + "@" + server.domain() + "/bench")), m_password(password),
          m_host(utf8(server.host())), m_port(server.port()), m_ca(utf8(server.caFile())),
          m_streamManagement(streamManagement)
    {
    }
    ~Peer() { stop(); }

    bool start()
    {
        m_thread = std::thread([this]() { run(); });
        QElapsedTimer waited;
        waited.start();
        while (!online && !m_ended && waited.elapsed() < 20000)
            QThread::msleep(10);
        return online;
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    QString bareJid() const { return QString::fromStdString(m_jid.bare()); }
    // This client's thread's CPU time so far.
    double cpuMs() { return m_thread.joinable() ? threadCpuMs(m_thread.native_handle()) : 0; }

    // count text messages in the program's form (an id, a thread and a uuid of their own),
    // then a request for their acknowledgement, as the program's queue does.
    void sendMany(const QString &to, const QString &tag, int count)
    {
        const gloox::JID target(utf8(to));
        const std::string prefix = utf8(tag);
        post([target, prefix, count](gloox::Client *client) {
            for (int i = 0; i < count; ++i) {
                const std::string body = R"({"type":"text","data":"a benchmark line of chat )" +
                                         std::to_string(i) +
                                         R"(","send_time":"1","name":"Li","uuid":")" + prefix +
                                         std::to_string(i) + R"("})";
                gloox::Message message(gloox::Message::Chat, target, body, gloox::EmptyString,
                                       "bench" + client->getID());
                message.setID(client->getID());
                client->send(message);
            }
            client->reqStreamManagement();
        });
    }
    void post(std::function<void(gloox::Client *)> work)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.append(std::move(work));
    }

    void onConnect() override { online = true; }
    void onDisconnect(gloox::ConnectionError) override { m_ended = true; }
    // Loopback only; the name checked would be the address, not the domain.
    bool onTLSConnect(const gloox::CertInfo &) override { return true; }
    void handleMessage(const gloox::Message &msg, gloox::MessageSession *) override
    {
        if (msg.subtype() == gloox::Message::Chat && !msg.body().empty() && ++received == wakeAt)
            wake();
    }

private:
    void run()
    {
        tid = pid_t(::syscall(SYS_gettid));
        gloox::Client client(m_jid, m_password, m_port);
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
                if (client.recv(20000 /* us */) != gloox::ConnNoError)
                    break;
            }
        }
        client.disconnect();
        m_ended = true;
    }

    gloox::JID m_jid;
    std::string m_password;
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

// Signs the program's client in as 1001pq<user> to the private server; false when it did
// not report a connection in 20 s.
inline bool signIn(const TestSupport::ProsodyServer &server, const QString &user,
                   const QString &password)
{
    QObject receiver;
    bool ok = false;
    QObject::connect(
        LoginServer::instance(), &LoginServer::sigGetConReason, &receiver,
        [&ok](const QString &r) { ok = ok || r == QStringLiteral("即时通讯服务连接成功"); },
        Qt::QueuedConnection);
    LoginServer::instance()->loginSeverfunction(user, password, server.domain(), server.host(),
                                                server.portText(), QStringLiteral("1001"));
    return waitUntil([&ok]() { return ok; }, 20000);
}

// Minimum, median and maximum of values, on one line.
inline void printSpread(const char *what, QVector<double> values, const char *unit)
{
    if (values.isEmpty())
        return;
    std::sort(values.begin(), values.end());
    std::printf("  %-50s median %9.2f %s  (min %.2f, max %.2f)\n", what, BenchStats::median(values),
                unit, values.first(), values.last());
}

} // namespace ChatBench
