/*
 * Keeps one transfer's state, byte counts and average speed, and derives the row's texts and
 * permitted actions from them on each read. State changes go through setState, which asks canMove
 * first, while setProgress accepts reports only during a run. Setters emit the shared changed
 * signal after storing, so bindings read the new values.
 */
#include "ui/transferitem.h"

#include "ui/transferformat.h"

#include <QFileInfo>

TransferItem::TransferItem(int id, const Origin &origin, qint64 startMs, QObject *parent)
    : QObject(parent), m_id(id), m_origin(origin), m_startMs(startMs)
{
}

bool TransferItem::canMove(State from, State to)
{
    switch (from) {
    case Running:
        // Refusing Running to Running keeps a repeated start from resetting the counts of a live
        // transfer.
        return to != Running;
    case Cancelled:
    case Failed:
        return to == Running;
    case Done:
        return false;
    }
    return false;
}

QString TransferItem::textOf(State state)
{
    switch (state) {
    case Running:
        return QStringLiteral("进行中");
    case Done:
        return QStringLiteral("已完成");
    case Cancelled:
        return QStringLiteral("已取消");
    case Failed:
        return QStringLiteral("失败");
    }
    return QString();
}

double TransferItem::fraction() const
{
    if (m_state == Done)
        return 1.0;
    return TransferFormat::fraction(m_done, m_total);
}

QString TransferItem::sizeText() const
{
    // Finished without any byte counts, so the size comes from the file on disk, or is empty if it
    // is gone.
    if (m_state == Done && m_total <= 0 && m_done <= 0) {
        const QFileInfo info(m_origin.filePath);
        return info.isFile() ? TransferFormat::size(info.size()) : QString();
    }
    if (m_state == Done)
        return TransferFormat::size(qMax(m_done, m_total));
    return TransferFormat::progress(m_done, m_total);
}

QString TransferItem::speedText() const
{
    return m_state == Running ? TransferFormat::speed(m_speed) : QString();
}

bool TransferItem::canRetry() const
{
    // A browser download is restarted by its download object, while there is one.
    return (m_state == Failed || m_state == Cancelled) &&
           (m_origin.direction != BrowserDownload || m_retryable);
}

bool TransferItem::canOpen() const
{
    // An upload's file is local from the start, so it can be opened in any state.
    if (m_origin.direction == Upload)
        return QFileInfo(m_origin.filePath).isFile();
    return m_state == Done && QFileInfo(m_origin.filePath).isFile();
}

bool TransferItem::setProgress(qint64 done, qint64 total, qint64 nowMs)
{
    if (m_state != Running || done < 0)
        return false;
    m_done = done;
    m_total = total;
    const qint64 elapsed = nowMs - m_startMs;
    // Average since the start, not the current rate: 3000 bytes after 1500 ms gives 2000 a second.
    // Zero elapsed time would divide by zero.
    m_speed = elapsed > 0 ? double(done) * 1000.0 / double(elapsed) : 0.0;
    emit changed();
    return true;
}

bool TransferItem::setState(State state, const QString &errorText, qint64 nowMs)
{
    if (!canMove(State(m_state), state))
        return false;
    m_state = state;
    m_errorText = state == Failed ? errorText : QString();
    // m_total survives a restart. The caller must pass nowMs here, since the default 0 would
    // stretch the elapsed time and lower the speed.
    if (state == Running) {
        m_done = 0;
        m_speed = 0.0;
        m_startMs = nowMs;
    }
    // Fills in a last progress report that never came; with an unknown total, m_done stays as
    // reported.
    if (state == Done && m_total > 0)
        m_done = m_total;
    emit changed();
    return true;
}

void TransferItem::setRetryable(bool retryable)
{
    if (m_retryable == retryable)
        return;
    m_retryable = retryable;
    emit changed();
}

void TransferItem::setFilePath(const QString &path)
{
    if (m_origin.filePath == path)
        return;
    m_origin.filePath = path;
    emit changed();
}

void TransferItem::setOpenError(const QString &text)
{
    if (m_openError == text)
        return;
    m_openError = text;
    emit changed();
}
