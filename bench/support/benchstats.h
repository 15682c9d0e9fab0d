#pragma once

#include <QByteArray>
#include <QFile>

#include <algorithm>

// Small figures every benchmark takes: medians of its rounds and this process's memory.
namespace BenchStats {

// The median of the samples (the mean of the two middle ones for an even count).
template <typename Samples> double median(Samples samples)
{
    std::sort(samples.begin(), samples.end());
    const auto n = samples.size();
    if (n == 0)
        return 0;
    return n % 2 ? double(samples[n / 2]) : (double(samples[n / 2 - 1]) + samples[n / 2]) / 2;
}

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), -1 when not found.
inline qint64 statusField(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(int(qstrlen(name))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Starts a new peak of resident memory (VmHWM) from the current size.
inline void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace BenchStats
