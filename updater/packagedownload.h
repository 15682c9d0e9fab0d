#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QUrl>

class StreamedGet;

// Downloads the package into a file, following redirects only within the OA server's
// origin, with a bound on its size. It goes through the program's own reader, so the
// answer's head is bounded too, and a download below the minimum rate of RequestPolicy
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
    bool isRunning() const { return m_get != nullptr; }

signals:
    void progress(qint64 received, qint64 total);
    void finished(PackageDownload::Result result, const QString &detail);

private:
    void fetch(const QUrl &url);
    bool take(const char *data, qint64 size);
    void onFinished(int status, const QString &error);
    void follow(const QUrl &target);
    void stopGet();
    void finish(Result result, const QString &detail);

    StreamedGet *m_get = nullptr;
    QUrl m_url;
    QFile m_file;
    QString m_serverAddress;
    qint64 m_maxBytes = 512LL * 1024 * 1024;
    qint64 m_received = 0;
    int m_redirects = 0;
    // Set when the file refused a write, so the failed get is told as that.
    QString m_writeError;
};
