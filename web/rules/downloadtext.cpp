/*
 * Formats the sizes and progress of downloads and makes file names that fit a byte limit.
 * fitName() and freeName() split off the extension and let fitted() shorten the base, so that a
 * number and extension survive. Lengths are measured in UTF-8 bytes, but cutting goes by QString
 * characters. The disk is not touched: whether a name is taken is the caller's answer.
 */
#include "web/rules/downloadtext.h"

#include <QtMath>

QString DownloadText::size(double bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%L1 B").arg(bytes);
    // 1024 is already shown in KB, and 1536 gives 1536 / 1024 = 1.50.
    if (bytes < 1048576)
        return QStringLiteral("%L1 KB").arg(bytes / 1024, 0, 'f', 2);
    if (bytes < 1073741824)
        return QStringLiteral("%L1 MB").arg(bytes / 1048576, 0, 'f', 2);
    return QStringLiteral("%L1 GB").arg(bytes / 1073741824, 0, 'f', 2);
}

QString DownloadText::fileNameOf(const QString &suggestedPath)
{
    const int at = qMax(suggestedPath.lastIndexOf(QLatin1Char('\\')),
                        suggestedPath.lastIndexOf(QLatin1Char('/')));
    // Without a separator at is -1, and mid(0) returns the whole text.
    return suggestedPath.mid(at + 1);
}

QString DownloadText::proposal(const QString &remembered, const QString &name)
{
    QString location = remembered;
    location.remove(QStringLiteral("file:///"));
    const int at = location.lastIndexOf(QLatin1Char('/'));
    return location.left(at + 1) + name;
}

namespace {

// Where the extension starts (its dot), or -1 when the name has none worth keeping: a
// leading dot names a hidden file, and a long or spaced tail is part of the name.
int extensionAt(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // The 17 includes the dot, so an extension has at most 16 characters.
    if (dot <= 0 || name.size() - dot > 17 || name.indexOf(QLatin1Char(' '), dot) >= 0)
        return -1;
    return dot;
}

int utf8Bytes(const QString &text)
{
    return text.toUtf8().size();
}

// text without its last characters until it takes at most maxBytes of UTF-8; a surrogate
// pair goes as one.
QString cutToBytes(const QString &text, int maxBytes)
{
    QString cut = text;
    while (!cut.isEmpty() && utf8Bytes(cut) > maxBytes) {
        cut.chop(1);
        // The chop may have taken only the low half of a pair; the high half left behind would be
        // invalid text.
        if (!cut.isEmpty() && cut.at(cut.size() - 1).isHighSurrogate())
            cut.chop(1);
    }
    return cut;
}

QString fitted(const QString &base, const QString &suffix, int maxBytes)
{
    // With 255 bytes and the suffix " (1).txt" of 8, the base may take 247. A suffix that fills
    // the limit by itself is cut too.
    const int room = maxBytes - utf8Bytes(suffix);
    if (room <= 0)
        return cutToBytes(base + suffix, maxBytes);
    return cutToBytes(base, room) + suffix;
}

} // namespace

QString DownloadText::fitName(const QString &name, int maxBytes)
{
    if (utf8Bytes(name) <= maxBytes)
        return name;
    const int dot = extensionAt(name);
    if (dot < 0)
        return cutToBytes(name, maxBytes);
    return fitted(name.left(dot), name.mid(dot), maxBytes);
}

QString DownloadText::freeName(const QString &name,
                               const std::function<bool(const QString &)> &taken, int maxBytes)
{
    const QString whole = fitName(name, maxBytes);
    if (!taken(whole))
        return whole;
    // Split from the original name, not from whole, so the base is shortened once for number and
    // extension together.
    const int dot = extensionAt(name);
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    QString candidate;
    for (int n = 1;; ++n) {
        candidate = fitted(base, QStringLiteral(" (%1)").arg(n) + extension, maxBytes);
        // The search ends at 100000, and that candidate is returned even if taken() claims it.
        if (!taken(candidate) || n == 100000)
            return candidate;
    }
}

DownloadText::Progress DownloadText::progress(State state, qint64 received, qint64 total,
                                              double speed, const QString &interruptReason)
{
    const QString got = size(received);
    const QString rate = size(speed);
    switch (state) {
    case State::InProgress:
        if (total >= 0) {
            // A total of 0 must not reach the division; 512 of 2048 gives 25. A negative total
            // means the size is unknown.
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
    if (interruptReason.isEmpty())
        return {0, false, QStringLiteral("下载中断")};
    return {0, false, QStringLiteral("下载中断 - 中断原因: %1").arg(interruptReason)};
}
