#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QWebEngineDownloadItem;
class QWebEnginePage;

// One download the user accepted, as its row and the transfer centre see it: it follows
// the engine's download item, and stays the same job when the engine gives up on a broken
// transfer or when the user retries it. It has the signals and the cancel() slot of the
// engine's item that the transfer centre follows, and restarted() when it runs again.
class DownloadJob : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString path READ path)
    Q_PROPERTY(bool cancelled READ isCancelled)
public:
    enum class State { Running, Completed, Cancelled, Interrupted };

    DownloadJob(QWebEngineDownloadItem *item, const QString &path, QObject *parent = nullptr);
    ~DownloadJob() override;

    State state() const { return m_state; }
    bool isCancelled() const { return m_state == State::Cancelled; }
    QString path() const { return m_path; }
    QString downloadFileName() const;
    QUrl url() const { return m_url; }
    qint64 receivedBytes() const { return m_received; }
    qint64 totalBytes() const { return m_total; }
    // The engine's reason when it reported the break; empty when the transfer was cut.
    QString interruptReason() const { return m_interruptReason; }
    // The engine's id of the item followed, 0 when none.
    quint32 engineId() const { return m_engineId; }
    bool canRetry() const { return m_state == State::Interrupted || m_state == State::Cancelled; }

    // The engine asks again about this download: it broke off and the engine started it
    // over by itself. The job ends as interrupted; the engine's new attempt is not taken.
    void brokeOff();
    // Follows item, the engine's download of a retry of this job, into path.
    void follow(QWebEngineDownloadItem *item, const QString &path);

    // Whether a running job (but except) writes to path.
    static bool isBeingWritten(const QString &path, const DownloadJob *except = nullptr);
    // The job following the engine's item of that id, or nullptr.
    static DownloadJob *following(quint32 engineId);
    // The job whose retry waits for the engine's download of url, or nullptr.
    static DownloadJob *awaitingRetry(const QUrl &url);

public slots:
    void cancel();
    // Downloads the file again into the same path, without asking; false when the job is
    // running or done.
    bool retry();

signals:
    void downloadProgress(qint64 received, qint64 total);
    void finished();
    void restarted();
    void changed();

private:
    void onItemProgress(qint64 received, qint64 total);
    void onItemState();
    void end(State state, const QString &reason);
    void release();

    QPointer<QWebEngineDownloadItem> m_item;
    QPointer<QWebEnginePage> m_page;
    QWebEnginePage *m_ownPage = nullptr;
    QString m_path;
    QUrl m_url;
    State m_state = State::Running;
    QString m_interruptReason;
    qint64 m_received = 0;
    qint64 m_total = -1;
    quint32 m_engineId = 0;
    bool m_retryPending = false;
};
