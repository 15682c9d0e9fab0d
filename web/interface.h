#pragma once

#include <QObject>
#include <QString>

// The object OA pages see as "interface" through the web channel. kvt_sms passes the
// page's three strings on as _sig_CgetDataSignal; the windows bridged to an instance act
// on them. Two process-wide instances serve the windows; scene-made ones are unrelated.
class Interface : public QObject
{
    Q_OBJECT
public:
    explicit Interface(QObject *parent = nullptr);

    // The instance of launcher windows and pop-ups, and the one of child windows.
    static Interface *sharedInstance();
    static Interface *childInstance();

public slots:
    void kvt_sms(QString msg1, QString msg2, QString msg3);

signals:
    void _sig_CgetDataSignal(QString msg1, QString msg2, QString msg3);
};
