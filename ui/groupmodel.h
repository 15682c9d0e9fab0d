#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QVector>

// The group rooms the user is in, with the members this client knows of. Kept in a file
// per user, so the list is there again at the next start.
class GroupModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        JidRole = Qt::UserRole + 1,
        NameRole,
        MemberIdsRole,
        MemberNamesRole,
        OwnedRole,
        SearchTextRole,
        OwnerIdRole,
        // How many members the group has, or -1 while this client cannot tell: a room joined
        // by an invitation knows only the user until the group's notices name the others.
        MemberCountRole,
    };
    Q_ENUM(Role)

    struct Group
    {
        QString jid;
        QString name;
        QStringList memberIds;
        QStringList memberNames;
        bool owned = false;
        QString ownerId{}; // user id of the group's owner, when known
        // The last message, so the group is in the conversation list at the next start.
        qint64 lastTime = 0;
        QString preview{};
    };

    explicit GroupModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Adds a group or, when known, updates its name (if given) and adds members.
    void upsert(const Group &group);
    void addMembers(const QString &jid, const QStringList &ids, const QStringList &names);
    void removeMembers(const QString &jid, const QStringList &ids);
    void setOwner(const QString &jid, const QString &ownerId);
    // The group's last message; false when nothing changed.
    bool setLast(const QString &jid, qint64 time, const QString &preview);
    void remove(const QString &jid);
    void clear();
    Q_INVOKABLE int indexOfJid(const QString &jid) const;
    const Group *find(const QString &jid) const;
    Q_INVOKABLE QString nameOf(const QString &jid) const;
    const QVector<Group> &groups() const { return m_groups; }
    // The member count of MemberCountRole.
    static int memberCount(const Group &group);

    // The file of the groups of the user with the XMPP node; empty for a node that is not a
    // plain name.
    static QString storePath(const QString &folder, const QString &node);
    bool load(const QString &path);
    bool save(const QString &path) const;

signals:
    void countChanged();

private:
    QVector<Group> m_groups;
};
