#pragma once

#include <QHash>
#include <QObject>

// Tells the user of new messages outside the chat they read: the unread count on the tray
// icon and in its tool tip, and a desktop notification (freedesktop notifications over
// D-Bus, the tray balloon when no notification service answers) for a message that comes
// to a conversation not open in the active window. Each conversation has one notification,
// replaced as more messages come ("李四：5 条新消息" over the last text) and closed when the
// chat is read. Clicking one asks the scene to open that chat.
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
    // The summary of a conversation's notification after count new messages.
    static QString summaryFor(const QString &title, int count);
    // The notification's icon: the installed icon's name, else a file of the logo.
    static QString appIcon();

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
    void send(const QString &key);
    void closeFor(const QString &key);

    // The notification of one conversation.
    struct Shown
    {
        uint id = 0;         // the service's id; 0 before it answered or once it was closed
        int count = 0;       // messages since the chat was last read
        bool asking = false; // a Notify call is on its way
        bool again = false;  // more came while it was: ask once more with the newest
        QString title;
        QString text;
    };

    int m_unread = 0;
    QHash<QString, Shown> m_byKey; // conversation key -> its notification
    QHash<uint, QString> m_shown;  // notification id -> conversation key
    QString m_balloonKey;
};
