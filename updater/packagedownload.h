#pragma once

#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class RequestClock;

// Downloads the package into a file, following redirects only within the OA server's
// origin, with a bound on its size; a download below the minimum rate of RequestPolicy
// fails (NetworkError, or Incomplete once bytes came). The file is removed unless the
// download succeeds.
class PackageDownload : public QObject
{
    Q_OBJECT
public:
    enum Result {
        Done,
        Redirected,   // a redirect to another origin; detail: that origin
        NetworkError, // detail: the network's reason
        HttpError,    // detail: the HTTP status code
        TooLarge,     // detail: the bound in bytes
        Incomplete,   // the connection ended before the announced size
        WriteError,   // detail: the file's reason
        Aborted,
    };
    Q_ENUM(Result)

    explicit PackageDownload(QObject *parent = nullptr);
    ~PackageDownload() override;

    // The OA server address that redirects must stay on.
    void setServerAddress(const QString &address) { m_serverAddress = address; }
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    qint64 maxBytes() const { return m_maxBytes; }

    void start(const QUrl &url, const QString &filePath);
    // Stops the download and removes the partial file; finished(Aborted) follows.
    void abort();
    bool isRunning() const { return m_reply != nullptr; }

signals:
    void progress(qint64 received, qint64 total);
    void finished(PackageDownload::Result result, const QString &detail);

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void onRedirected(const QUrl &target);
    void finish(Result result, const QString &detail);
    void finishLater(Result result, const QString &detail);

    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
    RequestClock *m_clock = nullptr;
    QFile m_file;
    QString m_serverAddress;
    qint64 m_maxBytes = 512LL * 1024 * 1024;
    qint64 m_received = 0;
    qint64 m_announced = -1;
    bool m_refused = false;
};
