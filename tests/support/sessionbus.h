#pragma once

#include <QProcess>
#include <QString>

namespace TestSupport {

// A private D-Bus session bus for a test. start() must run before anything in the process
// touches the session bus: it points DBUS_SESSION_BUS_ADDRESS at the private bus, so the
// programs the test starts use it too. The bus ends with the object.
class SessionBus
{
public:
    SessionBus() = default;
    ~SessionBus();
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    bool start();
    QString errorText() const { return m_error; }
    QString address() const { return m_address; }

private:
    QProcess m_bus;
    QString m_address;
    QString m_error;
};

} // namespace TestSupport
