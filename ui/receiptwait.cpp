/*
 * Measures waits on a clock that advances only online: the time banked in m_onlineBefore plus the
 * running stretch. Deadlines are points on that clock, and one single-shot timer is set for the
 * earliest. Of a three-minute wait, one minute online and an hour offline leave two minutes.
 */
#include "ui/receiptwait.h"

#include <QVector>

ReceiptWait::ReceiptWait(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ReceiptWait::check);
}

qint64 ReceiptWait::onlineMs() const
{
    return m_onlineBefore + (m_stretch.isValid() ? m_stretch.elapsed() : 0);
}

void ReceiptWait::setOnline(bool online)
{
    if (online == m_stretch.isValid())
        return;
    if (online) {
        m_stretch.start();
    } else {
        // Bank the stretch before invalidating it, or its time is lost.
        m_onlineBefore = onlineMs();
        m_stretch.invalidate();
    }
    schedule();
}

void ReceiptWait::start(const QString &uuid)
{
    // A repeated start keeps the first deadline.
    if (uuid.isEmpty() || m_deadlines.contains(uuid))
        return;
    m_deadlines.insert(uuid, onlineMs() + m_waitMs);
    schedule();
}

void ReceiptWait::stop(const QString &uuid)
{
    m_deadlines.remove(uuid);
    if (m_deadlines.isEmpty())
        m_timer.stop();
}

void ReceiptWait::clear()
{
    m_deadlines.clear();
    m_timer.stop();
}

void ReceiptWait::schedule()
{
    // Offline the clock stands still: nothing can become overdue.
    if (m_deadlines.isEmpty() || !m_stretch.isValid()) {
        m_timer.stop();
        return;
    }
    qint64 next = -1;
    for (const qint64 deadline : qAsConst(m_deadlines))
        next = next < 0 ? deadline : qMin(next, deadline);
    // A deadline already passed gives 0; one over an hour off is reached in steps, as check()
    // finds nothing due and schedules again.
    m_timer.start(int(qBound<qint64>(0, next - onlineMs(), 60 * 60 * 1000)));
}

void ReceiptWait::check()
{
    const qint64 now = onlineMs();
    QVector<QString> due;
    for (auto it = m_deadlines.begin(); it != m_deadlines.end();) {
        if (it.value() <= now) {
            due.append(it.key());
            it = m_deadlines.erase(it);
        } else {
            ++it;
        }
    }
    schedule();
    // Emitted after the walk over the hash has ended, so a slot may call start or stop.
    for (const QString &uuid : qAsConst(due))
        emit overdue(uuid);
}
