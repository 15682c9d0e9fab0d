/*
 * Stands between one page and the bridge object, passing commands in and broadcasts out after
 * checking the page's current address for each message.
 */
#include "web/engine/bridgegate.h"

#include "platform/webengineapi.h"
#include "web/engine/enginecontext.h"
#include "web/engine/refusallog.h"

#include <QUrl>
#include <QWebEnginePage>

BridgeGate::BridgeGate(QObject *bridge, QWebEnginePage *page, QObject *parent)
    : QObject(parent), m_bridge(bridge), m_page(page)
{
    // The bridge is known only as a QObject, so the signal is matched by its text at run time.
    connect(bridge, SIGNAL(_sig_CgetDataSignal(QString, QString, QString)), this,
            SLOT(relayBroadcast(QString, QString, QString)));
}

// Without a page or a host the answer is no, so nothing passes.
bool BridgeGate::pageIsOnOaServer() const
{
    WebEngineHost *host = EngineContext::host();
    return m_page && host && host->isOaPage(m_page->url());
}

void BridgeGate::kvt_sms(QString msg1, QString msg2, QString msg3)
{
    if (!m_bridge)
        return;
    if (!pageIsOnOaServer()) {
        RefusalLog::instance()->refused(m_page ? m_page->url() : QUrl(), msg3);
        return;
    }
    QMetaObject::invokeMethod(m_bridge, "kvt_sms", Qt::DirectConnection, Q_ARG(QString, msg1),
                              Q_ARG(QString, msg2), Q_ARG(QString, msg3));
}

void BridgeGate::relayBroadcast(QString msg1, QString msg2, QString msg3)
{
    if (pageIsOnOaServer())
        emit _sig_CgetDataSignal(msg1, msg2, msg3);
}
