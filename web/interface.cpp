#include "web/interface.h"

#include "web/pagecall.h"

Interface::Interface(QObject *parent) : QObject(parent) {}

Interface *Interface::sharedInstance()
{
    static Interface *object = new Interface;
    return object;
}

Interface *Interface::childInstance()
{
    static Interface *object = new Interface;
    return object;
}

void Interface::kvt_sms(QString msg1, QString msg2, QString msg3)
{
    // Every window bridged to this object acts on the command; their relays to the scene
    // carry it on once.
    const PageCall call;
    emit _sig_CgetDataSignal(msg1, msg2, msg3);
}
