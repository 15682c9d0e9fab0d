/*
 * Holds the conversations with the latest on top and tells views and the unread badge of changes.
 * Server entries are placed by their time, while a message noted from a chat puts its conversation
 * first whatever its time. Changes to known conversations by noteMessage() are collected and
 * announced together once control is back in the event loop. The other methods that change entries
 * call flushPending() first, so that views have the collected changes before new ones are made.
 */
#include "ui/conversationmodel.h"

#include "ui/messagerules.h"
#include "ui/sceneretranslator.h"

#include <utility>

ConversationModel::ConversationModel(QObject *parent) : QAbstractListModel(parent)
{
    connect(SceneRetranslator::instance(), &SceneRetranslator::languageChanged, this,
            &ConversationModel::retranslate);
}

void ConversationModel::retranslate()
{
    // Previews and times are put into words when read, so a new language needs no change to the
    // entries, only a new read of these roles.
    if (!m_entries.isEmpty())
        emit dataChanged(index(0), index(m_entries.size() - 1),
                         {PreviewRole, TimeTextRole, SearchTextRole});
}

int ConversationModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_entries.size();
}

QVariant ConversationModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return entry.title;
    case KeyRole:
        return entry.key;
    case IsGroupRole:
        return entry.isGroup;
    case PreviewRole:
        return MessageRules::shownPreview(entry.preview);
    case TimeTextRole:
        // A valid m_now takes the place of the clock, which makes the text independent of the real
        // time.
        return MessageRules::listTimeText(entry.lastTime,
                                          m_now.isValid() ? m_now : QDateTime::currentDateTime());
    case UnreadRole:
        return entry.unread;
    case SearchTextRole:
        // Searches the preview as shown in the current language, not as stored. The line break
        // keeps title and preview from matching as one.
        return entry.title + QLatin1Char('\n') + MessageRules::shownPreview(entry.preview);
    case LastTimeRole:
        return entry.lastTime;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ConversationModel::roleNames() const
{
    return {
        {KeyRole, "key"},
        {TitleRole, "title"},
        {IsGroupRole, "isGroup"},
        {PreviewRole, "preview"},
        {TimeTextRole, "timeText"},
        {UnreadRole, "unread"},
        {SearchTextRole, "searchText"},
        {LastTimeRole, "lastTime"},
    };
}

int ConversationModel::indexOfKey(const QString &key) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).key == key)
            return i;
    }
    return -1;
}

QString ConversationModel::titleOf(const QString &key) const
{
    const int row = indexOfKey(key);
    return row < 0 ? QString() : m_entries.at(row).title;
}

bool ConversationModel::isGroup(const QString &key) const
{
    const int row = indexOfKey(key);
    return row >= 0 && m_entries.at(row).isGroup;
}

void ConversationModel::moveToTop(int row)
{
    // Covers both an unknown row (-1) and one already on top; beginMoveRows() does not allow a
    // move onto itself.
    if (row <= 0)
        return;
    beginMoveRows(QModelIndex(), row, row, QModelIndex(), 0);
    m_entries.move(row, 0);
    endMoveRows();
}

void ConversationModel::mergeServerList(const QVector<Entry> &entries)
{
    flushPending();
    for (const Entry &incoming : entries) {
        if (incoming.key.isEmpty())
            continue;
        const int row = indexOfKey(incoming.key);
        if (row >= 0) {
            Entry &known = m_entries[row];
            // The server's message counts only if it is strictly newer. At equal times the known
            // preview stays, as it does when a chat message overtook the answer. The unread count
            // is left alone in either case.
            if (incoming.lastTime > known.lastTime) {
                known.preview = incoming.preview;
                known.lastTime = incoming.lastTime;
            }
            if (known.title.isEmpty())
                known.title = incoming.title;
            emit dataChanged(index(row), index(row));
            // A newer last message may put it above entries it was below.
            int to = 0;
            // Looks only at the rows above. With times 50, 40, 30 and a last row that now has 45,
            // it stops at 1 and the row moves from 3 to 1. Entries of equal time stay above it.
            while (to < row && m_entries.at(to).lastTime >= known.lastTime)
                ++to;
            if (to < row) {
                // For a move upwards the target given here equals the final row; a move downwards
                // would need one more.
                beginMoveRows(QModelIndex(), row, row, QModelIndex(), to);
                m_entries.move(row, to);
                endMoveRows();
            }
            continue;
        }
        // Keeps the list newest first: the new entry goes before the first older one.
        int at = 0;
        // If no entry is older, at ends at the size and the new one goes last.
        while (at < m_entries.size() && m_entries.at(at).lastTime >= incoming.lastTime)
            ++at;
        beginInsertRows(QModelIndex(), at, at);
        m_entries.insert(at, incoming);
        endInsertRows();
    }
    emit countChanged();
    // Inserted entries may carry unread messages, so the total is announced along with the count.
    emit totalUnreadChanged();
}

void ConversationModel::noteMessage(const QString &key, const QString &title, bool isGroup,
                                    const QString &preview, qint64 time, bool unread)
{
    if (key.isEmpty())
        return;
    // An unknown conversation is inserted and announced at once, since views read a new row in
    // full. A known one is changed now but announced later through notePending().
    int row = indexOfKey(key);
    if (row < 0) {
        Entry entry;
        entry.key = key;
        entry.title = title;
        entry.isGroup = isGroup;
        entry.preview = preview;
        entry.lastTime = time;
        entry.unread = unread ? 1 : 0;
        beginInsertRows(QModelIndex(), 0, 0);
        m_entries.prepend(entry);
        endInsertRows();
        emit countChanged();
        if (unread)
            emit totalUnreadChanged();
        return;
    }
    // Must not be used after moveToTop(), since that slot may then hold another conversation.
    Entry &entry = m_entries[row];
    entry.preview = preview;
    // The time never goes back: with 200 known, a message of time 150 leaves 200, though its
    // preview is taken and the row still moves up.
    entry.lastTime = qMax(entry.lastTime, time);
    // An empty title means none is known and must not wipe out the one shown.
    if (!title.isEmpty())
        entry.title = title;
    if (unread)
        ++entry.unread;
    moveToTop(row);
    notePending(key, unread);
}

void ConversationModel::notePending(const QString &key, bool unread)
{
    // Kept by key, not by row, because rows may move before the flush. As a set it turns ten
    // messages of one chat into one update.
    m_pending.insert(key);
    m_pendingUnread = m_pendingUnread || unread;
    if (m_flushQueued)
        return;
    m_flushQueued = true;
    // Queued, so it runs after the current handler has returned; a burst handled in one go shares
    // this call.
    QMetaObject::invokeMethod(this, &ConversationModel::flushPending, Qt::QueuedConnection);
}

void ConversationModel::flushPending()
{
    // Also reached by direct calls. The queued call still comes afterwards and finds nothing, or
    // just what was noted since.
    m_flushQueued = false;
    // Emptied before the signals go out, so a slot that notes another message adds to a fresh set
    // and not to the one being walked.
    const QSet<QString> keys = std::exchange(m_pending, {});
    for (const QString &key : keys) {
        const int row = indexOfKey(key);
        // A conversation no longer in the list is passed over.
        if (row >= 0) {
            emit dataChanged(
                index(row), index(row),
                {TitleRole, PreviewRole, TimeTextRole, UnreadRole, SearchTextRole, LastTimeRole});
        }
    }
    // One signal for however many unread messages were noted; the flag is reset before listeners
    // run.
    if (std::exchange(m_pendingUnread, false))
        emit totalUnreadChanged();
}

void ConversationModel::setTitle(const QString &key, const QString &title)
{
    flushPending();
    const int row = indexOfKey(key);
    // Titles for conversations not in the list are ignored: this never adds an entry.
    if (row < 0 || title.isEmpty() || m_entries.at(row).title == title)
        return;
    m_entries[row].title = title;
    emit dataChanged(index(row), index(row), {TitleRole, SearchTextRole});
}

void ConversationModel::markRead(const QString &key)
{
    flushPending();
    const int row = indexOfKey(key);
    // Reading a chat with nothing unread sends no signals.
    if (row < 0 || m_entries.at(row).unread == 0)
        return;
    m_entries[row].unread = 0;
    emit dataChanged(index(row), index(row), {UnreadRole});
    emit totalUnreadChanged();
}

void ConversationModel::remove(const QString &key)
{
    // Comes before the lookup, because slots run by its signals could change the rows and make an
    // earlier index wrong.
    flushPending();
    const int row = indexOfKey(key);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_entries.removeAt(row);
    endRemoveRows();
    emit countChanged();
    emit totalUnreadChanged();
}

void ConversationModel::clear()
{
    flushPending();
    if (m_entries.isEmpty())
        return;
    // The last row is inclusive, so an empty list would give the range 0 to -1; the check above
    // prevents that.
    beginRemoveRows(QModelIndex(), 0, m_entries.size() - 1);
    m_entries.clear();
    endRemoveRows();
    emit countChanged();
    emit totalUnreadChanged();
}

int ConversationModel::totalUnread() const
{
    // Summed anew on each call, so there is no stored total that could drift from the entries.
    int total = 0;
    for (const Entry &entry : m_entries)
        total += entry.unread;
    return total;
}
