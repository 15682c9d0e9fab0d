/*
 * Plays the session-bus watcher that tray icons register with. publish() exports the object and
 * takes the bus name; after that the Register calls of other programs arrive as slots, and each
 * registered item joins the list that items() and registeredItems() read. The destructor withdraws
 * whatever is still published.
 */
#include "fakestatusnotifierwatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {

const QString kService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(QObject *parent) : QObject(parent) {}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher()
{
    withdraw();
}

bool FakeStatusNotifierWatcher::publish()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is exported before the name is taken, so a program that sees the name appear can
    // already call it.
    m_published =
        bus.registerObject(kPath, this,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                               QDBusConnection::ExportAllSignals) &&
        bus.registerService(kService);
    return m_published;
}

void FakeStatusNotifierWatcher::withdraw()
{
    if (!m_published)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(kService);
    bus.unregisterObject(kPath);
    m_published = false;
}

QStringList FakeStatusNotifierWatcher::registeredItems() const
{
    QStringList out;
    for (const Item &item : m_items)
        out << item.service + item.path;
    return out;
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierItem(const QString &serviceOrPath)
{
    // Items name either their bus name (the object then is /StatusNotifierItem) or their
    // object path on the caller's connection.
    Item item;
    // A call from ":1.7" with "/Tray/1" is announced as ":1.7/Tray/1"; message() names a caller
    // only during a D-Bus call.
    if (serviceOrPath.startsWith(QLatin1Char('/'))) {
        item.service = message().service();
        item.path = serviceOrPath;
    } else {
        item.service = serviceOrPath;
        item.path = QStringLiteral("/StatusNotifierItem");
    }
    m_items.append(item);
    emit StatusNotifierItemRegistered(item.service + item.path);
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierHost(const QString &service)
{
    Q_UNUSED(service)
    emit StatusNotifierHostRegistered();
}
