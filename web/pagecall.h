#pragma once

#include <QSet>
#include <QString>
#include <QtGlobal>

// One command a page sent through a bridge object, for as long as the windows bridged to
// that object act on it. Every such window relays the command on its own (each is connected
// to the bridge object), so one press in one page reaches the relays once per open window;
// a relay asks firstRelay() and passes the command on only the first time in a call. Outside
// a page call (the scene or a test feeding a relay itself) every relay passes.
class PageCall
{
public:
    PageCall();
    ~PageCall();
    PageCall(const PageCall &) = delete;
    PageCall &operator=(const PageCall &) = delete;

    // Whether relay has not passed on this command during the page call in progress.
    static bool firstRelay(const void *relay, const QString &msg1, const QString &msg2,
                           const QString &msg3);

private:
    QSet<QString> m_relayed;
    PageCall *m_outer = nullptr;
};
