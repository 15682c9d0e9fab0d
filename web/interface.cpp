/*
 * Turns a call from the page into a Qt signal, on either of two lazily built objects that live
 * until the process ends.
 */
#include "web/interface.h"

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
    emit _sig_CgetDataSignal(msg1, msg2, msg3);
}
