#pragma once

#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QProcess;

// Fetches chat files into the month folders of the cache, one at a time: a request made
// while one runs waits in a queue and runs when the earlier ones have ended, each
// reporting its own signals in order. Also fetches pictures and opens files and folders.
class DownLoadManager : public QObject
{
    Q_OBJECT
public:
    explicit DownLoadManager(QObject *parent = nullptr);
    ~DownLoadManager() override;

    // The process-wide instance, created on first use.
    static DownLoadManager *instance();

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

    // Requests waiting behind the running one.
    int queuedCount() const { return m_queue.size(); }
    bool isIdle() const { return m_bIdle; }

signals:
    void signalDownloadProcess(qlonglong bytesReceived, qlonglong bytesTotal);
    // 666 voice message, 300 a file of at most 2 MiB, else the HTTP status (0 when none).
    void signalReplyFinished(int iCode, QString fileName, QString jid);
    void signalDownloadError();

private slots:
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onReadyRead();
    void onFinished();
    void onError(int code);

private:
    struct Request
    {
        QString url, fileName, fileType, sendTime, jid, uuid;
    };

    void startNext();
    void begin(const Request &request);
    void stopReply();
    void fail();
    static void open(const QString &strPath, bool bFolder);

    QNetworkAccessManager *m_pManager = nullptr;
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
    QNetworkReply *m_pFileReply = nullptr;
    QFile m_target;
    QString m_strPicturePath;
    QPointer<QNetworkReply> m_pPictureReply;
    QString m_strFetchPath;
    QPointer<QNetworkReply> m_pFetchReply;
};
