/*
 * Uploads one file and reports its progress and the server's answer as signals. The setters fill
 * in address, file, session and user, then start() checks them, builds the form and hands it to a
 * StreamedPost on a new thread. Results come back to this object's thread, where replyFinished()
 * judges the answer, ends the thread and schedules the object's own deletion. An object therefore
 * serves one upload, and its pointer must not be kept after start() returns false or the answer
 * has been handled.
 */
#include "media/chattransferfilethread.h"

#include "oaclient/multipartform.h"
#include "oaclient/sessioncookie.h"
#include "oaclient/streamedpost.h"
#include "shell/dialogs.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>
#include <QUuid>

ChatTransferFileThread::ChatTransferFileThread(QObject *parent) : QObject(parent) {}

ChatTransferFileThread::~ChatTransferFileThread()
{
    // Ending the thread's loop deletes the post and with it the connection and the form.
    if (m_pThread) {
        // The wait is needed because the thread object is a child of this one, and destroying a
        // QThread that still runs aborts the program.
        m_pThread->quit();
        m_pThread->wait();
    }
}

void ChatTransferFileThread::setServerAddr(QString strAddr)
{
    m_strServerAddr = strAddr;
}

void ChatTransferFileThread::setPostFilePath(QString strFilePath)
{
    m_strFilePath = strFilePath;
}

void ChatTransferFileThread::setStrJessionId(QString strJessionId)
{
    m_strJessionId = strJessionId;
}

void ChatTransferFileThread::setUserid(QString struid)
{
    m_strUid = struid;
}

bool ChatTransferFileThread::start()
{
    if (m_strFilePath.isEmpty() || m_strServerAddr.isEmpty()) {
        deleteLater();
        return false;
    }
    qDebug() << "上传文件名字" << m_strFilePath;
    if (!SessionCookie::isSafeId(m_strJessionId)) {
        // The id goes into the request head; a line break in it would start headers of
        // the server's choosing, a ';' cookies of its own.
        qDebug() << "上传失败: 会话标识不是合法的Cookie值"
                 << SessionCookie::logSafeUrl(m_strServerAddr);
        deleteLater();
        return false;
    }
    // The body is produced from the open file while it is sent, so the file is never held
    // in memory whatever its size.
    auto *form = new MultipartForm(m_strFilePath);
    if (!form->open(QIODevice::ReadOnly)) {
        // The form has not been passed to a post yet, so it has to be deleted here.
        delete form;
        Dialogs::about(nullptr, QStringLiteral("错误提示"),
                       m_strFilePath + QStringLiteral("文件是空文件或是文件夹"));
        deleteLater();
        return false;
    }
    qDebug() << "准备上传1";
    qDebug() << "准备上传2";
    qDebug() << "准备上传3";

    QNetworkRequest request;
    // The request is never sent. It only lets SessionCookie build the Cookie header, which is then
    // copied into the list StreamedPost takes.
    SessionCookie::apply(request, m_strJessionId);
    const StreamedPost::Headers headers{
        {QByteArrayLiteral("Cookie"), request.rawHeader("Cookie")},
        {QByteArrayLiteral("Content-Type"), MultipartForm::contentType()},
        {QByteArrayLiteral("Content-Length"), QByteArray::number(form->size())}};
    qDebug() << "开始上传post" << SessionCookie::logSafeUrl(m_strServerAddr);
    auto *post = new StreamedPost(QUrl(m_strServerAddr), headers, form);
    // The post gets no parent, since Qt refuses to move an object that has one to another thread.
    // The connections are made before the thread starts so that its started signal is not missed.
    m_pThread = new QThread(this);
    post->moveToThread(m_pThread);
    connect(m_pThread, &QThread::started, post, &StreamedPost::start);
    // Qt still carries out deferred deletions when a thread finishes, so the post is deleted on
    // the thread it lived on.
    connect(m_pThread, &QThread::finished, post, &QObject::deleteLater);
    connect(post, &StreamedPost::uploadProgress, this, &ChatTransferFileThread::onUploadProgress);
    connect(post, &StreamedPost::finished, this, &ChatTransferFileThread::replyFinished);
    m_pThread->start();
    return true;
}

QString ChatTransferFileThread::strGetUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

uint ChatTransferFileThread::iGetTime()
{
    return uint(QDateTime::currentSecsSinceEpoch());
}

int ChatTransferFileThread::kindOfAnswer(const QByteArray &answer)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "error:" << error.errorString();
        return 0;
    }
    if (!document.isObject()) {
        qDebug() << "error, shoud json object";
        return 0;
    }
    const QJsonObject object = document.object();
    // The status must be the JSON string ok. A value of true or 1 turns into an empty string here
    // and gives 0.
    if (!object.contains(QLatin1String("status")) ||
        object.value(QLatin1String("status")).toString() != QLatin1String("ok"))
        return 0;
    // The order decides when both fields are present: an answer with status ok, file_height 120
    // and voice_time 3 gives 2. The values are not looked at, only whether the fields exist.
    if (object.contains(QLatin1String("file_height")))
        return 2;
    if (object.contains(QLatin1String("voice_time")))
        return 3;
    return 1;
}

void ChatTransferFileThread::onUploadProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    qDebug() << "onUploadProgress:" << bytesSent << bytesTotal;
    // Reports with a zero are dropped, so receivers can divide by bytesTotal.
    if (bytesSent == 0 || bytesTotal == 0)
        return;
    qDebug() << "onUploadProgress1:" << bytesSent << bytesTotal;
    emit sigSendFileData(bytesSent, bytesTotal, m_strUid, m_strFilePath);
}

void ChatTransferFileThread::replyFinished(int status, const QByteArray &answer,
                                           const QString &error)
{
    if (!error.isEmpty())
        qDebug() << "上传失败" << error << SessionCookie::logSafeUrl(m_strServerAddr);
    else if (status != 200)
        qDebug() << "上传应答状态" << status;
    qDebug() << "ChatTransferFile _group ba" << answer;
    // The answer's body alone decides. The error and the HTTP status are only logged, and an
    // answer of kind 0 emits no signal.
    const int kind = kindOfAnswer(answer);
    if (kind != 0)
        emit sigReplyMessage(kind, 0, QString::fromUtf8(answer), m_strUid, m_strFilePath);
    // The thread must have ended before it is deleted. Clearing the pointer keeps the destructor,
    // which runs later through deleteLater(), from touching it again.
    m_pThread->quit();
    m_pThread->wait();
    delete m_pThread;
    m_pThread = nullptr;
    deleteLater();
}
