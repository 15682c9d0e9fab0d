#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QVector>

class PresenceBook;

// The organisation's users, grouped by department (sorted by department, then name, so a
// list shows one section per department).
class ContactModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        UserIdRole = Qt::UserRole + 1,
        NodeRole,
        NameRole,
        DeptRole,
        SignatureRole,
        SearchTextRole,
        // Whether the colleague is online now (changes with their presence).
        OnlineRole,
    };
    Q_ENUM(Role)

    struct Contact
    {
        QString userId;
        QString node;
        QString name;
        QString dept;
        QString loginName;
        QString signature;
    };

    explicit ContactModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The users of an "/oa/org/users" answer, without ownUserId; false when the answer is
    // not a good one (the list is then left as it was).
    static bool readOrgUsers(const QString &answer, const QString &ownUserId,
                             QVector<Contact> *contacts);
    // Replaces the list: rows that stay are updated in place, others removed or inserted.
    void setContacts(QVector<Contact> contacts);
    void clear();
    // Where OnlineRole comes from; its changes are dataChanged of the rows concerned.
    void setPresence(PresenceBook *presence);

    Q_INVOKABLE QString nameOf(const QString &userId) const;
    Q_INVOKABLE QString nodeOf(const QString &userId) const;
    // The name of the user with this XMPP node; empty when the list does not know it.
    QString nameOfNode(const QString &node) const;
    const QVector<Contact> &contacts() const { return m_contacts; }

signals:
    void countChanged();

private:
    void onlineChanged(const QString &node);

    QVector<Contact> m_contacts;
    QPointer<PresenceBook> m_presence;
};
