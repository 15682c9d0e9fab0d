#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// What the scene knows of presence: which colleagues are online, and whether the user's
// own chat connection was lost (it had been up in this sign-in and is down now).
class PresenceBook : public QObject
{
    Q_OBJECT
public:
    static PresenceBook *instance();
    explicit PresenceBook(QObject *parent = nullptr);

    bool isOnline(const QString &node) const { return m_online.contains(node); }
    bool connectionLost() const { return m_wasConnected && !m_connected; }

    // Fed by the chat connection (ContactPresence), public so tests can feed them.
    void setOnline(const QString &node, bool online);
    void setConnected(bool connected);
    // A new sign-in (or none): nothing lost yet, nobody known online.
    void reset();

signals:
    void onlineChanged(const QString &node, bool online);
    void connectionLostChanged();

private:
    QSet<QString> m_online;
    bool m_connected = false;
    bool m_wasConnected = false;
};
