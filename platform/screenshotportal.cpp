/*
 * Takes a screenshot through the desktop portal on the session bus, one request at a time. The
 * method call only yields a request object; the picture's address comes later in that object's
 * Response signal, so a run passes from start through the call's reply to the response, with a
 * timer bounding the wait. The busy flag, the serial and the watched request path are shared by
 * these steps, and each way a run can end goes through finish, which reports one outcome.
 */
#include "platform/screenshotportal.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QGuiApplication>
#include <QImageReader>
#include <QUrl>

namespace Platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Errors that mean nobody on the bus can take the picture, as opposed to a desktop that
// answered and said no.
bool meansNoService(const QDBusError &error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::Disconnected:
        return true;
    default:
        // Errors whose type has no case above are told by name; NameHasNoOwner, for one, has no
        // value of its own in QDBusError.
        return error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
               error.name() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown");
    }
}

} // namespace

ScreenshotPortal::ScreenshotPortal(QObject *parent)
    : QObject(parent), m_bus(QDBusConnection::sessionBus())
{
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &ScreenshotPortal::onTimeout);
}

bool ScreenshotPortal::platformNeedsPortal()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The result has to match the path the portal builds itself: ":1.42" with token "lumora500_3"
// gives "/org/freedesktop/portal/desktop/request/1_42/lumora500_3".
QString ScreenshotPortal::requestPath(const QString &uniqueName, const QString &token)
{
    // The portal names the request after the caller's unique name without its ':' and with
    // '.' turned into '_' (":1.42" gives "1_42").
    QString sender = uniqueName;
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

// A call during a running request is ignored, and that request's outcome serves both callers. The
// image of the previous run is dropped here.
void ScreenshotPortal::start()
{
    if (m_busy)
        return;
    m_busy = true;
    m_image = QImage();
    // Callbacks keep the serial of their run, so one that arrives after a newer start is
    // recognised as stale and ignored.
    const int serial = ++m_serial;
    if (!m_bus.isConnected()) {
        qDebug() << "截图服务: 没有会话总线";
        // Deferred so that finished is not emitted before start has returned, as on the path over
        // the bus.
        QTimer::singleShot(0, this, [this, serial]() {
            if (serial == m_serial && m_busy)
                finish(NoService);
        });
        return;
    }

    // Subscribed before the call, so an answer that comes at once is not missed.
    const QString token =
        QStringLiteral("lumora%1_%2").arg(QCoreApplication::applicationPid()).arg(serial);
    watchRequest(requestPath(m_bus.baseService(), token));
    qDebug() << "截图服务: 请求" << m_requestPath;

    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Screenshot"));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("modal"), true);
    options.insert(QStringLiteral("interactive"), false);
    call << QString() << options;
    // Covers the whole run, the user's answer included, while the same limit given to asyncCall
    // covers only the reply that names the request.
    m_wait.start(m_waitMs);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_waitMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, serial](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                // The response may overtake this reply and end the run, in which case m_busy is
                // already false and the reply no longer matters.
                if (serial == m_serial && m_busy)
                    onCallFinished(w);
            });
}

// A successful reply does not end the run; it only confirms which request to listen to. An error
// does end it, since no response will follow: a missing reply counts as NoAnswer, an absent
// service as NoService and anything else as Refused.
void ScreenshotPortal::onCallFinished(QDBusPendingCallWatcher *watcher)
{
    QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (reply.isError()) {
        const QDBusError error = reply.error();
        qDebug() << "截图服务出错:" << error.name() << error.message();
        if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout)
            finish(NoAnswer);
        else
            finish(meansNoService(error) ? NoService : Refused);
        return;
    }
    // Older portals do not use the token for the path: follow the one they gave.
    const QString path = reply.value().path();
    if (!path.isEmpty() && path != m_requestPath)
        watchRequest(path);
}

// Drops the former subscription first, so at most one request path is connected and m_requestPath
// names it.
void ScreenshotPortal::watchRequest(const QString &path)
{
    unwatchRequest();
    m_requestPath = path;
    m_bus.connect(kService, m_requestPath, kRequestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));
}

void ScreenshotPortal::unwatchRequest()
{
    if (m_requestPath.isEmpty())
        return;
    m_bus.disconnect(kService, m_requestPath, kRequestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
    m_requestPath.clear();
}

void ScreenshotPortal::onResponse(uint response, const QVariantMap &results)
{
    if (!m_busy)
        return;
    qDebug() << "截图服务回应:" << response;
    // In the portal's protocol 0 is success, 1 means the user cancelled and other values mean the
    // request ended in some other way.
    if (response == 1) {
        finish(Cancelled);
        return;
    }
    if (response != 0) {
        finish(Refused);
        return;
    }
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile()) {
        qDebug() << "截图服务给出的不是本地文件:" << uri.scheme();
        finish(Unreadable);
        return;
    }
    QImageReader reader(uri.toLocalFile());
    // Applies the orientation stored in the image's metadata, which read() otherwise leaves alone.
    reader.setAutoTransform(true);
    m_image = reader.read();
    if (m_image.isNull()) {
        qDebug() << "截图服务给出的图片无法读取:" << reader.errorString();
        finish(Unreadable);
        return;
    }
    finish(Taken);
}

void ScreenshotPortal::onTimeout()
{
    if (!m_busy)
        return;
    // Close must be sent before finish, which clears m_requestPath. NoBlock sends it without
    // waiting for a portal that has already been silent too long.
    qDebug() << "截图服务没有回应，等待" << m_waitMs << "毫秒";
    // The portal may still be asking the user: its dialog goes away with the request.
    if (!m_requestPath.isEmpty())
        m_bus.call(QDBusMessage::createMethodCall(kService, m_requestPath, kRequestInterface,
                                                  QStringLiteral("Close")),
                   QDBus::NoBlock);
    finish(NoAnswer);
}

// The timer, subscription and busy flag are reset before the signal goes out, so a slot connected
// to finished can call start again directly.
void ScreenshotPortal::finish(Outcome outcome)
{
    m_wait.stop();
    unwatchRequest();
    m_busy = false;
    emit finished(outcome);
}

} // namespace Platform
