/*
 * Keeps the signed-in user's groups in step with the room server, the conversation list and the
 * chats. Signals from the chat, room and login objects arrive in the handlers here, which change
 * the group model and save it to the user's file. Actions of the user go the other way: the room
 * interface is told first, then the model is changed without waiting for an answer. Creating is
 * the exception, where the group appears only when the server's reply matches a pending request.
 * Groups left or gone are remembered until the user changes, so a late message does not bring them
 * back.
 */
#include "ui/groupcontroller.h"

#include "im/chatbody.h"
#include "im/loginserver.h"
#include "im/talkroomintface.h"
#include "shell/fileio.h"
#include "ui/chatcontroller.h"
#include "ui/contactcontroller.h"
#include "ui/contactmodel.h"
#include "ui/conversationcontroller.h"
#include "ui/groupmodel.h"
#include "ui/groupnotice.h"
#include "ui/incomingbody.h"
#include "ui/messagemodel.h"
#include "ui/searchfiltermodel.h"
#include "ui/session.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>
#include <QTimer>
#include <QUuid>

namespace {

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Id lists of the room operations end with a comma.
QString idList(const QStringList &ids)
{
    // Ids 12 and 34 give "12,34,". create() also uses the string as the key of its pending
    // request.
    return ids.join(QLatin1Char(',')) + QLatin1Char(',');
}

QString nameList(const QStringList &names)
{
    return names.join(QStringLiteral("、"));
}

// Connects by name at run time: a sender without the signal is passed over quietly, where the
// typed connect would not compile.
void connectIfPresent(QObject *sender, const char *signature, QObject *receiver, const char *slot)
{
    const QByteArray normalized = QMetaObject::normalizedSignature(signature);
    if (sender->metaObject()->indexOfSignal(normalized.constData()) < 0)
        return;
    // The leading 2 is the mark the SIGNAL() macro puts before a signature; the slot comes with
    // its own from SLOT().
    QObject::connect(sender, QByteArray("2" + normalized).constData(), receiver, slot);
}

} // namespace

GroupController *GroupController::instance()
{
    static GroupController *controller = new GroupController;
    return controller;
}

GroupController::GroupController(QObject *parent)
    : QObject(parent), m_model(new GroupModel(this)),
      m_filter(new SearchFilterModel(m_model, this)), m_saveTimer(new QTimer(this))
{
    // The last message of each group is written at most once a second.
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(1000);
    connect(m_saveTimer, &QTimer::timeout, this, &GroupController::save);
    if (QCoreApplication::instance()) {
        // A last message still waiting for the timer would otherwise be lost at quit.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this]() {
            if (m_saveTimer->isActive()) {
                m_saveTimer->stop();
                save();
            }
        });
    }
    ChatController *chats = ChatController::instance();
    connect(chats, &ChatController::groupSeen, this, &GroupController::onGroupSeen);
    connect(chats, &ChatController::signedInUserChanged, this,
            &GroupController::onSignedInUserChanged);
    connect(chats, &ChatController::messageAdded, this, &GroupController::onMessageAdded);
    TalkRoomIntface *rooms = TalkRoomIntface::instance();
    connect(rooms, &TalkRoomIntface::_sig_cteatGroudObj, this, &GroupController::onRoomCreated);
    connect(rooms, &TalkRoomIntface::_sig_appendGroudMsg, this, &GroupController::onGroupMessage);
    connect(rooms, &TalkRoomIntface::sigRoomUnavailable, this, &GroupController::onRoomUnavailable);
    connect(rooms, &TalkRoomIntface::sigRoomEntered, this, &GroupController::onRoomEntered);
    connect(rooms, &TalkRoomIntface::sigRoomGone, this, &GroupController::onRoomGone);
    connect(rooms, &TalkRoomIntface::sigDestroyRoomFailed, this, &GroupController::onDestroyFailed);
    connectIfPresent(TalkRoomIntface::instance(), "sigCreateRoomFailed(QString)", this,
                     SLOT(onCreateFailed(QString)));
    // Each sign-in to the XMPP server joins the known rooms (a room joined already is left
    // as it is).
    connect(LoginServer::instance(), &LoginServer::sigGetLoginTime, this,
            &GroupController::joinKnownRooms);
}

// Runs after a user's groups are loaded and again at each sign-in to the server, so rooms are
// asked for whichever of the two comes first.
void GroupController::joinKnownRooms()
{
    for (const GroupModel::Group &group : m_model->groups())
        TalkRoomIntface::instance()->_bAddGroudRoom(group.jid, m_node);
}

QString GroupController::myName() const
{
    Session *session = ChatController::instance()->session();
    return session ? session->displayName() : QString();
}

QString GroupController::myId() const
{
    Session *session = ChatController::instance()->session();
    return session ? session->userId() : QString();
}

// Puts the signed-in user among the members; without a known user id it does nothing.
void GroupController::addSelf(const QString &jid)
{
    const QString id = myId();
    if (!id.isEmpty())
        m_model->addMembers(jid, {id}, {myName()});
}

// Gives the conversation list a row for each stored group, even one with no new message in this
// run. Unread stays 0, as the stored group carries no such count.
void GroupController::listInConversations()
{
    QVector<ConversationModel::Entry> entries;
    for (const GroupModel::Group &group : m_model->groups()) {
        ConversationModel::Entry entry;
        entry.key = group.jid;
        entry.title = group.name;
        entry.isGroup = true;
        entry.preview = group.preview;
        entry.lastTime = group.lastTime;
        entries.append(entry);
    }
    if (!entries.isEmpty())
        ConversationController::instance()->source()->mergeServerList(entries);
}

void GroupController::onMessageAdded(const QString &key, const QString &, bool isGroup,
                                     const QString &preview, qint64 time, bool)
{
    // setLast() comes first in the chain after isGroup, so the message is noted even while the
    // timer runs. A running timer is not restarted: a steady stream of messages still gets saved
    // every second instead of putting the save off.
    if (isGroup && m_model->setLast(key, time, preview) && !m_saveTimer->isActive())
        m_saveTimer->start();
}

// Adds a line to the local chat only; nothing is sent. It is marked Received because a notice has
// no delivery to follow.
void GroupController::noteInChat(const QString &jid, const QString &text)
{
    ChatRow row;
    row.uuid = newUuid();
    row.kind = ChatRow::Notice;
    row.text = text;
    row.sendTime = QDateTime::currentSecsSinceEpoch();
    row.state = ChatRow::Received;
    ChatController::instance()->model(jid)->addNewest(row);
}

// Looks names up among the contacts, since notices carry names and not ids. A name without a
// contact is left out, and of several contacts with one name the first is taken. found stays
// parallel to the result: for names A and B with only B known, both lists hold one item, B's.
QStringList GroupController::idsOfNames(const QStringList &names, QStringList *found) const
{
    QStringList ids;
    const QVector<ContactModel::Contact> &contacts =
        ContactController::instance()->source()->contacts();
    for (const QString &name : names) {
        for (const ContactModel::Contact &contact : contacts) {
            if (contact.name == name) {
                ids << contact.userId;
                if (found)
                    *found << name;
                break;
            }
        }
    }
    return ids;
}

void GroupController::onSignedInUserChanged(const QString &node)
{
    // What the last user's groups said last is kept for them.
    if (m_saveTimer->isActive()) {
        m_saveTimer->stop();
        // Must run while m_storePath and the model still belong to the last user.
        save();
    }
    m_node = node;
    m_model->clear();
    m_left.clear();
    m_refusalsTold.clear();
    // Read before the pending requests are cleared, to know whether the state really changes.
    const bool wasCreating = creating();
    m_pending.clear();
    if (wasCreating)
        emit creatingChanged();
    m_storePath = node.isEmpty() ? QString() : GroupModel::storePath(FileIo::dataFolder(), node);
    // Nobody signed in, or no path for this node: the model stays empty.
    if (m_storePath.isEmpty())
        return;
    m_model->load(m_storePath);
    for (const GroupModel::Group &group : m_model->groups()) {
        addSelf(group.jid);
        // The group is marked as the user's own, so the owner's id follows from who is signed in.
        if (group.owned)
            m_model->setOwner(group.jid, myId());
    }
    joinKnownRooms();
    // After the conversation list has been emptied for the new user.
    QMetaObject::invokeMethod(
        this,
        [this, node]() {
            // The user may have changed again before this queued call runs; the groups then belong
            // to someone else.
            if (m_node == node)
                listInConversations();
        },
        Qt::QueuedConnection);
}

void GroupController::save()
{
    m_model->save(m_storePath);
}

// Asks the server for a new room. True means only that the request was handed on: success arrives
// in onRoomCreated(), failure in onCreateFailed().
bool GroupController::create(const QString &name, const QStringList &ids, const QStringList &names)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        setErrorText(tr("请输入群组名称"));
        return false;
    }
    if (ids.isEmpty()) {
        setErrorText(tr("请选择群成员"));
        return false;
    }
    setErrorText(QString());
    const QString list = idList(ids);
    // Stored before the call, so that a reply arriving during it would already find its request.
    // The names wait here because the reply brings the ids but not the names.
    m_pending.insert(list, names);
    emit creatingChanged();
    TalkRoomIntface::instance()->CreateGroupRoom(trimmed, list, nameList(names), myName(),
                                                 newUuid());
    return true;
}

// Accepts a reply only if its id string equals the one create() sent, trailing comma included.
void GroupController::onRoomCreated(const QString &ids, const QString &jid, const QString &name,
                                    const QString &time)
{
    Q_UNUSED(time)
    if (!m_pending.contains(ids))
        return;
    GroupModel::Group group;
    group.jid = jid;
    group.name = name;
    group.owned = true;
    group.ownerId = myId();
    // "12,34," becomes 12 and 34; the empty part after the last comma is skipped.
    group.memberIds = ids.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // take() ends the request, so a second reply with these ids is ignored.
    group.memberNames = m_pending.take(ids);
    if (!group.ownerId.isEmpty() && !group.memberIds.contains(group.ownerId)) {
        // The user goes to the front of both lists, because names are matched to ids by position.
        group.memberIds.prepend(group.ownerId);
        group.memberNames.prepend(myName());
    }
    emit creatingChanged();
    // A room the user is in again must not be held back by onGroupSeen().
    m_left.remove(jid);
    m_model->upsert(group);
    save();
    emit created(jid, name);
}

void GroupController::onCreateFailed(const QString &reason)
{
    if (m_pending.isEmpty())
        return;
    // The failure does not say which request it belongs to, so all pending ones end.
    m_pending.clear();
    emit creatingChanged();
    setErrorText(reason.isEmpty() ? tr("创建群组失败") : tr("创建群组失败：%1").arg(reason));
}

void GroupController::onGroupSeen(const QString &jid, const QString &name)
{
    // Messages of a room already left can still arrive; without this test they would list the
    // group again.
    if (jid.isEmpty() || m_left.contains(jid) || TalkRoomIntface::instance()->hasLeftGroudRoom(jid))
        return;
    const GroupModel::Group *known = m_model->find(jid);
    // Nothing new to learn: the group is known, and the name is missing or the same.
    if (known && (name.isEmpty() || known->name == name))
        return;
    GroupModel::Group group;
    group.jid = jid;
    // Until a name is heard, the part of the JID before the @ stands in: room7@host shows as
    // room7.
    group.name = name.isEmpty() ? jid.section(QLatin1Char('@'), 0, 0) : name;
    m_model->upsert(group);
    addSelf(jid);
    save();
}

// Follows the membership from the notices others send into a room. Ordinary messages, and notices
// of rooms not in the model, are passed over here.
void GroupController::onGroupMessage(const QString &first, const QString &second)
{
    QString body;
    QString routingText;
    if (!splitGroupSignal(first, second, &body, &routingText))
        return;
    const GroupRouting routing = GroupRouting::read(routingText);
    const IncomingBody incoming = IncomingBody::read(body, 0, true);
    if (incoming.shape != IncomingBody::Message || incoming.row.kind != ChatRow::Notice ||
        !m_model->find(routing.roomJid))
        return;
    const QString jid = routing.roomJid;
    const GroupNotice notice = GroupNotice::read(incoming.row.text);
    const int actorNumber = ChatBody::userIdOfNode(routing.senderNick);
    // A nick that yields no positive number leaves the id empty, and the steps that need to know
    // who acted are skipped.
    const QString actorId = actorNumber > 0 ? QString::number(actorNumber) : QString();
    bool changed = false;
    switch (notice.kind) {
    case GroupNotice::Invited: {
        // Who invites is in the group; the first inviter heard of made it.
        if (!actorId.isEmpty()) {
            const QString known = ContactController::instance()->source()->nameOf(actorId);
            // The contact list's name is preferred; the one in the notice serves for people who
            // are not contacts.
            m_model->addMembers(jid, {actorId}, {known.isEmpty() ? notice.actor : known});
            // The group was found above, so find() is used here without a null test. An owner
            // already known is not replaced by a later inviter.
            if (m_model->find(jid)->ownerId.isEmpty())
                m_model->setOwner(jid, actorId);
        }
        QStringList names;
        const QStringList ids = idsOfNames(notice.names, &names);
        m_model->addMembers(jid, ids, names);
        changed = true;
        break;
    }
    case GroupNotice::Removed:
        m_model->removeMembers(jid, idsOfNames(notice.names, nullptr));
        changed = true;
        break;
    case GroupNotice::Left:
        // The user's own leaving is not handled as a change of members: forget() takes the whole
        // group away.
        if (!actorId.isEmpty() && actorId != myId()) {
            m_model->removeMembers(jid, {actorId});
            changed = true;
        }
        break;
    // No member changes here; a room that ends is dealt with in onRoomGone().
    case GroupNotice::Dismissed:
    case GroupNotice::Other:
        break;
    }
    if (changed)
        save();
}

void GroupController::onRoomUnavailable(const QString &jid, const QString &reason)
{
    // Entering is retried, so the same reason would come again and again; it is told once, and
    // again only when it changes.
    if (m_refusalsTold.value(jid) == reason)
        return;
    m_refusalsTold.insert(jid, reason);
    noteInChat(jid, tr("无法进入该群：%1。稍后会自动重试，在此之前消息无法发出。").arg(reason));
}

void GroupController::onRoomEntered(const QString &jid)
{
    // Good news is told only to a chat that was told of a refusal; an ordinary entry stays silent.
    if (m_refusalsTold.remove(jid) > 0)
        noteInChat(jid, tr("已进入该群，可以发送消息了"));
}

// For a room that ended or shut the user out, unlike forget(), which serves the user's own
// decision and drops the conversation too.
void GroupController::onRoomGone(const QString &jid, const QString &reason)
{
    m_refusalsTold.remove(jid);
    // Keeps onGroupSeen() from listing the group again.
    m_left.insert(jid);
    noteInChat(jid, tr("%1，不会再收到该群的消息").arg(reason));
    // The conversation stays, with what was said; the group is no longer one of the user's.
    m_model->remove(jid);
    save();
}

void GroupController::onDestroyFailed(const QString &jid, const QString &reason)
{
    noteInChat(jid, reason);
    setErrorText(reason);
}

// Sends the invitation and lists the new members at once, without waiting for the server. ids and
// names must be parallel, as the model pairs them by position.
void GroupController::addMembers(const QString &jid, const QStringList &ids,
                                 const QStringList &names)
{
    if (ids.isEmpty() || !m_model->find(jid))
        return;
    TalkRoomIntface::instance()->_vAddGroudUser(idList(ids), nameList(names), jid,
                                                m_model->nameOf(jid), myName(), newUuid());
    m_model->addMembers(jid, ids, names);
    save();
}

// The counterpart of addMembers(): the server is told, then the members are dropped from the model
// at once.
void GroupController::removeMembers(const QString &jid, const QStringList &ids,
                                    const QStringList &names)
{
    if (ids.isEmpty() || !m_model->find(jid))
        return;
    TalkRoomIntface::instance()->_vDelGroudUser(idList(ids), nameList(names), jid,
                                                m_model->nameOf(jid), myName(), newUuid());
    m_model->removeMembers(jid, ids);
    save();
}

// False means that the group is still in the model, either because it was unknown or because the
// server could not be told; in the second case the chat says so.
bool GroupController::leave(const QString &jid)
{
    if (!m_model->find(jid))
        return false;
    // The server must hear of it, or the room would stay joined there.
    if (!LoginServer::instance()->onlineClient()) {
        noteInChat(jid, tr("网络连接已断开，无法退出群组，请稍后再试"));
        return false;
    }
    // The notice goes out first: the room's others learn who left.
    TalkRoomIntface::instance()->sendGroudRoomMsg(5, myName() + QStringLiteral("退出了本群"), jid,
                                                  myName(), m_model->nameOf(jid), newUuid());
    // The connection can fail between the test above and this call, so the result is checked
    // before anything is forgotten.
    if (!TalkRoomIntface::instance()->leaveGroudRoom(jid)) {
        noteInChat(jid, tr("网络连接已断开，无法退出群组，请稍后再试"));
        return false;
    }
    // Last, since it removes the group whose name the notice above still needs.
    forget(jid);
    return true;
}

// Ends the group for everyone if the user owns it; for any other member it turns into leave(). As
// there, nothing is forgotten unless the server could be told.
bool GroupController::dismiss(const QString &jid)
{
    const GroupModel::Group *group = m_model->find(jid);
    if (!group)
        return false;
    // Only the owner can destroy the room (an OA page may ask any member): the others leave it.
    if (!group->owned)
        return leave(jid);
    if (!LoginServer::instance()->onlineClient()) {
        noteInChat(jid, tr("网络连接已断开，无法解散群组，请稍后再试"));
        return false;
    }
    // Copied, so that the steps below do not depend on the pointer into the model.
    const QString name = group->name;
    const QString notice = myName() + QStringLiteral("解散了本群");
    TalkRoomIntface::instance()->sendGroudRoomMsg(5, notice, jid, myName(), name, newUuid());
    // Destroying the room puts every member out of it at once.
    if (!TalkRoomIntface::instance()->destroyGroudRoom(jid, notice)) {
        noteInChat(jid, tr("网络连接已断开，无法解散群组，请稍后再试"));
        return false;
    }
    forget(jid);
    return true;
}

void GroupController::forget(const QString &jid)
{
    // Noted first, so a message seen during the clean-up cannot list the group again.
    m_left.insert(jid);
    m_model->remove(jid);
    save();
    ConversationController::instance()->source()->remove(jid);
    // Nothing of the group stays in memory or searchable.
    ChatController::instance()->forgetChat(jid);
    // Comes last: whoever listens finds the model, the file and the conversation list already
    // without the group.
    emit left(jid);
}

// Each entry is a map for the interface. An unknown group gives an empty list.
QVariantList GroupController::members(const QString &jid) const
{
    QVariantList list;
    const GroupModel::Group *group = m_model->find(jid);
    if (!group)
        return list;
    const QString self = myId();
    for (int i = 0; i < group->memberIds.size(); ++i) {
        const QString id = group->memberIds.at(i);
        const QVariantMap member{{QStringLiteral("userId"), id},
                                 {QStringLiteral("name"), group->memberNames.value(i)},
                                 {QStringLiteral("owner"), id == group->ownerId},
                                 {QStringLiteral("self"), id == self}};
        // The owner comes first, the others keep their order: members 12, 34, 56 with owner 34 are
        // listed as 34, 12, 56.
        if (id == group->ownerId)
            list.prepend(member);
        else
            list.append(member);
    }
    return list;
}

// The people of the contact list who are not members yet. An unknown group has no members, so
// everybody is returned for it.
QVariantList GroupController::addable(const QString &jid) const
{
    QSet<QString> in;
    for (const QVariant &member : members(jid))
        in.insert(member.toMap().value(QStringLiteral("userId")).toString());
    QVariantList list;
    for (const QVariant &person : ContactController::instance()->people())
        if (!in.contains(person.toMap().value(QStringLiteral("userId")).toString()))
            list << person;
    return list;
}

// Every member but the user, who goes by leave() instead. Whether the user may remove anybody is
// not asked here; isOwned() answers that.
QVariantList GroupController::removable(const QString &jid) const
{
    QVariantList list;
    for (const QVariant &member : members(jid))
        if (!member.toMap().value(QStringLiteral("self")).toBool())
            list << member;
    return list;
}

bool GroupController::isOwned(const QString &jid) const
{
    const GroupModel::Group *group = m_model->find(jid);
    return group && group->owned;
}

void GroupController::setErrorText(const QString &text)
{
    // The same text again gives no signal. create() empties the text once its input is accepted,
    // so a failure repeated with the same words is still announced.
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorTextChanged();
}
