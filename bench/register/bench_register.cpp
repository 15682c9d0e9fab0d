// Store/find/remove rounds on the signed-in register against the same rounds on a plain
// QSharedMemory guarded by its own lock. Runs both side by side in a private temporary
// folder and prints the ratio of their median times.
#include "shell/fileio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QTextCodec>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const int kRounds = 1000;
const int kBatches = 11;

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// The register's three operations with nothing but the segment and its lock.
class PlainRegister
{
public:
    PlainRegister() : m_codec(QTextCodec::codecForName("GB2312")), m_segment("lumoraBenchPlain")
    {
    }
    QString read()
    {
        const bool wasAttached = m_segment.isAttached();
        if (!wasAttached && !m_segment.attach())
            return QString();
        m_segment.lock();
        const QString text = textLocked();
        m_segment.unlock();
        if (!wasAttached)
            m_segment.detach();
        return text;
    }
    void store(const QString &name)
    {
        if (!m_segment.isAttached() && !m_segment.attach()) {
            if (!m_segment.create(1000))
                return;
            std::memset(m_segment.data(), 0, 1000);
        }
        m_segment.lock();
        writeLocked(textLocked() + "----" + name);
        m_segment.unlock();
    }
    void remove(const QString &name)
    {
        if (!m_segment.isAttached() && !m_segment.attach())
            return;
        m_segment.lock();
        QStringList parts = textLocked().split("----");
        for (int i = parts.size() - 1; i >= 1; --i) {
            if (parts.at(i) == name)
                parts.removeAt(i);
        }
        writeLocked(parts.join("----"));
        m_segment.unlock();
    }
    bool find(const QString &name) { return read().split("----").mid(1).contains(name); }

private:
    QString textLocked()
    {
        const char *data = static_cast<const char *>(m_segment.constData());
        return m_codec->toUnicode(data, static_cast<int>(qstrnlen(data, 1000)));
    }
    void writeLocked(const QString &text)
    {
        const QByteArray bytes = m_codec->fromUnicode(text);
        if (bytes.size() + 1 > m_segment.size())
            return;
        std::memcpy(m_segment.data(), bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    }

    QTextCodec *m_codec;
    QSharedMemory m_segment;
};

template <typename Round> double batchMs(Round round)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRounds; ++i)
        round();
    return timer.nsecsElapsed() / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir folder;
    qputenv("TMPDIR", folder.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);

    FileIo io;
    io.exesavesharememory("zhangsan");
    PlainRegister plain;
    plain.store("zhangsan");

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
    const double base = median(plainMs);
    const double ours = median(registerMs);
    std::printf("register rounds: %d store/find/remove, median of %d batches\n", kRounds, kBatches);
    std::printf("plain QSharedMemory with its lock: %.2f ms\n", base);
    std::printf("FileIo register:                   %.2f ms\n", ours);
    std::printf("ratio (target at most 1.5): %.2f\n", ours / base);
    return 0;
}
