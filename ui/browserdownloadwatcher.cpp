#include "ui/browserdownloadwatcher.h"

#include "ui/transfercontroller.h"
#include "ui/transferitem.h"

#include <QFileInfo>
#include <QVariant>

BrowserDownloadWatcher::BrowserDownloadWatcher(QObject *download, TransferItem *item,
                                               TransferController *transfers)
    : QObject(item), m_download(download), m_item(item), m_transfers(transfers)
{
    connect(download, SIGNAL(downloadProgress(qint64, qint64)), this,
            SLOT(onProgress(qint64, qint64)));
    connect(download, SIGNAL(finished()), this, SLOT(onFinished()));
    connect(transfers, &TransferController::cancelRequested, this, &BrowserDownloadWatcher::cancel);
    if (download->metaObject()->indexOfMethod("retry()") >= 0) {
        connect(download, SIGNAL(restarted()), this, SLOT(onRestarted()));
        connect(transfers, &TransferController::retryRequested, this,
                &BrowserDownloadWatcher::retry);
        connect(download, &QObject::destroyed, this, [this]() {
            if (m_item)
                m_item->setRetryable(false);
        });
        item->setRetryable(true);
    }
}

void BrowserDownloadWatcher::onProgress(qint64 received, qint64 total)
{
    m_received = received;
    m_total = total;
    if (m_item)
        m_item->setProgress(received, total, m_transfers->now());
}

void BrowserDownloadWatcher::onFinished()
{
    if (!m_item)
        return;
    // A retry may have gone to another name, when its own was taken meanwhile.
    const QVariant path = m_download ? m_download->property("path") : QVariant();
    if (path.isValid())
        m_item->setFilePath(path.toString());
    const qint64 onDisk = QFileInfo(m_item->filePath()).size();
    // Stopped here or in the download list.
    if (m_cancelled || (m_download && m_download->property("cancelled").toBool()))
        m_item->setState(TransferItem::Cancelled, QString(), m_transfers->now());
    else if ((m_total > 0 && m_received == m_total) || (m_total < 0 && onDisk == m_received))
        m_item->setState(TransferItem::Done, QString(), m_transfers->now());
    else
        m_item->setState(TransferItem::Failed, QStringLiteral("下载中断"), m_transfers->now());
}

void BrowserDownloadWatcher::onRestarted()
{
    m_received = 0;
    m_total = -1;
    m_cancelled = false;
    if (m_item)
        m_item->setState(TransferItem::Running, QString(), m_transfers->now());
}

void BrowserDownloadWatcher::retry(TransferItem *item)
{
    if (item != m_item || !m_download)
        return;
    QMetaObject::invokeMethod(m_download, "retry");
}

void BrowserDownloadWatcher::cancel(TransferItem *item)
{
    if (item != m_item || !m_download)
        return;
    // Set before the call, because cancel() may emit finished() before it returns, and onFinished
    // would then take the download for a broken one.
    m_cancelled = true;
    QMetaObject::invokeMethod(m_download, "cancel");
}
