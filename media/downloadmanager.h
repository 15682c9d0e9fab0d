#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QProcess;
class QThread;
class StreamedGet;

namespace Platform {
class StagedFile;
}

// Fetches chat files into the month folders of the cache, one at a time: a request made
// while one runs waits in a queue and runs when the earlier ones have ended, each
// reporting its own signals in order. Also fetches pictures and opens files and folders.
// The bodies are fetched on a thread of the manager's own and written under a temporary
// name beside their target, which only a complete answer with a 2xx status replaces; the
// cache's folders are reached without following a link (DataWrite), a link on the way is
// refused, and nothing is written through a link. A download below the minimum rate of
// RequestPolicy fails.
class DownLoadManager : public QObject
{
    Q_OBJECT
public:
    explicit DownLoadManager(QObject *parent = nullptr);
    ~DownLoadManager() override;

    // The process-wide instance, created on first use.
    static DownLoadManager *instance();

    // Removes from the cache's month folders the unfinished copies that downloads of
    // earlier runs left behind (killed half-way): only this program's temporary files,
    // none that a running client holds, none written to within the last hour. Nothing
    // is followed through a link below the file root. Returns how many went; the first
    // instance() does it once.
    static int removeLeftovers();

    // Completion code of a finished chat-file download (see signalReplyFinished).
    static int completionCode(bool bVoice, bool bFileExists, qint64 iFileSize, int iHttpStatus);

    Q_INVOKABLE void downloadFile(QString url, QString fileName, QString fileType,
                                  QString fileSendtime, QString jid, QString uuid);
    Q_INVOKABLE void downloadPicture(QString url, QString pictureName);
    Q_INVOKABLE bool isDirExist(QString fullPath);
    Q_INVOKABLE QString strGetFilePath(QString strFileType);
    Q_INVOKABLE QString getDownloadPath(QString strfileSendtime);
    Q_INVOKABLE void startExe(QString strExe, QString strFilePath, QString strfileSendtime,
                              bool bIsfilepath = false, QString uuid = QString());
    Q_INVOKABLE void startSendfileExe(QString strFilePath, bool bIsfilepath = false);
    Q_INVOKABLE void startExploreExe(QString strExe, QString strFileName, QString url);

    // Ends the running chat-file download of that address as failed (signalDownloadError,
    // its unfinished copy removed) and goes on with the next; false when none of that
    // address runs.
    bool cancelRunning(const QString &url);

    // Why the last chat-file download failed before it reached the network (its folder or
    // file refused), for the person to read; empty when it failed on the way.
    QString lastFailure() const { return m_strLastFailure; }

    // Requests waiting behind the running one.
    int queuedCount() const { return m_queue.size(); }
    bool isIdle() const { return m_bIdle; }

signals:
    void signalDownloadProcess(qlonglong bytesReceived, qlonglong bytesTotal);
    // 666 voice message, 300 a file of at most 2 MiB, else the HTTP status (0 when none).
    void signalReplyFinished(int iCode, QString fileName, QString jid);
    void signalDownloadError();

private slots:
    void onDownloadProgress(StreamedGet *get, qint64 bytesReceived, qint64 bytesTotal);
    void onFinished(StreamedGet *get, int status, qint64 bodyBytes, const QString &error);

private:
    struct Request
    {
        QString url, fileName, fileType, sendTime, jid, uuid;
    };

    void startNext();
    void begin(const Request &request);
    void stopThread();
    void fail();
    static void open(const QString &strPath, bool bFolder);
    // A get of the url into the staged file, on the manager's thread; connect to it, then
    // launch() it.
    StreamedGet *prepare(const QUrl &url, const std::shared_ptr<Platform::StagedFile> &file);
    void launch(StreamedGet *get);
    // Fetches url into strName in the open folder iFolder (strFolder its path, for the log),
    // put in place only when complete and good.
    void fetchInto(const QString &url, int iFolder, const QString &strFolder,
                   const QString &strName);

    QThread *m_pThread = nullptr;
    QProcess *m_pProcess = nullptr;
    QList<Request> m_queue;
    bool m_bIdle = true;
    bool m_bVoice = false;
    QString m_strJid;
    QUrl m_url;
    QString m_strFileName;
    QString m_strTargetPath;
    QString m_strSendTime;
    QString m_strUuid;
    qint64 m_iBytesReceived = 0;
    qint64 m_iBytesTotal = 0;
    StreamedGet *m_pFileGet = nullptr;
    std::shared_ptr<Platform::StagedFile> m_target;
    QString m_strPicturePath;
    QString m_strFetchPath;
    QString m_strLastFailure;
};
