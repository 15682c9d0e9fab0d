/*
 * Keeps one shared set of online nodes, fed by ContactPresence signals from the first instance()
 * call on. setOnline drops repeats, so onlineChanged means a real change; losing the connection
 * and reset() both empty the set through it, with one signal per node.
 */
#include "ui/presencebook.h"

#include "im/contactpresence.h"

namespace {

PresenceBook *g_pPresenceBook = nullptr;

} // namespace

PresenceBook *PresenceBook::instance()
{
    if (!g_pPresenceBook) {
        g_pPresenceBook = new PresenceBook;
        ContactPresence *presence = ContactPresence::instance();
        connect(presence, &ContactPresence::presenceChanged, g_pPresenceBook,
                &PresenceBook::setOnline);
        connect(presence, &ContactPresence::connectedChanged, g_pPresenceBook,
                &PresenceBook::setConnected);
    }
    return g_pPresenceBook;
}

PresenceBook::PresenceBook(QObject *parent) : QObject(parent) {}

void PresenceBook::setOnline(const QString &node, bool online)
{
    if (online == m_online.contains(node))
        return;
    if (online)
        m_online.insert(node);
    else
        m_online.remove(node);
    emit onlineChanged(node, online);
}

void PresenceBook::setConnected(bool connected)
{
    // connectionLost() is derived, so it is compared before and after: a disconnect before the
    // first connect leaves it false and emits nothing.
    const bool lost = connectionLost();
    m_connected = connected;
    if (connected)
        m_wasConnected = true;
    if (!connected) {
        // setOnline removes from m_online, so the loop walks a copy.
        const QSet<QString> online = m_online;
        for (const QString &node : online)
            setOnline(node, false);
    }
    if (lost != connectionLost())
        emit connectionLostChanged();
}

void PresenceBook::reset()
{
    const bool lost = connectionLost();
    // Makes connectionLost() false whether the connection is up or down.
    m_wasConnected = m_connected;
    const QSet<QString> online = m_online;
    for (const QString &node : online)
        setOnline(node, false);
    if (lost != connectionLost())
        emit connectionLostChanged();
}
