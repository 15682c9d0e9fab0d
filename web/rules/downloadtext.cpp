/*
 * Builds the strings and bar values of a download row from plain numbers, holding no state. The
 * progress text is assembled from the size formatter, which serves both byte counts and the speed;
 * the other two functions are plain path handling for the save step.
 */
#include "web/rules/downloadtext.h"

#include <QtMath>

QString DownloadText::size(double bytes)
{
    // Limits are powers of 1024 and the test precedes rounding: 1536 gives 1.50 KB, while 1048575
    // is still in the KB range.
    if (bytes < 1024)
        return QStringLiteral("%L1 B").arg(bytes);
    if (bytes < 1048576)
        return QStringLiteral("%L1 KB").arg(bytes / 1024, 0, 'f', 2);
    if (bytes < 1073741824)
        return QStringLiteral("%L1 MB").arg(bytes / 1048576, 0, 'f', 2);
    return QStringLiteral("%L1 GB").arg(bytes / 1073741824, 0, 'f', 2);
}

QString DownloadText::fileNameOf(const QString &suggestedPath)
{
    // Without a separator both searches give -1, so mid(0) returns the whole text.
    const int at = qMax(suggestedPath.lastIndexOf(QLatin1Char('\\')),
                        suggestedPath.lastIndexOf(QLatin1Char('/')));
    return suggestedPath.mid(at + 1);
}

QString DownloadText::proposal(const QString &remembered, const QString &name)
{
    QString location = remembered;
    location.remove(QStringLiteral("file:///"));
    const int at = location.lastIndexOf(QLatin1Char('/'));
    return location.left(at + 1) + name;
}

DownloadText::Progress DownloadText::progress(State state, qint64 received, qint64 total,
                                              double speed, const QString &interruptReason)
{
    const QString got = size(received);
    const QString rate = size(speed);
    switch (state) {
    case State::InProgress:
        // A negative total means the size is unknown.
        if (total >= 0) {
            // The zero test avoids dividing by zero; 512 of 2048 gives 25.
            const int value = total > 0 ? qRound(100.0 * received / total) : 0;
            return {value, true,
                    QStringLiteral("%p% - %1/%2 已下载/总大小 - %3/s").arg(got, size(total), rate)};
        }
        return {0, true, QStringLiteral("未知大小 %1 已下载 -  %2/s").arg(got, rate)};
    case State::Completed:
        return {100, false, QStringLiteral("已完成 %1 已下载 -  %2/s").arg(got, rate)};
    case State::Cancelled:
        return {0, false, QStringLiteral("已取消 %1 已下载 -  %2/s").arg(got, rate)};
    case State::Interrupted:
        break;
    }
    return {0, false, QStringLiteral("中断原因: %1").arg(interruptReason)};
}
