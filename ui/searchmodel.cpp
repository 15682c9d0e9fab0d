/*
 * Holds search hits as a flat list in which the hits of one chat lie next to each other, so a view
 * can section them by the chat role. setHits does the grouping once and replaces the whole list;
 * data() then reads rows straight from it, deriving only the title, the kind name and the time
 * text.
 */
#include "ui/searchmodel.h"

#include "ui/messagemodel.h"

#include <QDateTime>
#include <QHash>

SearchModel::SearchModel(QObject *parent) : QAbstractListModel(parent) {}

int SearchModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a row has no children.
    return parent.isValid() ? 0 : m_hits.size();
}

QVariant SearchModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const MessageStore::Hit &hit = m_hits.at(index.row());
    switch (role) {
    case ChatRole:
        return hit.chat;
    case ChatTitleRole:
        // A hit without a title shows its chat key.
        return hit.title.isEmpty() ? hit.chat : hit.title;
    case IsGroupRole:
        return hit.isGroup;
    case UuidRole:
        return hit.uuid;
    case SenderNameRole:
        return hit.senderName;
    case MarkedRole:
        return hit.marked;
    case Qt::DisplayRole:
    case PlainRole:
        return hit.text;
    case KindRole:
        return MessageModel::kindName(hit.kind);
    case SendTimeRole:
        return hit.sendTime;
    case TimeTextRole:
        // sendTime is in seconds since the epoch, shown in local time.
        return QDateTime::fromSecsSinceEpoch(hit.sendTime)
            .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    case PayloadRole:
        return hit.payload;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> SearchModel::roleNames() const
{
    return {
        {ChatRole, "chat"},
        {ChatTitleRole, "chatTitle"},
        {IsGroupRole, "isGroup"},
        {UuidRole, "uuid"},
        {SenderNameRole, "senderName"},
        {MarkedRole, "marked"},
        {PlainRole, "plain"},
        {KindRole, "kind"},
        {SendTimeRole, "sendTime"},
        {TimeTextRole, "timeText"},
        {PayloadRole, "payload"},
    };
}

void SearchModel::setHits(const QVector<MessageStore::Hit> &newestFirst)
{
    // Conversations in the order of their newest match; each one's matches stay in order.
    QVector<QString> order;
    // A hash has no order, so the vector records each chat at its first hit. Hits A1, B1, A2
    // become A1, A2, B1, with a chat count of 2.
    QHash<QString, QVector<MessageStore::Hit>> byChat;
    for (const MessageStore::Hit &hit : newestFirst) {
        auto it = byChat.find(hit.chat);
        if (it == byChat.end()) {
            order.append(hit.chat);
            it = byChat.insert(hit.chat, {});
        }
        it->append(hit);
    }
    QVector<MessageStore::Hit> grouped;
    grouped.reserve(newestFirst.size());
    for (const QString &chat : qAsConst(order))
        grouped += byChat.value(chat);
    // The rows and the chat count change inside the reset, so views find both new when it ends.
    beginResetModel();
    m_hits.swap(grouped);
    m_chatCount = order.size();
    endResetModel();
    emit countChanged();
}

// The pointer is into m_hits: use it before the next setHits, or copy the hit. Null for a row out
// of range.
const MessageStore::Hit *SearchModel::hit(int row) const
{
    return row >= 0 && row < m_hits.size() ? &m_hits.at(row) : nullptr;
}

QString SearchModel::titleOf(const QString &chat) const
{
    for (const MessageStore::Hit &hit : m_hits) {
        if (hit.chat == chat)
            return hit.title.isEmpty() ? chat : hit.title;
    }
    // No hit of that chat here: the key stands in for the name.
    return chat;
}
