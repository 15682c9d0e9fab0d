// Store/find/remove rounds on the signed-in register against the same rounds on a plain
// QSharedMemory guarded by its own lock. Runs both side by side in a private temporary
// folder and prints the ratio of their median times: first with this process as the only
// client, then with a second client process signed in, whose liveness every access checks.
#include "bench/support/benchstats.h"
#include "shell/fileio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QTextCodec>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using BenchStats::median;

// Store, find and remove are timed as one block of this many rounds, so the timer's own cost is
// spread thin.
const int kRounds = 1000;
// An odd number, so the median is one measured batch, the sixth of the sorted eleven, not a mean
// of two.
const int kBatches = 11;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// The register's three operations with nothing but the segment and its lock.
class PlainRegister
{
public:
    // Only names the segment; it is attached or created on first use. The codec belongs to Qt and
    // is not deleted here.
    PlainRegister() : m_codec(QTextCodec::codecForName("GB2312")), m_segment("lumoraBenchPlain") {}
    // Leaves the attachment as it was found: a segment attached only for this reading is detached
    // again, one already attached stays so.
    QString read()
    {
        const bool wasAttached = m_segment.isAttached();
        if (!wasAttached && !m_segment.attach())
            return QString();
        m_segment.lock();
        // The text is decoded into a string of its own under the lock, so it stays valid after
        // unlocking and detaching.
        const QString text = textLocked();
        m_segment.unlock();
        if (!wasAttached)
            m_segment.detach();
        return text;
    }
    // Appends the name behind a separator, so the text starts with one: storing "zhangsan" and
    // then "lisi" gives "----zhangsan----lisi". A name stored twice is kept twice.
    void store(const QString &name)
    {
        if (!m_segment.isAttached() && !m_segment.attach()) {
            if (!m_segment.create(1000))
                return;
            // Zeroed so that the first reading finds an empty text instead of chance bytes.
            std::memset(m_segment.data(), 0, 1000);
        }
        m_segment.lock();
        // Reading and writing back share one lock; otherwise a name stored in between by another
        // process would be lost.
        writeLocked(textLocked() + "----" + name);
        m_segment.unlock();
    }
    void remove(const QString &name)
    {
        if (!m_segment.isAttached() && !m_segment.attach())
            return;
        m_segment.lock();
        QStringList parts = textLocked().split("----");
        // Runs backwards so that a removal does not shift entries still to be looked at, and takes
        // out every copy of the name. It stops at 1 because part 0 is the empty text before the
        // first separator, which join needs to put that separator back.
        for (int i = parts.size() - 1; i >= 1; --i) {
            if (parts.at(i) == name)
                parts.removeAt(i);
        }
        writeLocked(parts.join("----"));
        m_segment.unlock();
    }
    // Skips the empty first part, so an empty name does not match it by accident.
    bool find(const QString &name) { return read().split("----").mid(1).contains(name); }

private:
    QString textLocked()
    {
        const char *data = static_cast<const char *>(m_segment.constData());
        // The length is capped at 1000 bytes, so the scan ends even if no zero byte is found.
        return m_codec->toUnicode(data, static_cast<int>(qstrnlen(data, 1000)));
    }
    void writeLocked(const QString &text)
    {
        const QByteArray bytes = m_codec->fromUnicode(text);
        // The closing zero byte counts too: 999 bytes of text still fit in 1000, while a longer
        // text is dropped and the old one stays.
        if (bytes.size() + 1 > m_segment.size())
            return;
        // The zero byte is copied along. After a removal the new text is shorter, and that byte
        // hides what remains of the old one.
        std::memcpy(m_segment.data(), bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    }

    QTextCodec *m_codec;
    QSharedMemory m_segment;
};

// Takes the round as a template parameter, so that calling it adds no indirect call to the figure.
template <typename Round> double batchMs(Round round)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRounds; ++i)
        round();
    return timer.nsecsElapsed() / 1e6;
}

struct Figures
{
    double plainMs;
    double registerMs;
};

// Both sides take turns batch by batch, so a slow spell of the machine falls on both. Each round
// removes the name it stored, so the text is as long at the last round as at the first.
Figures measure(FileIo &io, PlainRegister &plain)
{
    std::vector<double> plainMs;
    std::vector<double> registerMs;
    for (int batch = 0; batch < kBatches; ++batch) {
        plainMs.push_back(batchMs([&plain] {
            plain.store("lisi");
            plain.find("lisi");
            plain.remove("lisi");
        }));
        registerMs.push_back(batchMs([&io] {
            io.exesavesharememory("lisi");
            io.findstrusersharememory("lisi");
            io.exequitsharememory("lisi");
        }));
    }
    return {median(plainMs), median(registerMs)};
}

// The second client: signs in when told to, then waits for the end of its pipe.
void runSecondClient(int argc, char *argv[], int orders, int answers)
{
    // Built after the fork, so each process has an application object of its own.
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    char order = 0;
    // Blocks until the parent sends its byte. If the parent closes the pipe without sending, read
    // gives 0 and the process ends without signing in.
    if (::read(orders, &order, 1) != 1)
        ::_exit(1);
    FileIo io;
    io.exesavesharememory("wangwu");
    // Answered only after signing in, so the parent does not start its second measurement too
    // early.
    if (::write(answers, "r", 1) != 1)
        ::_exit(1);
    // Keeps this process alive, and so signed in, until the parent closes its end and read returns
    // 0.
    while (::read(orders, &order, 1) > 0) {
    }
    ::_exit(0);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir folder;
    // Set before the fork, so both processes inherit the same temporary folder.
    qputenv("TMPDIR", folder.path().toLocal8Bit());
    // Forked while this process has no other thread yet.
    int orders[2];
    int answers[2];
    if (::pipe(orders) != 0 || ::pipe(answers) != 0)
        return 1;
    // Each side then closes the pipe ends it does not use. The child must drop its own writing end
    // of orders, or its last read would never see the end of the pipe.
    const pid_t second = ::fork();
    if (second == 0) {
        ::close(orders[1]);
        ::close(answers[0]);
        // Does not return: it leaves by _exit, so the child's copy of folder is not destroyed and
        // cannot delete the directory the parent still uses.
        runSecondClient(argc, argv, orders[0], answers[1]);
    }
    ::close(orders[0]);
    ::close(answers[1]);

    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);

    FileIo io;
    io.exesavesharememory("zhangsan");
    PlainRegister plain;
    plain.store("zhangsan");
    const Figures alone = measure(io, plain);

    char answer = 0;
    // The tests run in order, so nothing is sent after a failed fork. Only the arrival of the
    // answer counts, not its value.
    const bool signedIn =
        second > 0 && ::write(orders[1], "s", 1) == 1 && ::read(answers[0], &answer, 1) == 1;
    // The plain register gets the second name as well, so both sides handle the same names.
    plain.store("wangwu");
    const Figures together = measure(io, plain);
    ::close(orders[1]);
    // Must follow the closing of orders[1]; before it, the child would still be waiting in read
    // and this wait would not end.
    if (second > 0)
        ::waitpid(second, nullptr, 0);

    std::printf("register rounds: %d store/find/remove, median of %d batches\n", kRounds, kBatches);
    std::printf("plain QSharedMemory with its lock: %.2f ms\n", alone.plainMs);
    std::printf("FileIo register:                   %.2f ms\n", alone.registerMs);
    std::printf("ratio (target at most 1.5): %.2f\n", alone.registerMs / alone.plainMs);
    // The figures for a single client are already printed here, but the run still counts as
    // failed.
    if (!signedIn) {
        std::printf("second client process not started\n");
        return 1;
    }
    std::printf("with a second client process signed in: plain %.2f ms, FileIo %.2f ms\n",
                together.plainMs, together.registerMs);
    std::printf("ratio with a second client (target at most 1.5): %.2f\n",
                together.registerMs / together.plainMs);
    return 0;
}
