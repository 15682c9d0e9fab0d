/*
 * Writes refused bridge commands to the log, with RefusalRate deciding which are said at once and
 * which are only counted. Each refusal re-arms one single-shot timer through plan(); its timeout
 * runs sayDue(), which writes the counts now due and plans the next wake-up.
 */
#include "web/engine/refusallog.h"

#include <QDateTime>
#include <QDebug>
#include <QUrl>

namespace {

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

RefusalLog *RefusalLog::instance()
{
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static RefusalLog *const log = new RefusalLog;
    return log;
}

RefusalLog::RefusalLog()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RefusalLog::sayDue);
}

QString RefusalLog::originOf(const QUrl &pageUrl)
{
    if (pageUrl.host().isEmpty())
        return pageUrl.scheme() + QLatin1Char(':');
    QString origin = pageUrl.scheme() + QStringLiteral("://") + pageUrl.host(QUrl::FullyEncoded);
    // port() is -1 when the address names none, so a default port is not added.
    if (pageUrl.port() >= 0)
        origin += QLatin1Char(':') + QString::number(pageUrl.port());
    return origin;
}

void RefusalLog::refused(const QUrl &pageUrl, const QString &word)
{
    const QString origin = originOf(pageUrl);
    const RefusalRate::Verdict verdict = m_rate.refuse(origin, now());
    if (verdict.say) {
        // The word comes from the page: a few characters of it are enough to recognise it.
        QDebug line = qWarning().noquote();
        line << "bridge command from a page off the OA server ignored:" << origin << word.left(40);
        if (verdict.earlier > 0)
            line << QStringLiteral("(and %1 more before)").arg(verdict.earlier);
    }
    plan();
}

void RefusalLog::sayDue()
{
    for (const RefusalRate::Count &count : m_rate.due(now())) {
        qWarning().noquote() << "bridge commands from a page off the OA server ignored:"
                             << count.origin
                             << QStringLiteral("%1 more in the last minute").arg(count.refusals);
    }
    plan();
}

void RefusalLog::plan()
{
    const qint64 next = m_rate.nextDueMs();
    if (next < 0) {
        m_timer.stop();
        return;
    }
    // A running timer is only ever moved earlier. An overdue time waits 0 ms, and the upper bound
    // limits the wait if the system clock was set back.
    if (!m_timer.isActive() || m_timer.remainingTime() > next - now())
        m_timer.start(int(qBound<qint64>(0, next - now(), RefusalRate::kWindowMs)));
}
