#pragma once

#include "ui/messagestore.h"

#include <QAbstractListModel>
#include <QVector>

// The results of a message search, grouped by conversation: the conversation with the
// newest match first, and in each the newest match first. The section role names the group.
class SearchModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // How many conversations the results fall in.
    Q_PROPERTY(int chatCount READ chatCount NOTIFY countChanged)

public:
    enum Role {
        ChatRole = Qt::UserRole + 1, // the conversation (a section per conversation)
        ChatTitleRole,
        IsGroupRole,
        UuidRole,
        SenderNameRole,
        // The text around the match, matches in <b>, escaped for rich text.
        MarkedRole,
        // The text searched, plain (the message's text or the file's name).
        PlainRole,
        // "text", "file", "image", ... as the message list names kinds.
        KindRole,
        SendTimeRole,
        // The date and time, "yyyy-MM-dd HH:mm".
        TimeTextRole,
        PayloadRole,
    };
    Q_ENUM(Role)

    explicit SearchModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes the hits of a search (newest first) and groups them.
    void setHits(const QVector<MessageStore::Hit> &newestFirst);
    const MessageStore::Hit *hit(int row) const;
    int chatCount() const { return m_chatCount; }
    Q_INVOKABLE QString titleOf(const QString &chat) const;

signals:
    void countChanged();

private:
    QVector<MessageStore::Hit> m_hits;
    int m_chatCount = 0;
};
