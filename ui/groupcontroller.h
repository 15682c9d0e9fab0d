#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantList>

class GroupModel;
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
    Q_INVOKABLE void leave(const QString &jid);
    Q_INVOKABLE void dismiss(const QString &jid);
    // [{userId, name}] of the members this client knows of.
    Q_INVOKABLE QVariantList members(const QString &jid) const;
    Q_INVOKABLE bool isOwned(const QString &jid) const;

    void onRoomCreated(const QString &idList, const QString &jid, const QString &name,
                       const QString &time);
    void onGroupSeen(const QString &jid, const QString &name);

signals:
    void creatingChanged();
    void errorTextChanged();
    // A room this client asked for exists now.
    void created(const QString &jid, const QString &name);
    void left(const QString &jid);

private slots:
    void onCreateFailed(const QString &reason);

private:
    void onSignedInUserChanged(const QString &node);
    void joinKnownRooms();
    void setErrorText(const QString &text);
    void save();
    void forget(const QString &jid);
    QString myName() const;

    GroupModel *m_model;
    SearchFilterModel *m_filter;
    // Member names of rooms asked for, by their id list, until the room is made.
    QHash<QString, QStringList> m_pending;
    QSet<QString> m_left;
    QString m_node;
    QString m_storePath;
    QString m_errorText;
};
