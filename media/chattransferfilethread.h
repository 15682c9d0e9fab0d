#pragma once

#include <QObject>
#include <QString>

class QThread;

// One upload of one file to the OA server as a multipart POST. Lives on the main thread;
// the form is streamed from disk over a connection of its own on a worker thread, whose
// progress and answer come back here queued. It deletes itself once its answer has been
// handled (or when start() fails).
class ChatTransferFileThread : public QObject
{
    Q_OBJECT
public:
    explicit ChatTransferFileThread(QObject *parent = nullptr);
    // Stops a running upload.
    ~ChatTransferFileThread() override;

    Q_INVOKABLE void setServerAddr(QString strAddr);
    Q_INVOKABLE void setPostFilePath(QString strFilePath);
    Q_INVOKABLE void setStrJessionId(QString strJessionId);
    Q_INVOKABLE void setUserid(QString struid);
    Q_INVOKABLE bool start();
    Q_INVOKABLE QString strGetUuid();
    Q_INVOKABLE uint iGetTime();

    // The kind reported for an accepted answer: 2 picture, 3 voice, 1 any other file;
    // 0 when the answer is not an accepted upload.
    static int kindOfAnswer(const QByteArray &answer);

signals:
    void sigReplyMessage(int msgType, int iMsgCode, QString strMsg, QString userid,
                         QString strFilePath);
    void sigSendFileData(qlonglong bytesSent, qlonglong bytesTotal, QString strUid,
                         QString strfilepath);

private slots:
    void replyFinished(int status, const QByteArray &answer, const QString &error);
    void onUploadProgress(qlonglong bytesSent, qlonglong bytesTotal);

private:
    QString m_strServerAddr = QStringLiteral(" ");
    QString m_strFilePath = QStringLiteral(" ");
    QString m_strJessionId;
    QString m_strUid;
    QThread *m_pThread = nullptr;
};
