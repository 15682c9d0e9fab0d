/*
 * Keeps a set of connected resources per colleague and signals when that set turns from empty to
 * filled or back. LoginServer calls the made, online and releasing hooks on the client's receive
 * thread, where handlePresence() also runs, while setNodes() comes from the GUI thread and posts
 * its sending to the receive thread. Node list, resources and current client change under one
 * mutex. Signals go out after it is released, since a directly connected slot that called back in
 * would otherwise deadlock on it.
 */
#include "im/contactpresence.h"

#include "im/loginserver.h"
#include "im/utf8.h"

#include <QCoreApplication>
#include <QDebug>

#include <gloox/client.h>
#include <gloox/presence.h>

#include <vector>

namespace {

ContactPresence *g_pContactPresence = nullptr;

// Away, busy and extended away count as online. The false result covers errors and probes as well
// as "unavailable", so the caller has to tell those apart.
bool isAvailable(gloox::Presence::PresenceType type)
{
    switch (type) {
    case gloox::Presence::Available:
    case gloox::Presence::Chat:
    case gloox::Presence::Away:
    case gloox::Presence::DND:
    case gloox::Presence::XA:
        return true;
    default:
        return false;
    }
}

} // namespace

ContactPresence *ContactPresence::instance()
{
    if (!g_pContactPresence) {
        g_pContactPresence = new ContactPresence;
        if (QCoreApplication::instance())
            g_pContactPresence->moveToThread(QCoreApplication::instance()->thread());
    }
    return g_pContactPresence;
}

ContactPresence::ContactPresence()
{
    // The hooks capture this and are not taken back, which relies on the instance living as long
    // as the process. If a client is already running, LoginServer posts made, and online if it
    // applies, to its thread.
    LoginServer::ClientHooks hooks;
    hooks.made = [this](gloox::Client *client) { made(client); };
    hooks.online = [this](gloox::Client *client) { online(client); };
    hooks.releasing = [this](gloox::Client *client) { releasing(client); };
    LoginServer::instance()->addClientHooks(hooks);
}

void ContactPresence::setNodes(const QStringList &nodes)
{
    QStringList added;
    QStringList gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const QSet<QString> next(nodes.begin(), nodes.end());
        for (const QString &node : next)
            if (!m_nodes.contains(node))
                added << node;
        // Only colleagues with a live resource were reported online, so only they need an offline
        // signal. With A online, going from {A, B} to {B, C} gives added = C and gone = A.
        for (const QString &node : qAsConst(m_nodes))
            if (!next.contains(node) && !m_resources.value(node).isEmpty())
                gone << node;
        for (const QString &node : qAsConst(gone))
            m_resources.remove(node);
        m_nodes = next;
    }
    for (const QString &node : qAsConst(gone))
        emit presenceChanged(node, false);
    if (added.isEmpty())
        return;
    // Colleagues who joined the list while online learn of this connection too; before that,
    // online() tells them all.
    LoginServer::instance()->post([this, added](gloox::Client *client) {
        {
            // This can run while the client is still connecting, when m_client is not yet this
            // one. Nothing is lost by returning: online() reads m_nodes, which already holds the
            // new nodes.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (client != m_client)
                return;
        }
        announce(client, added);
    });
}

void ContactPresence::made(gloox::Client *client)
{
    client->registerPresenceHandler(this);
}

void ContactPresence::announce(gloox::Client *client, const QStringList &nodes)
{
    const std::string domain = client->jid().server();
    const std::string own = client->jid().username();
    for (const QString &node : nodes) {
        const std::string name = Utf8::toStd(node);
        if (name.empty() || name == own)
            continue;
        gloox::JID to;
        // A node that does not form a valid JID is skipped, and the rest are still told.
        if (!to.setUsername(name) || !to.setServer(domain))
            continue;
        client->send(gloox::Presence(gloox::Presence::Available, to));
    }
}

void ContactPresence::online(gloox::Client *client)
{
    QStringList nodes;
    QStringList wereOnline;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_client = client;
        m_clientThread = std::this_thread::get_id();
        // What an earlier client heard says nothing about this connection, so those colleagues go
        // offline until their presence arrives here.
        for (auto it = m_resources.cbegin(); it != m_resources.cend(); ++it)
            if (!it.value().isEmpty())
                wereOnline << it.key();
        m_resources.clear();
        nodes = QStringList(m_nodes.begin(), m_nodes.end());
    }
    for (const QString &node : qAsConst(wereOnline))
        emit presenceChanged(node, false);
    // Answers to the announcement are read later on this same thread, so no colleague is reported
    // online before this signal.
    emit connectedChanged(true);
    announce(client, nodes);
}

void ContactPresence::releasing(gloox::Client *client)
{
    // Done even for a client that never came online, because the driver deletes the client soon
    // after this hook.
    client->removePresenceHandler(this);
    QStringList wereOnline;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A client that is not the current one must not wipe the state of the one that is.
        if (client != m_client)
            return;
        m_client = nullptr;
        m_clientThread = std::thread::id();
        for (auto it = m_resources.cbegin(); it != m_resources.cend(); ++it)
            if (!it.value().isEmpty())
                wereOnline << it.key();
        m_resources.clear();
    }
    for (const QString &node : qAsConst(wereOnline))
        emit presenceChanged(node, false);
    emit connectedChanged(false);
}

void ContactPresence::handlePresence(const gloox::Presence &presence)
{
    const gloox::JID &from = presence.from();
    const bool available = isAvailable(presence.subtype());
    if (!available && presence.subtype() != gloox::Presence::Unavailable)
        return;
    gloox::Client *client = nullptr;
    bool wasOnline = false;
    bool isOnline = false;
    bool answer = false;
    const QString node = Utf8::fromStd(from.username());
    const QString resource = Utf8::fromStd(from.resource());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        client = m_client;
        // Only colleagues of the own domain, as this connection's server names them.
        if (!client || std::this_thread::get_id() != m_clientThread ||
            from.server() != client->jid().server() ||
            from.username() == client->jid().username() || !m_nodes.contains(node))
            return;
        // Connections are counted, not stanzas: with "a" present, "b" arriving and "a" leaving
        // signal nothing, and only "b" leaving gives offline.
        QSet<QString> &resources = m_resources[node];
        wasOnline = !resources.isEmpty();
        if (available) {
            // A connection heard of for the first time has not heard of this one.
            answer = !resources.contains(resource) && !resource.isEmpty();
            resources.insert(resource);
        } else {
            resources.remove(resource);
        }
        isOnline = !resources.isEmpty();
    }
    // The client is still alive without the lock, since only its own receive thread deletes it and
    // the check above made sure this is that thread. Answering first-heard resources only also
    // ends the exchange: both sides soon know each other and fall silent.
    if (answer)
        client->send(gloox::Presence(gloox::Presence::Available, from));
    if (wasOnline != isOnline) {
        qDebug() << "联系人在线状态" << node << isOnline;
        emit presenceChanged(node, isOnline);
    }
}
