#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantList>

class GroupModel;
class QTimer;
class SearchFilterModel;

// The group rooms of the signed-in user: creating one with picked members, adding and
// removing members (each with its notice in the chat), leaving and dismissing.
class GroupController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(SearchFilterModel *model READ model CONSTANT)
    Q_PROPERTY(GroupModel *source READ source CONSTANT)
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    static GroupController *instance();
    explicit GroupController(QObject *parent = nullptr);

    SearchFilterModel *model() const { return m_filter; }
    GroupModel *source() const { return m_model; }
    bool creating() const { return !m_pending.isEmpty(); }
    QString errorText() const { return m_errorText; }

    // Creates a room named name with the users (ids and display names, same order).
    // False, with errorText, for an empty name or no members.
    Q_INVOKABLE bool create(const QString &name, const QStringList &ids, const QStringList &names);
    Q_INVOKABLE void addMembers(const QString &jid, const QStringList &ids,
                                const QStringList &names);
    Q_INVOKABLE void removeMembers(const QString &jid, const QStringList &ids,
                                   const QStringList &names);
    // Leaves the group for good (the server is told; the group is not joined again, and
    // what it says no longer arrives). Without a connection nothing happens and the chat
    // says why; false then.
    Q_INVOKABLE bool leave(const QString &jid);
    // The owner's dismissal: the group's room is destroyed on the server (a member who is
    // not the owner leaves it). False, with the reason in the chat, without a connection.
    Q_INVOKABLE bool dismiss(const QString &jid);
    // [{userId, name, owner, self}] of the members this client knows of, the owner and the
    // user included, the owner first.
    Q_INVOKABLE QVariantList members(const QString &jid) const;
    // [{userId, name}] of the colleagues who may be added to the group: those not in it.
    Q_INVOKABLE QVariantList addable(const QString &jid) const;
    // The members who may be removed: every one but the user.
    Q_INVOKABLE QVariantList removable(const QString &jid) const;
    Q_INVOKABLE bool isOwned(const QString &jid) const;

    void onRoomCreated(const QString &idList, const QString &jid, const QString &name,
                       const QString &time);
    void onGroupSeen(const QString &jid, const QString &name);
    // A group message: its notices tell who joined, was removed or left.
    void onGroupMessage(const QString &first, const QString &second);
    void onRoomUnavailable(const QString &jid, const QString &reason);
    void onRoomEntered(const QString &jid);
    void onRoomGone(const QString &jid, const QString &reason);

signals:
    void creatingChanged();
    void errorTextChanged();
    // A room this client asked for exists now.
    void created(const QString &jid, const QString &name);
    void left(const QString &jid);

private slots:
    void onCreateFailed(const QString &reason);
    void onDestroyFailed(const QString &jid, const QString &reason);

private:
    void onSignedInUserChanged(const QString &node);
    void joinKnownRooms();
    void setErrorText(const QString &text);
    void save();
    void forget(const QString &jid);
    QString myName() const;
    QString myId() const;
    // The user is a member of every group listed.
    void addSelf(const QString &jid);
    // A line in the group's chat from the program itself.
    void noteInChat(const QString &jid, const QString &text);
    // User ids of colleagues by display name (names without a colleague are left out).
    QStringList idsOfNames(const QStringList &names, QStringList *found) const;
    void onMessageAdded(const QString &key, const QString &title, bool isGroup,
                        const QString &preview, qint64 time, bool incoming);
    // Puts the known groups into the conversation list (the server lists only one-to-one
    // conversations).
    void listInConversations();

    GroupModel *m_model;
    SearchFilterModel *m_filter;
    // Member names of rooms asked for, by their id list, until the room is made.
    QHash<QString, QStringList> m_pending;
    QSet<QString> m_left;
    // Groups whose refusal the chat has told, with the reason told.
    QHash<QString, QString> m_refusalsTold;
    QTimer *m_saveTimer;
    QString m_node;
    QString m_storePath;
    QString m_errorText;
};
