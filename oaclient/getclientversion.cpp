/*
 * Requests the version record, reads the version and package address from its JSON and emits them;
 * a separate call passes an address to the updater and quits the client. Each request gets its own
 * network manager, which replyFinished() disposes of along with the reply.
 */
#include "oaclient/getclientversion.h"

#include "oaclient/oanetworkmanager.h"
#include "oaclient/replytext.h"
#include "oaclient/sessioncookie.h"
#include "platform/updater.h"
#include "shell/dialogs.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

GetClientversion::GetClientversion(QObject *parent) : QThread(parent) {}

void GetClientversion::getClientversionfromSever(QString strUrl)
{
    qDebug() << "最新包版本获取接口地址" << SessionCookie::logSafeUrl(strUrl);
    // Parented to this object, so a manager whose answer never arrives is still deleted with it.
    auto *manager = new OaNetworkManager(this);
    connect(manager, &QNetworkAccessManager::finished, this, &GetClientversion::replyFinished);
    manager->get(QNetworkRequest(QUrl(strUrl, QUrl::TolerantMode)));
}

void GetClientversion::replyFinished(QNetworkReply *reply)
{
    const QByteArray body = ReplyText::body(reply);
    reply->deleteLater();
    // This slot runs inside the manager's own finished signal, so the manager must not be deleted
    // directly.
    if (reply->manager())
        reply->manager()->deleteLater();

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An empty body fails to parse too, and so ends in the error signal.
    if (document.isNull() || error.error != QJsonParseError::NoError) {
        emit sigGetVersionErr();
        return;
    }
    if (!document.isObject())
        return;
    const QJsonObject answer = document.object();
    if (!answer.contains(QStringLiteral("object")))
        return;
    // toObject() gives an empty object for any other type, so both values below then come out as
    // null strings.
    const QJsonObject record = answer.value(QStringLiteral("object")).toObject();
    const QJsonValue path = record.value(QStringLiteral("pcfilePath"));
    const QJsonValue version = record.value(QStringLiteral("softVersionPCNO"));
    // Only JSON strings are passed on: a version sent as the number 12 arrives as a null string.
    emit sigGetVersionSuccess(version.isString() ? version.toString() : QString(),
                              path.isString() ? path.toString() : QString());
}

void GetClientversion::openIpdatapress(QString strUrl, QString strVersion)
{
    Q_UNUSED(strVersion)
    Platform::Updater *updater = Platform::Updater::instance();
    QString strError;
    if (!updater->start(strUrl, &strError)) {
        qWarning() << "升级程序无法启动" << strError;
        Dialogs::about(nullptr, QStringLiteral("错误提示"),
                       QStringLiteral("升级程序无法启动，请稍后重试或手动安装新版本。"));
        return;
    }
    // Reached only once the updater has started; quitting earlier would leave the user with
    // neither program.
    updater->quitClient();
}
