#pragma once

#include "tests/support/sessionbus.h"

#include <QProcess>
#include <QString>

namespace TestSupport {

// A private D-Bus session with gnome-keyring-daemon answering as the Secret Service, its
// login keyring unlocked, for a test of what goes into the keyring. start() must run before
// anything in the process touches the session bus: it points DBUS_SESSION_BUS_ADDRESS at
// the private bus. Both daemons are stopped by the destructor.
class KeyringSession
{
public:
    KeyringSession() = default;
    ~KeyringSession();
    KeyringSession(const KeyringSession &) = delete;
    KeyringSession &operator=(const KeyringSession &) = delete;

    bool start();
    QString errorText() const { return m_error; }
    QString address() const { return m_bus.address(); }

private:
    // Declared first so that it ends last, after the keyring that uses it.
    SessionBus m_bus;
    QProcess m_keyring;
    QString m_error;
};

} // namespace TestSupport
