#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QSet>
#include <QVector>

// The conversation list, newest first: the server's list merged with the messages that
// arrive and leave while the program runs. A conversation with a new message moves to the
// top (a row move, never a reset).
class ConversationModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int totalUnread READ totalUnread NOTIFY totalUnreadChanged)

public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // peer node or room JID
        TitleRole,
        IsGroupRole,
        PreviewRole,
        TimeTextRole,
        UnreadRole,
        SearchTextRole,
        LastTimeRole,
    };
    Q_ENUM(Role)

    struct Entry
    {
        QString key;
        QString title;
        bool isGroup = false;
        QString preview;
        qint64 lastTime = 0;
        int unread = 0;
    };

    explicit ConversationModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Merges the server's conversation list; entries already known keep what is newer.
    void mergeServerList(const QVector<Entry> &entries);
    // A message in the conversation key: it moves to the top with the preview and time;
    // an incoming message not being read counts as unread.
    void noteMessage(const QString &key, const QString &title, bool isGroup, const QString &preview,
                     qint64 time, bool unread);
    // Renames a conversation (a group's name learnt later).
    void setTitle(const QString &key, const QString &title);
    Q_INVOKABLE void markRead(const QString &key);
    void remove(const QString &key);
    void clear();
    Q_INVOKABLE int indexOfKey(const QString &key) const;
    Q_INVOKABLE QString titleOf(const QString &key) const;
    Q_INVOKABLE bool isGroup(const QString &key) const;
    int totalUnread() const;

    void setNow(const QDateTime &now) { m_now = now; }
    // The previews and times again in the language just chosen.
    void retranslate();

signals:
    void countChanged();
    void totalUnreadChanged();

private:
    void moveToTop(int row);
    // The changes of noteMessage are told once per turn of the event loop: a burst of
    // messages into one conversation is one change of its row, not one per message.
    void notePending(const QString &key, bool unread);
    void flushPending();

    QSet<QString> m_pending;
    bool m_pendingUnread = false;
    bool m_flushQueued = false;

    QVector<Entry> m_entries;
    QDateTime m_now;
};
