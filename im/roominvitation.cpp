/*
 * Keeps the user's group rooms going across logins: it joins, makes, leaves and dissolves them,
 * filters repeated history and reports messages and outcomes to the scene. Rooms sit in a table
 * guarded by m_mutex; the library's room objects are built, used and deleted on the online
 * client's receive thread. A table entry outlives its library object: releasing a client deletes
 * the objects, and the next login builds and joins them again. A room taken out of the table waits
 * in m_discarded or m_destroying until it is deleted. The mutex is not recursive, so helpers that
 * lock it must be called without it.
 */
#include "im/roominvitation.h"

#include "im/chatbody.h"
#include "im/imsettings.h"
#include "im/loginserver.h"
#include "im/outgoingqueue.h"
#include "im/roomrefusal.h"
#include "im/soundplayer.h"
#include "im/utf8.h"
#include "shell/fileio.h"

#include <gloox/client.h>
#include <gloox/dataform.h>
#include <gloox/delayeddelivery.h>
#include <gloox/message.h>
#include <gloox/mucroom.h>
#include <gloox/presence.h>
#include <gloox/tag.h>

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

namespace {

// How many numbers createRoom tries before it gives up on a group.
const int kCreationAttempts = 50;
// Fingerprints kept per room to recognise a message that the history of a rejoin repeats.
const int kRecentKept = 64;
// Two messages of one sender with the same text count as one when their times differ by at most
// this: one time is our estimate of the server's clock, the other the server's own stamp.
const qint64 kSameMessageWindowSecs = 5;
// The history of a rejoin starts this much before the last message seen: the server's clock
// is known to about a second, and what comes twice is recognised.
const qint64 kHistoryMarginSecs = 2;
// Settings group of the rooms each user has left: key own node, value the room JIDs.
const char kLeftGroup[] = "IMLeftRooms";
// What takes a user out of a room for good, as the room's presence for them says.
const int kPutOutFlags = gloox::UserKicked | gloox::UserBanned | gloox::UserRoomDestroyed |
                         gloox::UserAffiliationChanged | gloox::UserMembershipRequired;

// Text crosses to the library as UTF-8 through this helper and comes back through qs(), so both
// directions use the same conversion.
std::string utf8(const QString &text)
{
    return Utf8::toStd(text);
}

QString qs(const std::string &text)
{
    return Utf8::fromStd(text);
}

// A delayed-delivery stamp ("2026-12-21T08:40:00Z", maybe with fractions, or the old
// "20261221T08:40:00" form) as a UTC time.
QDateTime stampTime(const std::string &stamp)
{
    // A dash at index 4 tells the two forms apart. The first 19 characters of
    // "2026-12-21T08:40:00.5Z" are "2026-12-21T08:40:00", the first 17 of the old form end with
    // its seconds, so fractions and zone are cut off. Text that fits neither form gives an invalid
    // time, which admit() turns away.
    const QString text = qs(stamp);
    QDateTime t = text.size() > 4 && text.at(4) == QLatin1Char('-')
                      ? QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                      : QDateTime::fromString(text.left(17), QStringLiteral("yyyyMMddTHH:mm:ss"));
    // Parsing yields a local time; this relabels the same digits as UTC without shifting them, so
    // 08:40 stays 08:40.
    t.setTimeSpec(Qt::UTC);
    return t;
}

} // namespace

RoomInvitation *RoomInvitation::instance()
{
    // Lives in the GUI thread whichever thread asks first.
    static RoomInvitation *const registry = [] {
        auto *r = new RoomInvitation;
        // moveToThread() has to be called from the thread that made the object, so it happens
        // here, before the pointer is handed out. Without an application object the registry stays
        // in the thread that asked first.
        if (QCoreApplication::instance())
            r->moveToThread(QCoreApplication::instance()->thread());
        return r;
    }();
    return registry;
}

// The hooks are registered before the online client is looked up, so a client that comes online in
// between is not missed. Both ways may then deliver the same client; rejoinRooms() notices that it
// is already m_client and builds nothing twice.
RoomInvitation::RoomInvitation() : gloox::MUCInvitationHandler(nullptr), m_sound(new SoundPlayer)
{
    m_configHandler.setResultListener(
        [this](gloox::MUCRoom *room, bool success, gloox::MUCOperation operation) {
            configResult(room, success, operation);
        });
    LoginServer::ClientHooks hooks;
    hooks.made = [](gloox::Client *client) { ServerClock::prepare(client); };
    hooks.online = [this](gloox::Client *client) { rejoinRooms(client); };
    hooks.releasing = [this](gloox::Client *client) { releaseRooms(client); };
    LoginServer::instance()->addClientHooks(hooks);
    // The callback locks m_mutex through isJoined(), so calls into the queue are made with m_mutex
    // released; a thread holding it would block on itself.
    OutgoingQueue::instance()->setGroupReady(
        [this](const QString &roomJid) { return isJoined(roomJid); });
    // Made while a client is signed in: rooms can be joined on it at once, without waiting
    // for the hook that brings it here.
    if (gloox::Client *client = LoginServer::instance()->onlineClient())
        adopt(client);
}

// Takes over a client that was online before the registry existed. The table is still empty then,
// so there is nothing to rejoin, unlike in rejoinRooms().
void RoomInvitation::adopt(gloox::Client *client)
{
    const QString xmppDomain = ImSettings::xmppDomain();
    const QString conference = ImSettings::conferenceDomain();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_client = client;
    m_ownNode = qs(client->jid().username());
    m_xmppDomain = xmppDomain;
    m_conferenceDomain = conference;
    loadLeft(m_ownNode);
}

void RoomInvitation::setSceneSink(SceneSink sink)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sink = std::move(sink);
}

// Returns a copy, so the callbacks run without m_mutex. A scene callback may then call back into
// this class, for example joinRoom(), without deadlock.
RoomInvitation::SceneSink RoomInvitation::sink() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sink;
}

// The limits are forced into order: the first delay is at least 1 ms and the longest at least the
// first. Given 5000 and 1000, both become 5000.
void RoomInvitation::setJoinRetryDelay(int firstMs, int maxMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_retryFirstMs = qMax(1, firstMs);
    m_retryMaxMs = qMax(m_retryFirstMs, maxMs);
}

// Fills m_left for the account; the caller holds m_mutex. For the node already loaded it returns
// at once, so the set in memory stays the authority over a reconnect even while a write queued by
// saveLeft() has not reached the settings yet.
void RoomInvitation::loadLeft(const QString &ownNode)
{
    if (ownNode == m_leftNode)
        return;
    m_leftNode = ownNode;
    m_left.clear();
    if (ownNode.isEmpty())
        return;
    FileIo io;
    const QString stored = io.readIniFile(QString::fromLatin1(kLeftGroup), ownNode);
    for (const QString &room : stored.split(QLatin1Char(','), Qt::SkipEmptyParts))
        m_left.insert(room);
}

// The caller holds m_mutex. That is fine with onGui(), which queues the write and does not run it
// here.
void RoomInvitation::saveLeft()
{
    if (m_leftNode.isEmpty()) {
        qDebug() << "RoomInvitation: no signed-in account, rooms left are not kept";
        return;
    }
    QStringList rooms = m_left.values();
    // A set has no fixed order; sorting gives the same rooms the same stored text.
    rooms.sort();
    // The node is copied now, so a write that runs after an account change still lands under the
    // account it was made for.
    const QString node = m_leftNode;
    const QString text = rooms.join(QLatin1Char(','));
    // Written in order on the GUI thread, like the other settings.
    onGui([node, text]() {
        FileIo io;
        io.writeIniFile(QString::fromLatin1(kLeftGroup), node, text);
    });
}

// Records that the user is out of the room; the caller holds m_mutex. Returns false, and writes
// nothing, when the room was marked already. From then on hasLeft() makes the room callbacks
// ignore what still arrives from it, and joinRoom() declines it.
bool RoomInvitation::markLeft(const QString &key)
{
    if (m_left.contains(key))
        return false;
    m_left.insert(key);
    saveLeft();
    return true;
}

bool RoomInvitation::hasLeft(const QString &roomJid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_left.contains(roomJid);
}

// Lifts the mark of a room left earlier, so that it can be joined again. It does not join by
// itself, except that a join already under way and refused is repeated without waiting for its
// delay. The pointer leaves the lock merely as an identity: rejoinLater() checks it against the
// table before using it.
void RoomInvitation::readmit(const QString &roomJid)
{
    gloox::MUCRoom *refused = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_left.remove(roomJid)) {
            qDebug() << "RoomInvitation: invited again to" << roomJid;
            saveLeft();
        }
        const auto it = m_rooms.constFind(roomJid);
        if (it != m_rooms.constEnd() && !it->joined && !it->refusal.isEmpty())
            refused = it->room;
    }
    // The invitation may be what the refusal waited for: no need to wait for the next try.
    if (refused)
        rejoinLater(roomJid, refused, 0);
}

// Empty for an unknown room, a joined one, and one whose join has no refusal so far.
QString RoomInvitation::refusalOf(const QString &roomJid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_rooms.constFind(roomJid);
    return it == m_rooms.constEnd() || it->joined ? QString() : it->refusal;
}

// Returns false when there is no client and true once the leave is under way, also for a room not
// in the table, which is then just marked as left.
bool RoomInvitation::leaveRoom(const QString &roomJid)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the service can be told; without a connection the room would stay joined
        // there (and the others would not hear of it).
        if (!m_client)
            return false;
        // Marked before the work is posted: presences and messages that come in until the work
        // runs are then ignored and cannot bring the room back.
        markLeft(roomJid);
        if (!m_rooms.contains(roomJid))
            return true;
    }
    qDebug() << "LeaveRoom" << roomJid;
    dropRoom(roomJid, [this](gloox::MUCRoom *room) {
        room->leave();
        discard(room);
    });
    return true;
}

// Unlike leaveRoom(), this needs the room in the table, as the request goes out through its
// library object. The result comes later in configResult(); true means no more than that the
// request was set in motion.
bool RoomInvitation::destroyRoom(const QString &roomJid, const QString &reason)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_client || !m_rooms.contains(roomJid))
            return false;
        markLeft(roomJid);
    }
    qDebug() << "DestroyRoom" << roomJid;
    dropRoom(roomJid, [this, reason](gloox::MUCRoom *room) {
        {
            // dropRoom() has already taken the room out of the table, so this entry is what keeps
            // track of it: configResult() recognises the answer by it and releaseRooms() deletes
            // the room if the connection ends first. It has to exist before destroy() is called.
            // The value true means that the user asked, so a refusal is reported.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_destroying.insert(room, true);
        }
        room->destroy(utf8(reason));
    });
    return true;
}

// Runs on the receive thread after the work posted before it (the sends of what was queued
// for the room), so a notice to the room goes out before the user is out of it.
void RoomInvitation::dropRoom(const QString &key, std::function<void(gloox::MUCRoom *)> last)
{
    const bool posted = LoginServer::instance()->post([this, key, last](gloox::Client *client) {
        gloox::MUCRoom *room = nullptr;
        bool joined = false;
        QString nick;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_rooms.find(key);
            if (it == m_rooms.end())
                return;
            // The room pointer is taken only when the work runs on the client the rooms belong to.
            // Otherwise room stays null: the entry goes and the waiting messages fail, but no
            // library call is made.
            if (client == m_client) {
                room = it->room;
                joined = it->joined;
            }
            nick = m_ownNode;
            m_rooms.erase(it);
        }
        // Called after the erase, so messages still waiting for this room are not left in the
        // queue for a join that will not come.
        OutgoingQueue::instance()->failWaiting(
            OutgoingQueue::GroupChat, key,
            QCoreApplication::translate("RoomInvitation", "已退出该群，消息未能发出"));
        if (!room)
            return;
        // A join still unanswered or refused: the library knows of no presence to end, the
        // service may still put the user in.
        if (!joined)
            client->send(gloox::Presence(gloox::Presence::Unavailable,
                                         gloox::JID(utf8(key + QLatin1Char('/') + nick))));
        // With the entry erased, the callback takes over the pointer. It has to put the room into
        // m_discarded or m_destroying, or nothing would delete it.
        if (last)
            last(room);
    });
    if (!posted) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rooms.remove(key);
    }
}

// The service would not let the user in: the scene hears why, what waits for the room fails
// at once with that reason, and the join is tried again later, each time after longer.
void RoomInvitation::joinRefused(gloox::MUCRoom *room, gloox::StanzaError error)
{
    // Runs in the room's error callback, with the room still in the table and kept there for the
    // next try.
    const QString key = keyOf(room);
    const QString reason = RoomRefusal::reasonOf(int(error));
    bool tell = false;
    int delay = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_rooms.find(key);
        // The entry may be gone or hold a newer object for the same room; an answer to the old one
        // must not count against the new.
        if (it == m_rooms.end() || it->room != room)
            return;
        ++it->refusals;
        // The scene is told only when the reason differs from the last one, so repeated tries that
        // fail alike stay quiet. A successful join clears the stored reason, so a later refusal is
        // told again.
        tell = it->refusal != reason;
        it->refusal = reason;
        // The delay doubles with each refusal up to the maximum. With 1000 and 5000 ms the tries
        // wait 1000, 2000, 4000 and then 5000: the fourth refusal doubles to 8000 and is cut.
        // Doubling stops once the maximum is reached, so the 64-bit value cannot overflow however
        // many refusals there are.
        qint64 next = m_retryFirstMs;
        for (int i = 1; i < it->refusals && next < m_retryMaxMs; ++i)
            next *= 2;
        delay = int(qMin<qint64>(next, m_retryMaxMs));
    }
    qDebug() << "RoomJoin: refused" << key << int(error) << reason << "tried again in" << delay
             << "ms";
    OutgoingQueue::instance()->failWaiting(
        OutgoingQueue::GroupChat, key,
        QCoreApplication::translate("RoomInvitation", "无法进入该群（%1），消息未能发出")
            .arg(reason));
    if (tell) {
        onGui([this, key, reason]() {
            const SceneSink s = sink();
            if (s.unavailable)
                s.unavailable(key, reason);
        });
    }
    rejoinLater(key, room, delay);
}

void RoomInvitation::rejoinLater(const QString &key, gloox::MUCRoom *room, int delayMs)
{
    // The timer runs in the GUI thread's event loop, and the join goes back to the receive thread
    // through onClient(). If the client has changed by then the work is dropped, as the next login
    // joins the room afresh.
    onGui([this, key, room, delayMs]() {
        QTimer::singleShot(delayMs, this, [this, key, room]() {
            // Until the table check below succeeds, room is merely compared and not dereferenced:
            // it may have been deleted while the timer ran.
            onClient([this, key, room](gloox::Client *) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    const auto it = m_rooms.constFind(key);
                    // Rooms are deleted on this thread only after they leave the table.
                    if (it == m_rooms.constEnd() || it->room != room || it->joined)
                        return;
                }
                qDebug() << "RoomJoin: trying again" << key;
                room->join(gloox::Presence::Available, gloox::EmptyString, 0);
            });
        });
    });
}

// The room's presence says the user is out of it for good (destroyed, removed, banned).
void RoomInvitation::putOut(gloox::MUCRoom *room, const QString &reason, bool destroy)
{
    // Ends the room on our side and tells the scene why. With destroy set, the room on the service
    // is dissolved too, which is used for one that our own join has just made by mistake.
    const QString key = keyOf(room);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_rooms.find(key);
        if (it == m_rooms.end() || it->room != room)
            return;
        // In the room, or out of it already: no presence to end.
        it->joined = true;
        // Remembered like a room the user left, so later logins do not join it until readmit()
        // lifts the mark.
        markLeft(key);
    }
    qDebug() << "RoomInvitation: out of" << key << reason;
    dropRoom(key, [this, destroy](gloox::MUCRoom *r) {
        if (!destroy) {
            discard(r);
            return;
        }
        {
            // The value false means that the user did not ask for this, so configResult() keeps a
            // refusal to itself.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_destroying.insert(r, false);
        }
        r->destroy();
    });
    onGui([this, key, reason]() {
        const SceneSink s = sink();
        if (s.gone)
            s.gone(key, reason);
    });
}

// Queued even when called from the GUI thread: f runs later from the event loop, not inside this
// call. Callers may therefore hold m_mutex, and functions posted by one thread run in the order
// posted.
void RoomInvitation::onGui(std::function<void()> f)
{
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

// The sink is read when the function runs, not when it is posted, so a scene that has replaced its
// sink meanwhile gets the report.
void RoomInvitation::creationFailed(const QString &qname, const QString &reason)
{
    qDebug() << "CreateGroupRoom: failed" << qname << reason;
    onGui([this, reason]() {
        SceneSink sink;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            sink = m_sink;
        }
        if (sink.createFailed)
            sink.createFailed(reason);
    });
}

// The client is checked again when the work runs, because a new login or a release may have come
// in between; work meant for another connection is dropped without notice. Callers must leave
// their state such that the next login can go on: joinRoom(), for one, leaves an entry that
// rejoinRooms() picks up.
void RoomInvitation::onClient(std::function<void(gloox::Client *)> work)
{
    LoginServer::instance()->post([this, work](gloox::Client *client) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (client != m_client)
                return;
        }
        work(client);
    });
}

// Builds the table key from the room's name and the configured conference domain: name 42 on
// domain d gives "42@d". A room JID given to joinRoom() must have this same form, or the room's
// callbacks will not find its entry. It locks m_mutex, so call it before taking the lock.
QString RoomInvitation::keyOf(const gloox::MUCRoom *room) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return qs(room->name()) + QLatin1Char('@') + m_conferenceDomain;
}

// Also true while the join is unanswered or refused; isJoined() is the test for being inside.
bool RoomInvitation::hasRoom(const QString &roomJid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rooms.contains(roomJid);
}

bool RoomInvitation::isJoined(const QString &roomJid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_rooms.constFind(roomJid);
    return it != m_rooms.constEnd() && it->joined;
}

// Runs on the receive thread, without the lock. The caller owns the result and has to store it in
// the table before joining, since the callbacks accept a room only if the entry holds that same
// pointer. The nickname is the user's own node, which removeMembers() relies on to address
// members.
gloox::MUCRoom *RoomInvitation::buildRoom(gloox::Client *client, const QString &key, bool owner)
{
    QString nick;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        nick = m_ownNode;
    }
    Q_UNUSED(owner)
    // Every room gets the configuration handler: the answer to a destroy comes through it.
    auto *room = new gloox::MUCRoom(client, gloox::JID(utf8(key + QLatin1Char('/') + nick)), this,
                                    &m_configHandler);
    room->registerMUCRoomHandler(this);
    return room;
}

// Returns false without a client, for a room already in the table and for one the user has left.
// True means that the join was started; being inside shows later through isJoined().
bool RoomInvitation::joinRoom(const QString &roomJid, const QString &)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_client || m_rooms.contains(roomJid) || m_left.contains(roomJid))
            return false;
        // The entry goes in before the room object exists and reserves the key, so a second call
        // made before the work runs does not start another join.
        m_rooms.insert(roomJid, Entry());
    }
    onClient([this, roomJid](gloox::Client *client) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_rooms.find(roomJid);
            // The room may have been left before this ran, or rejoinRooms() may have built its
            // object already; a second object for the same room must not be made.
            if (it == m_rooms.end() || it->room)
                return;
        }
        gloox::MUCRoom *room = buildRoom(client, roomJid, false);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_rooms[roomJid].room = room;
        }
        room->join(gloox::Presence::Available, gloox::EmptyString, 0);
    });
    return true;
}

// Returns true when the message is queued, not when it is delivered. A room whose join is
// unanswered is accepted: the message waits in the queue until isJoined() says yes. Otherwise the
// result is false with the reason in why, which may be null.
bool RoomInvitation::sendRoomMessage(const QString &roomJid, const QString &body,
                                     const QString &uuid, QString *why)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_rooms.constFind(roomJid);
        QString reason;
        // Asked first, because a room just left can still have its entry until the posted work of
        // dropRoom() runs.
        if (m_left.contains(roomJid))
            reason = QCoreApplication::translate("RoomInvitation", "已退出该群，消息未能发出");
        else if (it == m_rooms.constEnd())
            reason = QCoreApplication::translate("RoomInvitation", "未加入该群，消息未能发出");
        else if (!it->joined && !it->refusal.isEmpty())
            reason =
                QCoreApplication::translate("RoomInvitation", "无法进入该群（%1），消息未能发出")
                    .arg(it->refusal);
        if (!reason.isEmpty()) {
            if (why)
                *why = reason;
            return false;
        }
    }
    OutgoingQueue::instance()->enqueue(OutgoingQueue::GroupChat, roomJid, body, uuid);
    qDebug() << "SendRoomMsg OK" << body;
    return true;
}

// Returns true in every case; success and failure both reach the scene later through its sink.
// Success takes four steps: startCreation() joins a fresh number, creationConfirmed() asks for the
// configuration, configResult() sees it accepted and finishCreation() invites the members.
bool RoomInvitation::createRoom(const QString &qname, const QString &idList, const QString &names,
                                const QString &myname, const QString &uuid)
{
    auto creation = std::make_shared<Creation>();
    creation->qname = qname;
    creation->idList = idList;
    creation->names = names;
    creation->myname = myname;
    creation->uuid = uuid;
    // The room number starts from the current time in seconds, so groups made at different times
    // begin at different numbers. A clash moves on by one.
    creation->number = QDateTime::currentSecsSinceEpoch();
    bool connected = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        connected = m_client != nullptr;
    }
    if (!connected) {
        qDebug() << "CreateGroupRoom: no connection" << qname;
        creationFailed(qname,
                       QCoreApplication::translate("RoomInvitation", "网络连接已断开，无法创建群"));
        return true;
    }
    onClient([this, creation](gloox::Client *client) { startCreation(client, creation); });
    return true;
}

// Joins the room of the creation's number; the join's answer tells whether the room is new.
// A number already taken (by a room of ours or on the service) moves on to the next one.
void RoomInvitation::startCreation(gloox::Client *client, std::shared_ptr<Creation> creation)
{
    QString key;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Numbers skipped here and numbers refused by the service share the attempts counter, so
        // the limit of 50 holds for the whole creation. Starting at 1700000000 with that number
        // and the next one in our table, the loop ends at 1700000002 with attempts at 2.
        for (;;) {
            if (creation->attempts >= kCreationAttempts) {
                qDebug() << "CreateGroupRoom: no free room number for" << creation->qname;
                lock.unlock();
                creationFailed(
                    creation->qname,
                    QCoreApplication::translate("RoomInvitation", "没有可用的群号，无法创建群"));
                return;
            }
            key = QString::number(creation->number) + QLatin1Char('@') + m_conferenceDomain;
            // A room the user left is not made again under a new group's name.
            if (!m_rooms.contains(key) && !m_left.contains(key))
                break;
            ++creation->number;
            ++creation->attempts;
        }
        // Entered before the room is built, so the number is reserved against joinRoom(). The
        // creation pointer marks the entry as a group in the making: it sends the join's answer to
        // creationConfirmed() or creationRefused().
        Entry entry;
        entry.owner = true;
        entry.creation = creation;
        m_rooms.insert(key, entry);
    }
    gloox::MUCRoom *room = buildRoom(client, key, true);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        room->setNick(utf8(m_ownNode));
        m_rooms[key].room = room;
    }
    room->join(gloox::Presence::Available, gloox::EmptyString, 0);
}

// Both the user's own presence and handleMUCRoomCreation() lead here for a new room. The created
// flag lets the first one through, so the configuration is requested once; rooms without a
// creation are ignored.
void RoomInvitation::creationConfirmed(gloox::MUCRoom *room)
{
    const QString key = keyOf(room);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_rooms.find(key);
        if (it == m_rooms.end() || it->room != room || !it->creation || it->creation->created)
            return;
        it->creation->created = true;
    }
    room->requestRoomConfig();
}

// Handles a join that met an existing room or an error while a number was being tried. Returns
// true when it took the case over, so the caller must stop using the room, and false for ordinary
// rooms and for creations already confirmed, which the caller handles itself.
bool RoomInvitation::creationRefused(gloox::MUCRoom *room)
{
    const QString key = keyOf(room);
    std::shared_ptr<Creation> creation;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_rooms.find(key);
        if (it == m_rooms.end() || it->room != room || !it->creation || it->creation->created)
            return false;
        // This copy keeps the creation alive when its entry is erased, to be carried to the next
        // number.
        creation = it->creation;
        m_rooms.erase(it);
    }
    qDebug() << "CreateGroupRoom: room exists already" << key;
    discard(room);
    ++creation->number;
    ++creation->attempts;
    // The next try is posted, not called directly, because this runs inside a callback of the
    // refused room.
    onClient([this, creation](gloox::Client *client) { startCreation(client, creation); });
    return true;
}

// True from the moment the service confirmed the room as new until finishCreation() or
// abandonCreation() ends the creation. An error in that span concerns the configuration, not the
// number.
bool RoomInvitation::creationStarted(gloox::MUCRoom *room) const
{
    const QString key = keyOf(room);
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_rooms.constFind(key);
    return it != m_rooms.constEnd() && it->room == room && it->creation && it->creation->created;
}

// A discarded room still exists until its posted deletion runs and may get callbacks until then;
// the handlers use this to ignore them.
bool RoomInvitation::isDiscarded(gloox::MUCRoom *room) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_discarded.contains(room);
}

// The group's configuration is in force (members-only): invitations now grant membership.
void RoomInvitation::configResult(gloox::MUCRoom *room, bool success, gloox::MUCOperation operation)
{
    if (operation == gloox::DestroyRoom) {
        bool asked = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // An answer for a room not registered here is ignored. Taking the entry out makes sure
            // that one answer is handled, and its value tells whether the user asked for the
            // destruction.
            if (!m_destroying.contains(room))
                return;
            asked = m_destroying.take(room);
        }
        const QString key = keyOf(room);
        if (!success) {
            qDebug() << "DestroyRoom: refused by the service" << key;
            // The user is out of it all the same.
            room->leave();
            if (asked) {
                onGui([this, key]() {
                    const SceneSink s = sink();
                    if (s.destroyFailed)
                        s.destroyFailed(
                            key, QCoreApplication::translate("RoomInvitation",
                                                             "服务器拒绝解散该群，你已退出该群"));
                });
            }
        } else {
            qDebug() << "DestroyRoom: done" << key;
        }
        // Done after success and refusal alike: in both cases the room is out of the table and its
        // object has no further use.
        discard(room);
        return;
    }
    // Other operations reported by the configuration handler do not decide a creation. Only the
    // answer to the submitted configuration leads to finishCreation() or abandonCreation().
    if (operation != gloox::SendRoomConfig)
        return;
    if (!success) {
        qDebug() << "CreateGroupRoom: configuration refused" << keyOf(room);
        abandonCreation(room);
        return;
    }
    finishCreation(room);
}

// A group whose members-only configuration is not in force would let anyone in: it is left
// and the scene hears why.
void RoomInvitation::abandonCreation(gloox::MUCRoom *room)
{
    const QString key = keyOf(room);
    std::shared_ptr<Creation> creation;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_rooms.find(key);
        if (it == m_rooms.end() || it->room != room || !it->creation)
            return;
        creation = it->creation;
        // Erased before leave() and discard(), so callbacks that still come find no entry and the
        // next login does not join this room again.
        m_rooms.erase(it);
    }
    room->leave();
    discard(room);
    creationFailed(creation->qname, QCoreApplication::translate(
                                        "RoomInvitation", "服务器未接受群的设置，创建群失败"));
}

// Invites the members, sets the subject and tells the scene about the new group.
void RoomInvitation::finishCreation(gloox::MUCRoom *room)
{
    const QString key = keyOf(room);
    std::shared_ptr<Creation> creation;
    QString orgId;
    QString xmppDomain;
    QString ownNode;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_rooms.find(key);
        if (it == m_rooms.end() || it->room != room || !it->creation)
            return;
        creation = it->creation;
        // From here on the entry is an ordinary room: releaseRooms() keeps it for the next login
        // instead of dropping it, and a second configuration result finds no creation and stops at
        // the check above.
        it->creation.reset();
        ownNode = m_ownNode;
        orgId = ChatBody::organisationOfNode(m_ownNode);
        xmppDomain = m_xmppDomain;
    }
    room->invite(gloox::JID(utf8(ownNode + QLatin1Char('@') + xmppDomain)),
                 utf8(QStringLiteral("创建了群：%1。").arg(creation->names)));
    room->getRoomInfo();
    room->setSubject(utf8(creation->qname));
    // A member's node is the user's organisation, "pq" and the listed id: organisation 7 and id 12
    // give "7pq12". So the members are looked up in the user's own organisation.
    for (const QString &id : ChatBody::listedIds(creation->idList, false))
        room->invite(
            gloox::JID(utf8(orgId + QStringLiteral("pq") + id + QLatin1Char('@') + xmppDomain)),
            "invite test");

    const QString notice = ChatBody::createdNotice(creation->myname, creation->names);
    qDebug() << "_sig_romm_cteatGroudObj-----send" << notice;
    const QString number = QString::number(creation->number);
    onGui([this, creation, key, notice, number]() {
        SceneSink sink;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            sink = m_sink;
        }
        if (sink.created)
            sink.created(creation->idList, key, creation->qname, number);
        // The notice follows a second after created, so the scene has the group by the time its
        // first notice arrives. The captured sink is used for both calls, even if the scene has
        // set another meanwhile.
        QTimer::singleShot(1000, this, [sink, creation, key, notice]() {
            if (sink.notice)
                sink.notice(key, notice, creation->myname, creation->qname, creation->uuid);
        });
    });
}

void RoomInvitation::addMembers(const QString &idList, const QString &names, const QString &roomJid,
                                const QString &qname, const QString &myname, const QString &uuid)
{
    QString orgId;
    QString xmppDomain;
    QString conference;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // For a room not in the table nothing is sent and the scene gets no notice; the log is the
        // only trace.
        if (!m_rooms.contains(roomJid)) {
            qDebug() << "AddRoomUser----jid" << roomJid;
            return;
        }
        orgId = ChatBody::organisationOfNode(m_ownNode);
        xmppDomain = m_xmppDomain;
        conference = m_conferenceDomain;
    }
    const QString name = qs(gloox::JID(utf8(roomJid)).username());
    qDebug() << "AddRoomUser OK" << name + QLatin1Char('@') + conference << " : " << roomJid
             << "   user:" << idList << "username" << names << "qname" << qname << "myname"
             << myname;
    const QStringList ids = ChatBody::listedIds(idList, true);
    onClient([this, roomJid, ids, orgId, xmppDomain](gloox::Client *) {
        gloox::MUCRoom *room = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Looked up again on the receive thread, where rooms are built and deleted, so the
            // pointer stays valid while it is used. A missing key gives a default entry whose room
            // is null, and the work ends there.
            room = m_rooms.value(roomJid).room;
        }
        if (!room)
            return;
        for (const QString &id : ids)
            room->invite(
                gloox::JID(utf8(orgId + QStringLiteral("pq") + id + QLatin1Char('@') + xmppDomain)),
                "invite test");
    });
    const QString notice = ChatBody::addedNotice(myname, names);
    SceneSink sink;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sink = m_sink;
    }
    // Comes a second after the call and does not wait for the service to answer the invitations.
    QTimer::singleShot(1000, this, [sink, notice, roomJid, myname, qname, uuid]() {
        if (sink.notice)
            sink.notice(roomJid, notice, myname, qname, uuid);
    });
}

// The reverse order of addMembers(): the notice is given first, directly on the caller's thread,
// and the members are put out a second later. While the notice is handed over they are thus still
// in the room.
void RoomInvitation::removeMembers(const QString &idList, const QString &names,
                                   const QString &roomJid, const QString &qname,
                                   const QString &myname, const QString &uuid)
{
    if (!hasRoom(roomJid)) {
        qDebug() << "AddRoomUser----jid" << roomJid;
        return;
    }
    SceneSink sink;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sink = m_sink;
    }
    if (sink.notice)
        sink.notice(roomJid, ChatBody::removedNotice(myname, names), myname, qname, uuid);
    QTimer::singleShot(1000, this, [this, idList, names, roomJid, qname, myname]() {
        QString orgId;
        QString xmppDomain;
        QString conference;
        {
            // Read when the timer fires, so the values are those of the account signed in at that
            // moment.
            std::lock_guard<std::mutex> lock(m_mutex);
            orgId = ChatBody::organisationOfNode(m_ownNode);
            xmppDomain = m_xmppDomain;
            conference = m_conferenceDomain;
        }
        const QString name = qs(gloox::JID(utf8(roomJid)).username());
        qDebug() << "DelRoomUser OK" << name + QLatin1Char('@') + conference << " : " << roomJid
                 << "   user:" << idList << "username" << names << "qname" << qname << "myname"
                 << myname;
        const QStringList ids = ChatBody::listedIds(idList, true);
        onClient([this, roomJid, ids, orgId, xmppDomain](gloox::Client *client) {
            gloox::MUCRoom *room = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                room = m_rooms.value(roomJid).room;
            }
            if (!room)
                return;
            for (const QString &id : ids) {
                const QString nick = orgId + QStringLiteral("pq") + id;
                // The role is taken by nickname, which works because members enter under their
                // node as nickname, as buildRoom() does for this user. The membership below is
                // taken by JID instead, as it belongs to the account and not to its presence in
                // the room.
                room->setRole(utf8(nick), gloox::RoleNone, "kick ok");
                qDebug() << "kick ok:" << nick;
                // A kick leaves the membership; take it away too so the member stays out.
                auto *iq = new gloox::Tag("iq");
                iq->addAttribute("type", "set");
                iq->addAttribute("to", utf8(roomJid));
                iq->addAttribute("id", client->getID());
                // Tags made with a parent belong to it, so query, item and reason go with iq. The
                // send below takes ownership of iq; it must not be deleted or used afterwards.
                auto *query = new gloox::Tag(iq, "query");
                query->setXmlns(gloox::XMLNS_MUC_ADMIN);
                auto *item = new gloox::Tag(query, "item");
                item->addAttribute("affiliation", "none");
                item->addAttribute("jid", utf8(nick + QLatin1Char('@') + xmppDomain));
                new gloox::Tag(item, "reason", "kick ok");
                client->send(iq);
                // A tag sent directly is missing from the library's stanza count while the server
                // counts it. One call per iq keeps the queue's reading of later acknowledgements
                // in step; without it, a message could be taken for unacknowledged.
                OutgoingQueue::instance()->uncountedSent(client);
            }
        });
    });
}

// Runs when a client has come online. It takes over the account's data, then builds and joins an
// object for each room kept in the table, including rooms whose join was requested but had not run
// before the last connection ended.
void RoomInvitation::rejoinRooms(gloox::Client *client)
{
    // Times of messages seen are kept on the server's clock, which the rooms' history uses.
    m_serverClock.query(client);
    const QString xmppDomain = ImSettings::xmppDomain();
    const QString conference = ImSettings::conferenceDomain();
    // The keys are copied so that the rooms can be built after the lock is released: buildRoom()
    // locks m_mutex itself.
    QVector<QPair<QString, bool>> known;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taken already when this registry was made: its rooms are on it.
        if (m_client == client)
            return;
        m_client = client;
        m_ownNode = qs(client->jid().username());
        m_xmppDomain = xmppDomain;
        m_conferenceDomain = conference;
        loadLeft(m_ownNode);
        for (auto it = m_rooms.begin(); it != m_rooms.end();) {
            // Rooms of another account, left since, are not joined again.
            if (m_left.contains(it.key())) {
                it = m_rooms.erase(it);
                continue;
            }
            known.append(qMakePair(it.key(), it->owner));
            ++it;
        }
    }
    for (const auto &k : known) {
        gloox::MUCRoom *room = buildRoom(client, k.first, k.second);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            Entry &entry = m_rooms[k.first];
            entry.room = room;
            // With a last message at 08:40:00 the catch-up starts at 08:39:58, and admit() uses
            // this same limit for what the service sends. An invalid time closes the catch-up, so
            // the history is skipped altogether.
            entry.catchUpSince = entry.lastSeen.isValid()
                                     ? entry.lastSeen.addSecs(-kHistoryMarginSecs)
                                     : QDateTime();
            // Only what was said since the last message seen; a room never seen gets the
            // service's history, which is skipped like on a first join.
            if (entry.lastSeen.isValid())
                room->setRequestHistory(
                    utf8(entry.lastSeen.addSecs(-kHistoryMarginSecs)
                             .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))));
        }
        // The history request travels with the join, so it has to be set before this call.
        room->join(gloox::Presence::Available, gloox::EmptyString, 0);
    }
}

// The library's rooms refer to their client, so they have to be deleted before it goes. The
// entries stay, with lastSeen and the recent fingerprints, which the next login needs to fetch
// what was missed without repeating messages.
void RoomInvitation::releaseRooms(gloox::Client *client)
{
    QVector<gloox::MUCRoom *> rooms;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Rooms are built only on the client that came online last.
        if (m_client && m_client != client)
            return;
        // From now on onClient() drops work still queued for this client, and joinRoom(),
        // leaveRoom() and destroyRoom() return false until the next login.
        m_client = nullptr;
        for (auto it = m_rooms.begin(); it != m_rooms.end();) {
            if (it->room)
                rooms.append(it->room);
            it->room = nullptr;
            it->joined = false;
            it->catchUpSince = QDateTime();
            // A group still being made never reached the scene; it is dropped.
            if (it->creation)
                it = m_rooms.erase(it);
            else
                ++it;
        }
        // Emptying these lists together with collecting the rooms leaves one owner for each
        // object: a deletion still posted by discard() finds its room gone from the list and does
        // nothing.
        rooms += m_discarded;
        m_discarded.clear();
        rooms += m_destroying.keys().toVector();
        m_destroying.clear();
    }
    // Deleted outside the lock, because the destructors run library code.
    qDeleteAll(rooms);
}

// Puts off the deletion, since most callers are inside a callback of this very room and the
// library still uses it after they return. The room must be out of m_rooms and m_destroying
// already, or it could be deleted twice.
void RoomInvitation::discard(gloox::MUCRoom *room)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_discarded.append(room);
    }
    onClient([this, room](gloox::Client *) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Whoever takes the room off the list deletes it: this work, or releaseRooms() if the
            // connection ended first.
            if (!m_discarded.removeOne(room))
                return;
        }
        delete room;
    });
}

// Decides whether a message is shown, and records it if so. A live message passes without a
// duplicate check, so the same text said twice is shown twice; a delayed one passes only during
// the catch-up after a rejoin. As it records, it must be called once per message.
bool RoomInvitation::admit(const QString &key, const gloox::Message &msg)
{
    const QString fingerprint = qs(msg.from().full()) + QLatin1Char('\n') + qs(msg.body());
    const gloox::DelayedDelivery *delay = msg.when();
    const QDateTime now = m_serverClock.now();
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_rooms.find(key);
    if (delay) {
        // History: skipped, except what a rejoin asked for and has not been seen yet.
        if (it == m_rooms.end() || !it->catchUpSince.isValid())
            return false;
        const QDateTime at = stampTime(delay->stamp());
        if (!at.isValid() || at < it->catchUpSince)
            return false;
        // Text recorded live at 08:40:03 and stamped 08:40:01 in the history differs by 2 seconds
        // and is a repeat. The same text stamped 08:40:20 is 17 seconds away and counts as a new
        // message.
        for (const Seen &seen : qAsConst(it->recent)) {
            if (seen.fingerprint == fingerprint &&
                qAbs(seen.at.secsTo(at)) <= kSameMessageWindowSecs)
                return false;
        }
        it->recent.append({at, fingerprint});
    } else {
        // A live message of a room missing from the table is let through unrecorded;
        // handleMUCMessage() then starts a join for it.
        if (it == m_rooms.end())
            return true;
        // Live traffic means that the history is over, so delayed messages that come later are
        // skipped.
        it->catchUpSince = QDateTime();
        it->recent.append({now, fingerprint});
    }
    // The oldest entries go first: at 65 entries one is removed from the front.
    if (it->recent.size() > kRecentKept)
        it->recent.remove(0, it->recent.size() - kRecentKept);
    // Only moves forward, so a correction of the clock estimate cannot pull the start of the next
    // catch-up back.
    if (it->lastSeen < now)
        it->lastSeen = now;
    return true;
}

// The user's own presence drives the life of a room here: it reports being put out, a number that
// is free or taken, and a completed join. Presences of others matter just for the last step, which
// starts a join for a room missing from the table.
void RoomInvitation::handleMUCParticipantPresence(gloox::MUCRoom *room,
                                                  const gloox::MUCRoomParticipant participant,
                                                  const gloox::Presence &presence)
{
    if (isDiscarded(room))
        return;
    qDebug() << "房间名称:" << qs(room->name());
    const QString key = keyOf(room);
    // Nothing from a room the user has left brings it back.
    if (hasLeft(key))
        return;
    const bool self = participant.flags & gloox::UserSelf;
    // The flags separate being removed from an ordinary end of presence, which must not mark the
    // room as left.
    if (self && presence.subtype() == gloox::Presence::Unavailable &&
        (participant.flags & kPutOutFlags)) {
        putOut(room,
               participant.flags & gloox::UserRoomDestroyed
                   ? QCoreApplication::translate("RoomInvitation", "该群已被解散")
                   : QCoreApplication::translate("RoomInvitation", "你已被移出该群"),
               false);
        return;
    }
    if (self && presence.subtype() != gloox::Presence::Unavailable) {
        if (participant.flags & gloox::UserNewRoom) {
            bool made = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                const auto it = m_rooms.constFind(key);
                // A new room is expected when the entry carries a creation; without one it came
                // from joining a group that no longer existed.
                made = it != m_rooms.constEnd() && it->room == room && !it->creation;
            }
            // Joining a group that was known made a new, empty room: the group is gone from
            // the service (dismissed meanwhile). The room made by mistake goes too.
            if (made) {
                putOut(room, QCoreApplication::translate("RoomInvitation", "该群已不存在"), true);
                return;
            }
            creationConfirmed(room);
        } else if (creationRefused(room)) {
            return;
        }
        bool entered = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_rooms.find(key);
            if (it != m_rooms.end() && it->room == room) {
                // This opens the way for queued messages, as the queue asks isJoined() before
                // sending to the room.
                it->joined = true;
                it->refusals = 0;
                // Set only if the scene was told of a refusal before; an ordinary join is not
                // announced.
                entered = !it->refusal.isEmpty();
                it->refusal.clear();
                // Entering counts as a time seen, so after a reconnect even a room where nothing
                // was said has a start for its catch-up.
                const QDateTime now = m_serverClock.now();
                if (it->lastSeen < now)
                    it->lastSeen = now;
            }
        }
        if (entered) {
            qDebug() << "RoomJoin: entered after all" << key;
            onGui([this, key]() {
                const SceneSink s = sink();
                if (s.entered)
                    s.entered(key);
            });
        }
    }
    if (!hasRoom(key))
        joinRoom(key, QString());
}

void RoomInvitation::handleMUCMessage(gloox::MUCRoom *room, const gloox::Message &msg, bool)
{
    // A returned message is not something said in the room.
    if (isDiscarded(room) || msg.subtype() == gloox::Message::Error)
        return;
    // Chat states and other bodiless stanzas of a room are not messages.
    if (msg.body().empty())
        return;
    const QString key = keyOf(room);
    // The order matters: admit() records the message, so a room the user has left has to be turned
    // away before it.
    if (hasLeft(key) || !admit(key, msg))
        return;
    qDebug() << "收到群消息,播放声音2";
    room->getRoomInfo();
    const QString body = qs(msg.body());
    qDebug() << "群收到消息内容 " << body;
    const QString routing =
        ChatBody::routingText(qs(msg.from().full()), qs(msg.to().full()), qs(msg.id()));
    if (!hasRoom(key))
        joinRoom(key, QString());
    // One hand-over to the GUI thread per message: the sound, then the signal.
    SoundPlayer *sound = m_sound;
    onGui([this, sound, body, routing]() {
        SceneSink sink;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            sink = m_sink;
        }
        sound->playNow(QStringLiteral("/mysound/msg2.wav"));
        if (sink.message)
            sink.message(body, routing);
    });
}

// May come for a room whose own presence has already confirmed it; creationConfirmed() copes with
// both. Returning true lets the library accept the new room.
bool RoomInvitation::handleMUCRoomCreation(gloox::MUCRoom *room)
{
    // The room diagnostics go to the log: standard output is nobody's in a desktop session.
    qDebug().noquote()
        << QStringLiteral("room %1 didn't exist, beeing created.").arg(qs(room->name()));
    if (isDiscarded(room) || hasLeft(keyOf(room)))
        return true;
    creationConfirmed(room);
    const QString key = keyOf(room);
    if (!hasRoom(key))
        joinRoom(key, QString());
    return true;
}

// Ends the catch-up opened by rejoinRooms(): with catchUpSince cleared, admit() turns away delayed
// messages that come later.
void RoomInvitation::handleMUCSubject(gloox::MUCRoom *room, const std::string &nick,
                                      const std::string &)
{
    qDebug() << (nick.empty() ? "nick empty" : "nick not empty");
    // The subject follows the history of a join: what comes next is live.
    const QString key = keyOf(room);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_rooms.find(key);
    if (it != m_rooms.end() && it->room == room)
        it->catchUpSince = QDateTime();
}

void RoomInvitation::handleMUCInviteDecline(gloox::MUCRoom *, const gloox::JID &invitee,
                                            const std::string &reason)
{
    qDebug().noquote() << QStringLiteral("Invitee %1 declined invitation. reason given: %2")
                              .arg(qs(invitee.full()), qs(reason));
}

// The same error means different things by the state of the room, so the order of the checks
// counts: while a number is tried it moves on to the next one, after confirmation it gives the
// group up, and before an ordinary join is complete it is the refusal of that join. Once the user
// is inside, an error is just logged.
void RoomInvitation::handleMUCError(gloox::MUCRoom *room, gloox::StanzaError error)
{
    qDebug().noquote() << QStringLiteral("!!!!!!!!got an error: %1").arg(int(error));
    if (isDiscarded(room) || creationRefused(room))
        return;
    // A new group whose configuration cannot be had is given up.
    if (creationStarted(room)) {
        abandonCreation(room);
        return;
    }
    const QString key = keyOf(room);
    if (hasLeft(key))
        return;
    // An error before the user is in the room answers the join.
    bool joining = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_rooms.constFind(key);
        joining = it != m_rooms.constEnd() && it->room == room && !it->joined && !it->creation;
    }
    if (!joining)
        return;
    // The group was dismissed: there is nothing to try again.
    if (error == gloox::StanzaErrorGone)
        putOut(room, QCoreApplication::translate("RoomInvitation", "该群已被解散"), false);
    else
        joinRefused(room, error);
}

void RoomInvitation::handleMUCInfo(gloox::MUCRoom *, int features, const std::string &name,
                                   const gloox::DataForm *infoForm)
{
    std::string xml;
    // The form may be missing. tag() builds a new tag that belongs to the caller, hence the
    // delete, which is harmless for null.
    if (infoForm) {
        gloox::Tag *tag = infoForm->tag();
        if (tag)
            xml = tag->xml();
        delete tag;
    }
    qDebug().noquote() << QStringLiteral("features: %1, name: %2, form xml: %3")
                              .arg(QString::number(features), qs(name), qs(xml));
}

void RoomInvitation::handleMUCItems(gloox::MUCRoom *, const gloox::Disco::ItemList &items)
{
    for (const gloox::Disco::Item *item : items)
        qDebug().noquote() << QStringLiteral("%1 -- %2 is an item here")
                                  .arg(qs(item->jid().full()), qs(item->name()));
}

// Required by the handler interface; invitations that arrive this way have no effect here.
void RoomInvitation::handleMUCInvitation(const gloox::JID &, const gloox::JID &,
                                         const std::string &, const std::string &,
                                         const std::string &, bool, const std::string &)
{
}
