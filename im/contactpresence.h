#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <gloox/presencehandler.h>

#include <mutex>
#include <thread>

namespace gloox {
class Client;
}

// Who of the colleagues is online. Accounts have no roster subscriptions, so the server
// tells nobody of anybody by itself: each connection sends its presence directly to every
// colleague once it is online, and answers the presence of a colleague's new connection with
// its own. The server then tells those it was sent to when the connection ends. Only users of
// the own domain that are colleagues are told or shown; anything else is ignored.
class ContactPresence : public QObject, public gloox::PresenceHandler
{
    Q_OBJECT
public:
    // The process-wide instance, created on first use and never destroyed.
    static ContactPresence *instance();

    // The user nodes whose presence is shown and who are told ours. GUI thread.
    void setNodes(const QStringList &nodes);

    void handlePresence(const gloox::Presence &presence) override;

signals:
    // A colleague came online (one connection or more) or went offline.
    void presenceChanged(const QString &node, bool online);
    // The chat connection is up or has ended; when it ends nothing is known of anyone.
    void connectedChanged(bool connected);

private:
    ContactPresence();
    void made(gloox::Client *client);
    void online(gloox::Client *client);
    void releasing(gloox::Client *client);
    void announce(gloox::Client *client, const QStringList &nodes);

    // One guard for everything below: the receive threads of two clients may overlap while
    // one replaces the other, and the GUI thread sets the nodes.
    std::mutex m_mutex;
    QSet<QString> m_nodes;
    gloox::Client *m_client = nullptr; // the client online now
    // Its receive thread: presence another (older) client hears as it ends is not this one's.
    std::thread::id m_clientThread;
    // The available connections (resources) of each colleague, as this client heard them.
    QHash<QString, QSet<QString>> m_resources;
};
