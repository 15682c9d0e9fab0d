#include "updater/packagedownload.h"

#include "oaclient/requestpolicy.h"
#include "updater/updaterules.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

const int kMaxRedirects = 5;

} // namespace

PackageDownload::PackageDownload(QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
}

PackageDownload::~PackageDownload()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    if (m_file.isOpen()) {
        m_file.close();
        m_file.remove();
    }
}

void PackageDownload::start(const QUrl &url, const QString &filePath)
{
    m_received = 0;
    m_announced = -1;
    m_refused = false;
    m_file.setFileName(filePath);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        finish(WriteError, m_file.errorString());
        return;
    }
    QNetworkRequest request(url);
    // Every redirect is checked against the OA server's origin before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    m_reply = m_manager->get(request);
    m_clock = RequestClock::forTransfer(this, [this](const QString &reason) {
        finish(m_received > 0 ? Incomplete : NetworkError, reason);
    });
    connect(m_reply, &QNetworkReply::downloadProgress, m_clock,
            [clock = m_clock, last = qint64(0)](qint64 received, qint64) mutable {
                // A followed redirect counts again from zero.
                clock->moved(received >= last ? received - last : received);
                last = received;
            });
    connect(m_reply, &QNetworkReply::redirected, this, &PackageDownload::onRedirected);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PackageDownload::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &PackageDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &PackageDownload::onFinished);
}

void PackageDownload::abort()
{
    if (m_reply)
        finish(Aborted, QString());
}

void PackageDownload::onRedirected(const QUrl &target)
{
    if (UpdateRules::originOf(target, m_serverAddress) == UpdateRules::Origin::Same) {
        emit m_reply->redirectAllowed();
        return;
    }
    finish(Redirected, UpdateRules::originText(target));
}

void PackageDownload::onMetaData()
{
    if (!m_reply || m_refused)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    const int code = status.toInt();
    if (code >= 300 && code < 400)
        return;
    if (code != 200) {
        finishLater(HttpError, QString::number(code));
        return;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) {
        m_announced = length.toLongLong();
        if (m_announced > m_maxBytes)
            finishLater(TooLarge, QString::number(m_maxBytes));
    }
}

void PackageDownload::finishLater(Result result, const QString &detail)
{
    // The reply is still inside its own signal; it is stopped once that has returned, and
    // nothing more of its body is kept until then.
    m_refused = true;
    QPointer<QNetworkReply> reply = m_reply;
    QMetaObject::invokeMethod(
        this,
        [this, reply, result, detail]() {
            if (reply && reply == m_reply)
                finish(result, detail);
        },
        Qt::QueuedConnection);
}

void PackageDownload::onReadyRead()
{
    if (!m_reply)
        return;
    const QByteArray data = m_reply->readAll();
    if (m_refused)
        return;
    m_received += data.size();
    if (m_received > m_maxBytes) {
        finish(TooLarge, QString::number(m_maxBytes));
        return;
    }
    if (m_file.write(data) != data.size()) {
        finish(WriteError, m_file.errorString());
        return;
    }
    emit progress(m_received, m_announced);
}

void PackageDownload::onFinished()
{
    if (!m_reply || m_refused)
        return;
    if (m_reply->bytesAvailable() > 0)
        onReadyRead();
    if (!m_reply)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    if (error == QNetworkReply::NoError) {
        const int code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (code != 200)
            finish(HttpError, QString::number(code));
        else if (m_announced >= 0 && m_received != m_announced)
            finish(Incomplete, QString());
        else if (!m_file.flush())
            finish(WriteError, m_file.errorString());
        else
            finish(Done, QString());
        return;
    }
    const int code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (code >= 400)
        finish(HttpError, QString::number(code));
    else if (m_received > 0 || error == QNetworkReply::RemoteHostClosedError)
        finish(Incomplete, m_reply->errorString());
    else
        finish(NetworkError, m_reply->errorString());
}

void PackageDownload::finish(Result result, const QString &detail)
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (m_clock) {
        m_clock->stop();
        m_clock->deleteLater();
        m_clock = nullptr;
    }
    if (reply) {
        reply->disconnect(this);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
    m_file.close();
    if (result != Done)
        m_file.remove();
    emit finished(result, detail);
}
