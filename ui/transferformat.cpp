/*
 * Turns byte counts into row text and ratios using pure functions; speed and progress both build
 * on size, so units and rounding match everywhere.
 */
#include "ui/transferformat.h"

namespace TransferFormat {

QString size(qint64 bytes)
{
    if (bytes < 0)
        bytes = 0;
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    const char *units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    // Stops at TB, so larger values just grow. Rounding comes after the loop: 1536 gives "1.50
    // KB", but 1048575 gives "1024.00 KB".
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 2).arg(QLatin1String(units[unit]));
}

QString speed(double bytesPerSecond)
{
    if (bytesPerSecond < 1.0)
        return QString();
    return size(qint64(bytesPerSecond)) + QStringLiteral("/s");
}

QString progress(qint64 done, qint64 total)
{
    if (total <= 0)
        return size(done);
    return size(done) + QStringLiteral(" / ") + size(total);
}

double fraction(qint64 done, qint64 total)
{
    if (total <= 0 || done <= 0)
        return 0.0;
    if (done >= total)
        return 1.0;
    return double(done) / double(total);
}

qint64 scaled(qint64 done, qint64 total, qint64 size)
{
    if (total <= 0 || done <= 0 || size <= 0)
        return 0;
    // Returns size itself, free of floating-point rounding. Below that the result is truncated: 50
    // of 200 with size 101 gives 25.
    if (done >= total)
        return size;
    // In floating point: the product of two sizes of several GiB overflows 64 bits.
    return qint64(double(done) / double(total) * double(size));
}

} // namespace TransferFormat
