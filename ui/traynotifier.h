#pragma once

#include <QHash>
#include <QObject>

class QDBusInterface;

// Tells the user of new messages outside the main window: the unread count on the tray
// icon and in its tool tip, and a desktop notification (freedesktop notifications over
// D-Bus, the tray balloon when no notification service answers) for a message that comes
// while the window is not active. Clicking one asks the scene to open that chat.
class TrayNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int unread READ unread NOTIFY unreadChanged)

public:
    static TrayNotifier *instance();
    explicit TrayNotifier(QObject *parent = nullptr);

    int unread() const { return m_unread; }
    // The tool tip of the tray icon for a count of unread messages.
    static QString toolTipFor(int unread);
    // The tray icon file for a count: the logo, with the count on a red badge when > 0.
    static QString iconFor(int unread);

    void notify(const QString &key, const QString &title, const QString &text);

signals:
    void unreadChanged();
    void openRequested(const QString &key, const QString &title, bool isGroup);

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onNotificationClosed(uint id, uint reason);

private:
    void updateTray();
    void onMessage(const QString &key, const QString &title, bool isGroup, const QString &preview,
                   qint64 time, bool unread);
    void showBalloon(const QString &key, const QString &title, const QString &text);

    int m_unread = 0;
    QDBusInterface *m_bus = nullptr;
    QHash<uint, QString> m_shown; // notification id -> conversation key
    QString m_balloonKey;
};
