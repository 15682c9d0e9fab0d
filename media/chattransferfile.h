#pragma once

#include <QObject>
#include <QString>

// The scene's front for file, picture and voice uploads; each start() runs its own
// worker, so several uploads may run at once and report separately.
class ChatTransferFile : public QObject
{
    Q_OBJECT
public:
    explicit ChatTransferFile(QObject *parent = nullptr);

    // The process-wide instance, created on first use.
    static ChatTransferFile *instance();

    Q_INVOKABLE bool start(QString strAddr, QString strFilePath, QString strJessionId,
                           QString strUid);
    Q_INVOKABLE QString strGetUuid();
    Q_INVOKABLE uint iGetTime();
    Q_INVOKABLE void setStrJessionId(QString strJessionId);

signals:
    void sigReplyMessage(int msgType, int iMsgCode, QString strMsg, QString userid,
                         QString strfilepath);
    void sigSendFileData(qlonglong bytesSent, qlonglong bytesTotal, QString struid,
                         QString strfilepath);

private slots:
    void filetranFinished(int msgType, int iMsgCode, QString strMsg, QString userid,
                          QString strfilepath);
    void filesendfileProgress(qlonglong bytesSent, qlonglong bytesTotal, QString struid,
                              QString strfilepath);
};
