#include "media/chattransferfilethread.h"

#include "oaclient/multipartform.h"
#include "oaclient/sessioncookie.h"
#include "shell/dialogs.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUuid>

ChatTransferFileThread::ChatTransferFileThread(QObject *parent)
    : QObject(parent), m_pManager(new QNetworkAccessManager(this))
{
    connect(m_pManager, &QNetworkAccessManager::finished, this,
            &ChatTransferFileThread::replyFinished);
}

ChatTransferFileThread::~ChatTransferFileThread() = default;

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
    // The body is produced from the open file while it is sent, so the file is never held
    // in memory whatever its size.
    m_pForm = new MultipartForm(m_strFilePath, this);
    if (!m_pForm->open(QIODevice::ReadOnly)) {
        Dialogs::about(nullptr, QStringLiteral("错误提示"),
                       m_strFilePath + QStringLiteral("文件是空文件或是文件夹"));
        deleteLater();
        return false;
    }
    qDebug() << "准备上传1";
    qDebug() << "准备上传2";
    qDebug() << "准备上传3";

    QNetworkRequest request{QUrl(m_strServerAddr)};
    SessionCookie::apply(request, m_strJessionId);
    request.setRawHeader("Content-Type", MultipartForm::contentType());
    request.setRawHeader("Content-Length", QByteArray::number(m_pForm->size()));
    if (!m_pManager) {
        deleteLater();
        return false;
    }
    qDebug() << "开始上传post" << SessionCookie::logSafeUrl(m_strServerAddr);
    m_pReply = m_pManager->post(request, m_pForm);
    connect(m_pReply, &QNetworkReply::uploadProgress, this,
            &ChatTransferFileThread::onUploadProgress);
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
    if (!object.contains(QLatin1String("status")) ||
        object.value(QLatin1String("status")).toString() != QLatin1String("ok"))
        return 0;
    if (object.contains(QLatin1String("file_height")))
        return 2;
    if (object.contains(QLatin1String("voice_time")))
        return 3;
    return 1;
}

void ChatTransferFileThread::onUploadProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    qDebug() << "onUploadProgress:" << bytesSent << bytesTotal;
    if (bytesSent == 0 || bytesTotal == 0)
        return;
    qDebug() << "onUploadProgress1:" << bytesSent << bytesTotal;
    emit sigSendFileData(bytesSent, bytesTotal, m_strUid, m_strFilePath);
}

void ChatTransferFileThread::replyFinished(QNetworkReply *reply)
{
    const QByteArray answer = reply->readAll();
    qDebug() << "ChatTransferFile _group ba" << answer;
    const int kind = kindOfAnswer(answer);
    if (kind != 0)
        emit sigReplyMessage(kind, 0, QString::fromUtf8(answer), m_strUid, m_strFilePath);
    if (m_pForm)
        m_pForm->close();
    reply->deleteLater();
    m_pReply = nullptr;
    deleteLater();
}
