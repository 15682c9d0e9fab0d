/*
 * Starts a private session bus, then gnome-keyring-daemon on it, and waits until the Secret
 * Service name is registered. A failure at any of these steps leaves its reason in m_error and
 * returns false.
 */
#include "tests/support/keyringsession.h"

#include "tests/support/endprocess.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QThread>

namespace TestSupport {

KeyringSession::~KeyringSession()
{
    endProcess(m_keyring);
}

bool KeyringSession::start()
{
    if (!m_bus.start()) {
        m_error = m_bus.errorText();
        return false;
    }

    // --unlock reads the login keyring's password from standard input (and makes the
    // keyring with it when there is none yet).
    m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                     QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted(5000)) {
        m_error = QStringLiteral("gnome-keyring-daemon did not start: ") + m_keyring.errorString();
        return false;
    }
    m_keyring.write("test-keyring");
    m_keyring.waitForBytesWritten(5000);
    // The daemon takes standard input up to its end as the password, so the channel must be
    // closed, and no newline is sent because it would count as part of the password.
    m_keyring.closeWriteChannel();

    const QDeadlineTimer deadline(10000);
    // Qt connects to the session bus on first use and keeps that connection, so this must come
    // after m_bus.start().
    QDBusConnection bus = QDBusConnection::sessionBus();
    while (!deadline.hasExpired()) {
        if (bus.isConnected() &&
            bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    m_error = QStringLiteral("no Secret Service on the private bus: ") +
              QString::fromUtf8(m_keyring.readAllStandardError());
    return false;
}

} // namespace TestSupport
