#include "ui/messagerules.h"

#include <QCoreApplication>
#include <QLocale>

namespace {

constexpr qint64 kSenderGapSecs = 5 * 60;

// The local day of a time. Each local-time conversion looks at the zone file again, and
// rows come in runs of the same day: the bounds of the last day found are kept, and a time
// inside them needs no conversion. Days with a clock change are converted time by time; a
// zone named by TZ that changes starts over.
QDate localDay(qint64 sendTime)
{
    struct Day
    {
        qint64 start = 0, end = 0;
        QDate date;
        QByteArray zone;
    };
    thread_local Day last;
    const QByteArray zone = qgetenv("TZ");
    if (sendTime >= last.start && sendTime < last.end && zone == last.zone)
        return last.date;
    const QDate date = QDateTime::fromSecsSinceEpoch(sendTime, Qt::LocalTime).date();
    const qint64 start = date.startOfDay(Qt::LocalTime).toSecsSinceEpoch();
    const qint64 end = date.addDays(1).startOfDay(Qt::LocalTime).toSecsSinceEpoch();
    if (end - start == 86400 && sendTime >= start && sendTime < end)
        last = {start, end, date, zone};
    return date;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("MessageRules", text);
}

// The marks of the rows without text of their own, translated where they are shown.
const char *const kNudgeMark = QT_TRANSLATE_NOOP("MessageRules", "[抖一抖]");
const char *const kFileMark = QT_TRANSLATE_NOOP("MessageRules", "[文件]");
const char *const kImageMark = QT_TRANSLATE_NOOP("MessageRules", "[图片]");
const char *const kVoiceMark = QT_TRANSLATE_NOOP("MessageRules", "[语音]");
const char *const kUnreadableMark = QT_TRANSLATE_NOOP("MessageRules", "[无法显示的消息]");

} // namespace

namespace MessageRules {

bool showDay(const ChatRow &row, const ChatRow *older)
{
    return !older || localDay(row.sendTime) != localDay(older->sendTime);
}

bool showSender(const ChatRow &row, const ChatRow *older)
{
    if (row.outgoing || row.kind == ChatRow::Notice)
        return false;
    // The null test comes first because the later conditions read through older.
    if (!older || showDay(row, older) || older->kind == ChatRow::Notice)
        return true;
    if (older->outgoing || older->senderId != row.senderId)
        return true;
    // Strictly greater: a gap of 300 seconds still hides the name, 301 shows it.
    return row.sendTime - older->sendTime > kSenderGapSecs;
}

QString dayText(qint64 sendTime, const QDateTime &now)
{
    const QDate day = localDay(sendTime);
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return tr("今天");
    // Tested before the year, so on 1 January the day before is still "昨天" and not a date of last
    // year.
    if (day == today.addDays(-1))
        return tr("昨天");
    if (day.year() == today.year())
        return QLocale().toString(day, tr("M月d日"));
    return QLocale().toString(day, tr("yyyy年M月d日"));
}

QString timeText(qint64 sendTime)
{
    return QDateTime::fromSecsSinceEpoch(sendTime).toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString listTimeText(qint64 sendTime, const QDateTime &now)
{
    // A time of zero or less gives no text instead of a date around 1970.
    if (sendTime <= 0)
        return QString();
    const QDate day = localDay(sendTime);
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return timeText(sendTime);
    if (day == today.addDays(-1))
        return tr("昨天");
    if (day.year() == today.year())
        return QLocale().toString(day, tr("M月d日"));
    return QLocale().toString(day, QStringLiteral("yyyy/M/d"));
}

QString previewText(const ChatRow &row)
{
    switch (row.kind) {
    case ChatRow::Nudge:
        return QString::fromUtf8(kNudgeMark);
    case ChatRow::File:
        return QString::fromUtf8(kFileMark) + QLatin1Char(' ') + row.text;
    case ChatRow::Image:
        return QString::fromUtf8(kImageMark);
    case ChatRow::Voice:
        return QString::fromUtf8(kVoiceMark);
    case ChatRow::Unreadable:
        return QString::fromUtf8(kUnreadableMark);
    case ChatRow::Notice:
    case ChatRow::Text:
        break;
    }
    QString line = row.text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.left(80);
}

QString shownPreview(const QString &preview)
{
    for (const char *mark : {kNudgeMark, kImageMark, kVoiceMark, kUnreadableMark}) {
        if (preview == QString::fromUtf8(mark))
            return tr(mark);
    }
    const QString file = QString::fromUtf8(kFileMark) + QLatin1Char(' ');
    if (preview.startsWith(file))
        return tr(kFileMark) + preview.mid(file.size() - 1);
    return preview;
}

} // namespace MessageRules
