/*
 * Carries out the user's group actions by calling TalkRoomIntface and mirrors the result in
 * GroupModel, which is saved after each change. Creating a room takes two steps: create stores the
 * member names in m_pending under the id list, and onRoomCreated finds them again by the same
 * list. Adding, removing, leaving and dismissing update the model at once, without waiting for an
 * answer. m_left remembers rooms given up, so that a late message seen by ChatController does not
 * bring them back. A change of user drops all of this state before the new user's file is loaded.
 */
#include "ui/groupcontroller.h"

#include "im/loginserver.h"
#include "im/talkroomintface.h"
#include "shell/fileio.h"
#include "ui/chatcontroller.h"
#include "ui/conversationcontroller.h"
#include "ui/groupmodel.h"
#include "ui/searchfiltermodel.h"
#include "ui/session.h"

#include <QUuid>

namespace {

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Id lists of the room operations end with a comma.
QString idList(const QStringList &ids)
{
    // Ids 7 and 12 give "7,12,". An empty list would give a lone ",", so callers check for one
    // first.
    return ids.join(QLatin1Char(',')) + QLatin1Char(',');
}

QString nameList(const QStringList &names)
{
    return names.join(QStringLiteral("、"));
}

// Connects by signature at run time, so the program still builds and runs when the sender's class
// has no such signal. The receiving method must stay in a slots section, because it is found by
// name.
void connectIfPresent(QObject *sender, const char *signature, QObject *receiver, const char *slot)
{
    // indexOfSignal compares text, so the signature needs Qt's normalized spelling.
    const QByteArray normalized = QMetaObject::normalizedSignature(signature);
    if (sender->metaObject()->indexOfSignal(normalized.constData()) < 0)
        return;
    // The "2" is the mark that Qt's SIGNAL macro puts before a signature; a string connect fails
    // without it.
    QObject::connect(sender, QByteArray("2" + normalized).constData(), receiver, slot);
}

} // namespace

GroupController *GroupController::instance()
{
    static GroupController *controller = new GroupController;
    return controller;
}

// m_filter is built from m_model, so m_model must stay declared before it in the class.
GroupController::GroupController(QObject *parent)
    : QObject(parent), m_model(new GroupModel(this)), m_filter(new SearchFilterModel(m_model, this))
{
    ChatController *chats = ChatController::instance();
    connect(chats, &ChatController::groupSeen, this, &GroupController::onGroupSeen);
    connect(chats, &ChatController::signedInUserChanged, this,
            &GroupController::onSignedInUserChanged);
    connect(TalkRoomIntface::instance(), &TalkRoomIntface::_sig_cteatGroudObj, this,
            &GroupController::onRoomCreated);
    connectIfPresent(TalkRoomIntface::instance(), "sigCreateRoomFailed(QString)", this,
                     SLOT(onCreateFailed(QString)));
    // Each sign-in to the XMPP server joins the known rooms (a room joined already is left
    // as it is).
    connect(LoginServer::instance(), &LoginServer::sigGetLoginTime, this,
            &GroupController::joinKnownRooms);
}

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

void GroupController::onSignedInUserChanged(const QString &node)
{
    // Set before joinKnownRooms, which passes it on with every room.
    m_node = node;
    m_model->clear();
    m_left.clear();
    // Read before the clear, since creating() is just whether m_pending has entries.
    const bool wasCreating = creating();
    m_pending.clear();
    if (wasCreating)
        emit creatingChanged();
    // The model was emptied without a save, so the former user's file keeps its groups. With no
    // user, or a node that storePath refuses, the path is empty and save() writes nothing.
    m_storePath = node.isEmpty() ? QString() : GroupModel::storePath(FileIo::dataFolder(), node);
    if (m_storePath.isEmpty())
        return;
    m_model->load(m_storePath);
    joinKnownRooms();
}

void GroupController::save()
{
    m_model->save(m_storePath);
}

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
    // Stored before the request goes out, so that an answer arriving during the call already finds
    // its entry.
    m_pending.insert(list, names);
    emit creatingChanged();
    TalkRoomIntface::instance()->CreateGroupRoom(trimmed, list, nameList(names), myName(),
                                                 newUuid());
    // True means the room was asked for; created() tells when it exists.
    return true;
}

void GroupController::onRoomCreated(const QString &ids, const QString &jid, const QString &name,
                                    const QString &time)
{
    // Rooms that this client did not ask for have no entry and are ignored.
    Q_UNUSED(time)
    if (!m_pending.contains(ids))
        return;
    GroupModel::Group group;
    group.jid = jid;
    group.name = name;
    group.owned = true;
    // Skipping empty parts drops the one after the final comma: "7,12," gives 7 and 12.
    group.memberIds = ids.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // take() also removes the entry, so creating() may turn false; the signal must come after it.
    group.memberNames = m_pending.take(ids);
    emit creatingChanged();
    // A room made now counts as joined, even if its JID was given up before.
    m_left.remove(jid);
    m_model->upsert(group);
    save();
    // Emitted last, so that receivers find the group in the model.
    emit created(jid, name);
}

void GroupController::onCreateFailed(const QString &reason)
{
    // The signal carries a reason but no id list, so all waiting requests are dropped together.
    if (m_pending.isEmpty())
        return;
    m_pending.clear();
    emit creatingChanged();
    setErrorText(reason.isEmpty() ? tr("创建群组失败") : tr("创建群组失败：%1").arg(reason));
}

void GroupController::onGroupSeen(const QString &jid, const QString &name)
{
    if (jid.isEmpty() || m_left.contains(jid))
        return;
    const GroupModel::Group *known = m_model->find(jid);
    // Messages of a known group end here unless they bring a different name, which avoids writing
    // the file for each message.
    if (known && (name.isEmpty() || known->name == name))
        return;
    GroupModel::Group group;
    group.jid = jid;
    // Without a name, the part of the JID before the "@" stands in until a later message brings
    // one.
    group.name = name.isEmpty() ? jid.section(QLatin1Char('@'), 0, 0) : name;
    // This group has no members and is not marked owned, but upsert keeps what a known entry has
    // of both.
    m_model->upsert(group);
    save();
}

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

void GroupController::leave(const QString &jid)
{
    if (!m_model->find(jid))
        return;
    // Sent before forget(), which removes the entry that nameOf reads.
    TalkRoomIntface::instance()->sendGroudRoomMsg(5, myName() + QStringLiteral("退出了本群"), jid,
                                                  myName(), m_model->nameOf(jid), newUuid());
    forget(jid);
}

void GroupController::dismiss(const QString &jid)
{
    // Points into the model's own list, so it may be used only until forget() removes the row.
    const GroupModel::Group *group = m_model->find(jid);
    if (!group)
        return;
    // The notice goes out before the members are removed, while they can still get it.
    TalkRoomIntface::instance()->sendGroudRoomMsg(5, myName() + QStringLiteral("解散了本群"), jid,
                                                  myName(), group->name, newUuid());
    if (!group->memberIds.isEmpty())
        TalkRoomIntface::instance()->_vDelGroudUser(idList(group->memberIds),
                                                    nameList(group->memberNames), jid, group->name,
                                                    myName(), newUuid());
    forget(jid);
}

void GroupController::forget(const QString &jid)
{
    // Marked first, so that a message handled during the next steps cannot add the group again.
    // The mark is not saved and goes with a change of user or a restart.
    m_left.insert(jid);
    m_model->remove(jid);
    save();
    ConversationController::instance()->source()->remove(jid);
    if (ChatController::instance()->currentKey() == jid)
        ChatController::instance()->close();
    emit left(jid);
}

QVariantList GroupController::members(const QString &jid) const
{
    QVariantList list;
    const GroupModel::Group *group = m_model->find(jid);
    if (!group)
        return list;
    for (int i = 0; i < group->memberIds.size(); ++i) {
        // value(i) gives an empty name when fewer names than ids are known.
        list.append(QVariantMap{{QStringLiteral("userId"), group->memberIds.at(i)},
                                {QStringLiteral("name"), group->memberNames.value(i)}});
    }
    return list;
}

bool GroupController::isOwned(const QString &jid) const
{
    const GroupModel::Group *group = m_model->find(jid);
    return group && group->owned;
}

void GroupController::setErrorText(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorTextChanged();
}
