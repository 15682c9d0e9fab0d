#include "web/webrunplatform.h"

#include "oaclient/lazynetworkmanager.h"
#include "oaclient/replytext.h"
#include "oaclient/sessioncookie.h"
#include "platform/webengineapi.h"
#include "web/pagecall.h"
#include "web/transdata.h"
#include "web/webenginefront.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

// Shared by every launcher: set when any launcher-opened window closes.
bool g_webWindowClosed = false;

} // namespace

WebRunPlatform::WebRunPlatform(QObject *parent) : QObject(parent) {}

void WebRunPlatform::_vNewWindows(QString url, QString title1, bool maxshow, QString urlHead)
{
    WebEngineApi *api = WebEngineFront::api();
    // Without the plugin nothing opens and no signal is sent.
    if (!api)
        return;
    QObject *window = api->openLauncherWindow(url, title1, maxshow, urlHead);
    if (!window)
        return;
    // The window is known only as a QObject, so the connections go by signature text, checked at
    // run time; renaming a signal or slot breaks them without a compile error.
    connect(window, SIGNAL(_sig_callBackWindow(QString, QString, QString)), this,
            SLOT(_slot_webgetData(QString, QString, QString)));
    connect(window, SIGNAL(_sig_closeWindow()), this, SLOT(_slot_close()));
}

void WebRunPlatform::_vNewWindows(QString url, QString title1, bool maxshow)
{
    _vNewWindows(url, title1, maxshow, QString());
}

void WebRunPlatform::_vNewWindows(QString url, QString title1)
{
    _vNewWindows(url, title1, true, QString());
}

void WebRunPlatform::_vNewWindows(QString url)
{
    _vNewWindows(url, QStringLiteral("oa办公"), true, QString());
}

void WebRunPlatform::_slot_request(QString url, QString cookie)
{
    m_strCookie = cookie;
    // get() returns at once; the body is delivered later through replyFinished.
    lazyNetworkManager(m_pManager, this, &WebRunPlatform::replyFinished)
        ->get(SessionCookie::request(url, cookie));
}

void WebRunPlatform::_slot_webgetData(QString msg1, QString msg2, QString msg3)
{
    // Each of this launcher's windows reports a page's command; it is reported on once.
    if (!PageCall::firstRelay(this, msg1, msg2, msg3))
        return;
    emit _sig_webgetDatal(msg1, msg2, msg3);
    emit sigReplyMessage(msg1);
    TransData::instance()->setData(msg1, msg2, msg3);
}

void WebRunPlatform::_slot_close()
{
    emit _sig_close();
    g_webWindowClosed = true;
}

bool WebRunPlatform::_slot_returnStat()
{
    return g_webWindowClosed;
}

void WebRunPlatform::_slot_setStat(bool)
{
    // Clears the flag for every launcher, not just this one; it stays false until another window
    // closes.
    g_webWindowClosed = false;
}

void WebRunPlatform::_slot_setRoomid(QString strRoomid)
{
    m_strRoomid = strRoomid;
}

void WebRunPlatform::replyFinished(QNetworkReply *reply)
{
    const QByteArray body = reply->readAll();
    // The receiver has to free the reply, and deleteLater waits until control is back in the event
    // loop, since the reply may still be in use while this slot runs.
    reply->deleteLater();
    emit sigReplyMessage(ReplyText::utf8(body));
}
