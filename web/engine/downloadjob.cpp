/*
 * Keeps one download alive as a job while the engine's items for it come and go. follow() ties the
 * job to an item, whose signals update the byte counts until end() records the outcome and lets
 * the item go. retry() sets the job running again without an item, and awaitingRetry() finds it by
 * address so that follow() can attach the new one. The static lookups search a list shared by the
 * jobs, which constructor and destructor maintain.
 */
#include "web/engine/downloadjob.h"

#include <QDebug>
#include <QFileInfo>
#include <QList>
#include <QWebEngineDownloadItem>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// Every job that exists; GUI thread only.
QList<DownloadJob *> &jobs()
{
    static QList<DownloadJob *> list;
    return list;
}

} // namespace

DownloadJob::DownloadJob(QWebEngineDownloadItem *item, const QString &path, QObject *parent)
    : QObject(parent), m_page(item->page()), m_path(path), m_url(item->url())
{
    jobs().append(this);
    follow(item, path);
}

DownloadJob::~DownloadJob()
{
    jobs().removeAll(this);
}

QString DownloadJob::downloadFileName() const
{
    return QFileInfo(m_path).fileName();
}

bool DownloadJob::isBeingWritten(const QString &path, const DownloadJob *except)
{
    // Compares absolute paths, so a relative and a full name of one file match; symbolic links are
    // not resolved.
    const QString wanted = QFileInfo(path).absoluteFilePath();
    for (const DownloadJob *job : qAsConst(jobs())) {
        if (job != except && job->m_state == State::Running &&
            QFileInfo(job->m_path).absoluteFilePath() == wanted)
            return true;
    }
    return false;
}

DownloadJob *DownloadJob::following(quint32 engineId)
{
    for (DownloadJob *job : qAsConst(jobs())) {
        // The number outlives its item in m_engineId, so a job without an item must not match.
        if (job->m_item && job->m_engineId == engineId)
            return job;
    }
    return nullptr;
}

DownloadJob *DownloadJob::awaitingRetry(const QUrl &url)
{
    for (DownloadJob *job : qAsConst(jobs())) {
        if (job->m_retryPending && job->m_url == url)
            return job;
    }
    return nullptr;
}

// Leaves m_state alone, so a job that has ended must go through retry() before it can follow a new
// item.
void DownloadJob::follow(QWebEngineDownloadItem *item, const QString &path)
{
    release();
    m_path = path;
    m_item = item;
    m_engineId = item->id();
    m_retryPending = false;
    connect(item, &QWebEngineDownloadItem::downloadProgress, this, &DownloadJob::onItemProgress);
    connect(item, &QWebEngineDownloadItem::stateChanged, this, &DownloadJob::onItemState);
    // The item may have moved on before it was connected, so its state is read at once.
    onItemState();
}

void DownloadJob::release()
{
    if (m_item)
        disconnect(m_item, nullptr, this, nullptr);
    m_item = nullptr;
}

void DownloadJob::onItemProgress(qint64 received, qint64 total)
{
    if (m_state != State::Running)
        return;
    m_received = received;
    m_total = total;
    emit downloadProgress(received, total);
    emit changed();
}

void DownloadJob::onItemState()
{
    if (!m_item || m_state != State::Running)
        return;
    m_received = m_item->receivedBytes();
    m_total = m_item->totalBytes();
    switch (m_item->state()) {
    case QWebEngineDownloadItem::DownloadRequested:
    case QWebEngineDownloadItem::DownloadInProgress:
        emit changed();
        return;
    case QWebEngineDownloadItem::DownloadCompleted:
        end(State::Completed, QString());
        return;
    case QWebEngineDownloadItem::DownloadCancelled:
        end(State::Cancelled, QString());
        return;
    case QWebEngineDownloadItem::DownloadInterrupted:
        end(State::Interrupted, m_item->interruptReasonString());
        return;
    }
}

void DownloadJob::end(State state, const QString &reason)
{
    m_state = state;
    m_interruptReason = reason;
    // State and item are settled before the signals, so a listener sees the final state and may
    // call retry().
    release();
    emit changed();
    emit finished();
}

void DownloadJob::brokeOff()
{
    if (m_state != State::Running)
        return;
    // The engine's first item stays "in progress" for ever once the engine has restarted the
    // transfer under a new item, and the engine no longer updates it: it is deleted once
    // the engine has dropped its new item (never during the download request itself).
    qDebug() << "download broke off:" << QFileInfo(m_path).fileName();
    // end() clears m_item, so the item is remembered here first.
    QPointer<QWebEngineDownloadItem> stale = m_item;
    end(State::Interrupted, QString());
    if (stale)
        stale->deleteLater();
}

void DownloadJob::cancel()
{
    if (m_state != State::Running)
        return;
    if (m_item) {
        // The job ends through onItemState() when the engine reports the cancel; without an item,
        // while a retry waits, it ends right here.
        m_item->cancel();
        return;
    }
    m_retryPending = false;
    end(State::Cancelled, QString());
}

bool DownloadJob::retry()
{
    if (!canRetry())
        return false;
    QWebEnginePage *page = m_page;
    if (!page) {
        // The page that started the download is gone: a page of the same profile of its own
        // asks for it.
        if (!m_ownPage)
            m_ownPage = new QWebEnginePage(QWebEngineProfile::defaultProfile(), this);
        page = m_ownPage;
    }
    qDebug() << "download retried:" << QFileInfo(m_path).fileName();
    // All of this precedes download(): a new item may be attached during that call, and
    // onItemState() ignores a job that is not running.
    m_state = State::Running;
    m_interruptReason.clear();
    m_received = 0;
    // The size is unknown until the new item reports it.
    m_total = -1;
    m_retryPending = true;
    emit restarted();
    emit changed();
    page->download(m_url, QFileInfo(m_path).fileName());
    return true;
}
