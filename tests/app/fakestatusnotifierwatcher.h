#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>

// The desktop's tray host as a StatusNotifier watcher on the session bus, with a host
// registered, so that programs show their tray icon as a StatusNotifierItem. It remembers
// the items that register.
class FakeStatusNotifierWatcher : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
public:
    // An item: the bus name of its program and its object path.
    struct Item
    {
        QString service;
        QString path;
    };

    explicit FakeStatusNotifierWatcher(QObject *parent = nullptr);
    ~FakeStatusNotifierWatcher() override;

    // Takes the watcher's name on the session bus; false when the bus refused it.
    bool publish();
    void withdraw();

    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredItems() const;
    QList<Item> items() const { return m_items; }

public slots:
    void RegisterStatusNotifierItem(const QString &serviceOrPath);
    void RegisterStatusNotifierHost(const QString &service);

signals:
    void StatusNotifierItemRegistered(const QString &item);
    void StatusNotifierHostRegistered();

private:
    QList<Item> m_items;
    bool m_published = false;
};
