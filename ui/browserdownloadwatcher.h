#pragma once

#include <QObject>
#include <QPointer>

class TransferController;
class TransferItem;

// Follows one download of the embedded browser for its transfer item: progress while it
// runs, its end (finished with all its bytes, cancelled, or broken off), a cancel asked
// for in the transfer centre, and a retry asked for there or in the download list. It knows
// the download object only by its signals and its cancel() and retry() slots, so it needs no
// part of the web engine.
class BrowserDownloadWatcher : public QObject
{
    Q_OBJECT
public:
    BrowserDownloadWatcher(QObject *download, TransferItem *item, TransferController *transfers);

public slots:
    void onProgress(qint64 received, qint64 total);
    void onFinished();
    // The download runs again (the user retried it in the download list).
    void onRestarted();

private:
    void cancel(TransferItem *item);
    void retry(TransferItem *item);

    QPointer<QObject> m_download;
    QPointer<TransferItem> m_item;
    TransferController *m_transfers;
    qint64 m_received = 0;
    qint64 m_total = -1;
    bool m_cancelled = false;
};
