/*
 * Starts uploads for the scene and passes their results on. For each request start() creates one
 * worker, connects its two signals to the private slots here, fills in its parameters and starts
 * it. The slots emit the same values again, so the scene connects once, to this object, and tells
 * uploads apart by the user id and file path in the signals.
 */
#include "media/chattransferfile.h"

#include "media/chattransferfilethread.h"

#include <QDateTime>
#include <QUuid>

namespace {
ChatTransferFile *g_pChatTransferFile = nullptr;
}

ChatTransferFile::ChatTransferFile(QObject *parent) : QObject(parent) {}

ChatTransferFile *ChatTransferFile::instance()
{
    if (!g_pChatTransferFile)
        g_pChatTransferFile = new ChatTransferFile;
    return g_pChatTransferFile;
}

bool ChatTransferFile::start(QString strAddr, QString strFilePath, QString strJessionId,
                             QString strUid)
{
    auto *worker = new ChatTransferFileThread(this);
    // Direct connections pass the signal on inside the worker's own emit, before replyFinished()
    // goes on to tear the worker down.
    connect(worker, &ChatTransferFileThread::sigReplyMessage, this,
            &ChatTransferFile::filetranFinished, Qt::DirectConnection);
    connect(worker, &ChatTransferFileThread::sigSendFileData, this,
            &ChatTransferFile::filesendfileProgress, Qt::DirectConnection);
    // The setters come before start(), which reads the session id, path and address at once.
    worker->setStrJessionId(strJessionId);
    worker->setPostFilePath(strFilePath);
    worker->setServerAddr(strAddr);
    worker->setUserid(strUid);
    worker->start();
    return true;
}

QString ChatTransferFile::strGetUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

uint ChatTransferFile::iGetTime()
{
    return uint(QDateTime::currentSecsSinceEpoch());
}

void ChatTransferFile::setStrJessionId(QString strJessionId)
{
    Q_UNUSED(strJessionId)
}

void ChatTransferFile::filetranFinished(int msgType, int iMsgCode, QString strMsg, QString userid,
                                        QString strfilepath)
{
    emit sigReplyMessage(msgType, iMsgCode, strMsg, userid, strfilepath);
}

void ChatTransferFile::filesendfileProgress(qlonglong bytesSent, qlonglong bytesTotal,
                                            QString struid, QString strfilepath)
{
    emit sigSendFileData(bytesSent, bytesTotal, struid, strfilepath);
}
