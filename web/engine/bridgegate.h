#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWebEnginePage;

// What one page sees as "interface": commands go on to the bridge object only while the
// page is on the OA server's origin; others are logged and dropped. The bridge object's
// broadcasts reach the page under the same rule.
class BridgeGate : public QObject
{
    Q_OBJECT
public:
    BridgeGate(QObject *bridge, QWebEnginePage *page, QObject *parent);

public slots:
    void kvt_sms(QString msg1, QString msg2, QString msg3);

signals:
    void _sig_CgetDataSignal(QString msg1, QString msg2, QString msg3);

private slots:
    void relayBroadcast(QString msg1, QString msg2, QString msg3);

private:
    bool pageIsOnOaServer() const;

    QPointer<QObject> m_bridge;
    QPointer<QWebEnginePage> m_page;
};
