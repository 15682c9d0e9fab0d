/*
 * Starts dbus-daemon as a child process, reads its address from standard output and publishes it
 * in the environment.
 */
#include "tests/support/sessionbus.h"

#include "tests/support/endprocess.h"

#include <QDeadlineTimer>

namespace TestSupport {

SessionBus::~SessionBus()
{
    endProcess(m_bus);
}

bool SessionBus::start()
{
    // --nofork keeps the daemon as this direct child, so endProcess() reaches it.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
    if (!m_bus.waitForStarted(5000)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_bus.errorString();
        return false;
    }
    const QDeadlineTimer deadline(10000);
    // Waits for a whole line, since a partial read would cut the address short.
    while (!m_bus.canReadLine() && !deadline.hasExpired())
        m_bus.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    if (m_address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon gave no address");
        return false;
    }
    // Reached only with an address; a failed start leaves the variable untouched.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    return true;
}

} // namespace TestSupport
