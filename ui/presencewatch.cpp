/*
 * Narrows the shared PresenceBook to one node: it stores only the node, asks the book for each
 * answer and passes on the book's signals that concern it.
 */
#include "ui/presencewatch.h"

#include "ui/presencebook.h"

PresenceWatch::PresenceWatch(QObject *parent) : QObject(parent)
{
    PresenceBook *book = PresenceBook::instance();
    connect(book, &PresenceBook::onlineChanged, this, [this](const QString &node) {
        if (node == m_node)
            emit onlineChanged();
    });
    connect(book, &PresenceBook::connectionLostChanged, this,
            &PresenceWatch::connectionLostChanged);
}

void PresenceWatch::setNode(const QString &node)
{
    if (node == m_node)
        return;
    // Taken before m_node changes, since online() reads m_node; moving between two online nodes
    // emits only nodeChanged.
    const bool was = online();
    m_node = node;
    emit nodeChanged();
    if (was != online())
        emit onlineChanged();
}

bool PresenceWatch::online() const
{
    return PresenceBook::instance()->isOnline(m_node);
}

bool PresenceWatch::connectionLost() const
{
    return PresenceBook::instance()->connectionLost();
}
