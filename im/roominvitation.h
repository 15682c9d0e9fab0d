#pragma once

#include "im/mucroomconfighandlertest.h"
#include "im/serverclock.h"

#include <gloox/mucinvitationhandler.h>
#include <gloox/mucroomhandler.h>

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>
#include <mutex>

#include <functional>
#include <memory>

namespace gloox {
class Client;
class MUCRoom;
} // namespace gloox

class SoundPlayer;

// The room registry: the table of known rooms (room JID text -> room), the room operations
// and the handler of every room event. Rooms belong to the client they were built on: they
// are deleted before that client, and built and joined again on each new client. Every
// gloox call runs on the receive thread of the current client.
class RoomInvitation : public gloox::MUCRoomHandler,
                       public gloox::MUCInvitationHandler,
                       public QObject
{
public:
    // How the registry tells the scene, set once by the scene's interface. Each runs on the
    // GUI thread.
    struct SceneSink
    {
        // A group made by createRoom is in place: ids, room JID, name, creation number.
        std::function<void(QString, QString, QString, QString)> created;
        // A group message: the two texts in the order the scene gets them.
        std::function<void(QString, QString)> message;
        // Sends a group notice: room JID, notice, myname, group name, uuid.
        std::function<void(QString, QString, QString, QString, QString)> notice;
        // createRoom could not make the group, with a reason to show.
        std::function<void(QString)> createFailed;
        // The service refused to let the user into a room (room JID, reason to show); the
        // join is tried again later. Told once per refusal reason.
        std::function<void(QString, QString)> unavailable;
        // A room that had been refused was entered after all.
        std::function<void(QString)> entered;
        // The user is out of a room for good: it was destroyed or the user was removed from
        // it (room JID, reason to show). The room is left like one the user left.
        std::function<void(QString, QString)> gone;
        // destroyRoom was refused by the service (room JID, reason); the room is left.
        std::function<void(QString, QString)> destroyFailed;
    };

    static RoomInvitation *instance();
    void setSceneSink(SceneSink sink);
    ServerClock &serverClock() { return m_serverClock; }

    // Joins roomJid unless it is known already or there is no client; true when a room was
    // registered and its join started now.
    bool joinRoom(const QString &roomJid, const QString &unused);
    // Queues body for roomJid; false (nothing queued) when the room is not known, has been
    // left, or refuses the user entry; then *why, if given, says so in plain words.
    bool sendRoomMessage(const QString &roomJid, const QString &body, const QString &uuid,
                         QString *why = nullptr);
    bool createRoom(const QString &qname, const QString &idList, const QString &names,
                    const QString &myname, const QString &uuid);
    void addMembers(const QString &idList, const QString &names, const QString &roomJid,
                    const QString &qname, const QString &myname, const QString &uuid);
    void removeMembers(const QString &idList, const QString &names, const QString &roomJid,
                       const QString &qname, const QString &myname, const QString &uuid);

    // Leaves roomJid for good: the service is told (unavailable presence, after what was
    // queued for the room has gone out), and the room is neither joined again, at this
    // sign-in or later ones, nor heard from. False when the room is not known.
    bool leaveRoom(const QString &roomJid);
    // Destroys roomJid (the owner's dismissal, XEP-0045 destroy): every occupant is removed
    // and the room is gone from the service. Left for good like leaveRoom.
    bool destroyRoom(const QString &roomJid, const QString &reason);
    // Whether the user has left roomJid (or was put out of it).
    bool hasLeft(const QString &roomJid) const;
    // An invitation to roomJid came: a room left earlier may be joined again, and a room
    // that refused the user is tried again at once.
    void readmit(const QString &roomJid);
    // Why the service refuses the user entry to roomJid; empty when it does not (or the
    // join has not been answered yet).
    QString refusalOf(const QString &roomJid) const;
    // Delay before a refused join is tried again: first, doubled at each refusal up to max.
    void setJoinRetryDelay(int firstMs, int maxMs);

    // Called on the receive thread of client: once it is online, and after its loop ended.
    void rejoinRooms(gloox::Client *client);
    void releaseRooms(gloox::Client *client);

    bool hasRoom(const QString &roomJid) const;
    // Whether the service has confirmed the client's presence in roomJid since its last login.
    bool isJoined(const QString &roomJid) const;
    SoundPlayer *sound() const { return m_sound; }

    void handleMUCParticipantPresence(gloox::MUCRoom *room,
                                      const gloox::MUCRoomParticipant participant,
                                      const gloox::Presence &presence) override;
    void handleMUCMessage(gloox::MUCRoom *room, const gloox::Message &msg, bool priv) override;
    bool handleMUCRoomCreation(gloox::MUCRoom *room) override;
    void handleMUCSubject(gloox::MUCRoom *room, const std::string &nick,
                          const std::string &subject) override;
    void handleMUCInviteDecline(gloox::MUCRoom *room, const gloox::JID &invitee,
                                const std::string &reason) override;
    void handleMUCError(gloox::MUCRoom *room, gloox::StanzaError error) override;
    void handleMUCInfo(gloox::MUCRoom *room, int features, const std::string &name,
                       const gloox::DataForm *infoForm) override;
    void handleMUCItems(gloox::MUCRoom *room, const gloox::Disco::ItemList &items) override;
    void handleMUCInvitation(const gloox::JID &room, const gloox::JID &from,
                             const std::string &reason, const std::string &body,
                             const std::string &password, bool cont,
                             const std::string &thread) override;

private:
    // A group being made by createRoom, until its configuration is in force.
    struct Creation
    {
        QString qname, idList, names, myname, uuid;
        qint64 number = 0;
        int attempts = 0;
        bool created = false;
    };
    struct Seen
    {
        QDateTime at;
        QString fingerprint;
    };
    struct Entry
    {
        gloox::MUCRoom *room = nullptr;
        bool owner = false;
        std::shared_ptr<Creation> creation;
        QDateTime lastSeen; // last live message or confirmed join, UTC
        bool joined = false;
        QDateTime catchUpSince; // set while the history of a rejoin is coming in
        QVector<Seen> recent;
        int refusals = 0; // joins refused in a row
        QString refusal;  // why the last join was refused; empty once in
    };

    RoomInvitation();

    // Runs work on the receive thread of the current client, if it is still the client.
    void onClient(std::function<void(gloox::Client *)> work);
    // Runs f on the GUI thread.
    void onGui(std::function<void()> f);
    void creationFailed(const QString &qname, const QString &reason);
    // Takes client, signed in already, as the client rooms are made on.
    void adopt(gloox::Client *client);
    // Drops a new group whose configuration failed.
    void abandonCreation(gloox::MUCRoom *room);
    gloox::MUCRoom *buildRoom(gloox::Client *client, const QString &key, bool owner);
    void startCreation(gloox::Client *client, std::shared_ptr<Creation> creation);
    void creationConfirmed(gloox::MUCRoom *room);
    // Drops a group's room that turned out to exist already and tries the next number.
    bool creationRefused(gloox::MUCRoom *room);
    bool isDiscarded(gloox::MUCRoom *room) const;
    void configResult(gloox::MUCRoom *room, bool success, gloox::MUCOperation operation);
    void finishCreation(gloox::MUCRoom *room);
    // Whether room is a new group waiting for its configuration.
    bool creationStarted(gloox::MUCRoom *room) const;
    void discard(gloox::MUCRoom *room);
    QString keyOf(const gloox::MUCRoom *room) const;
    // Whether a received group message goes to the scene (and remembers it when it does).
    bool admit(const QString &key, const gloox::Message &msg);
    SceneSink sink() const;
    // The rooms left by the user with own node, kept in the settings; under the lock.
    void loadLeft(const QString &ownNode);
    void saveLeft();
    // Marks key left; under the lock. False when it was already.
    bool markLeft(const QString &key);
    // Takes key out of the table on the receive thread, after what is queued for it.
    void dropRoom(const QString &key, std::function<void(gloox::MUCRoom *)> last);
    void joinRefused(gloox::MUCRoom *room, gloox::StanzaError error);
    void rejoinLater(const QString &key, gloox::MUCRoom *room, int delayMs);
    // The user is out of room for good; destroy: the room goes from the service too.
    void putOut(gloox::MUCRoom *room, const QString &reason, bool destroy);

    mutable std::mutex m_mutex;
    gloox::Client *m_client = nullptr;
    QString m_ownNode;
    QString m_xmppDomain;
    QString m_conferenceDomain;
    QMap<QString, Entry> m_rooms;
    QSet<QString> m_left;
    QString m_leftNode; // whose rooms m_left holds
    // Rooms whose destruction is waiting for the service's answer; true when the user asked
    // for it (a room made by mistake by a join is destroyed quietly).
    QHash<gloox::MUCRoom *, bool> m_destroying;
    int m_retryFirstMs = 5000;
    int m_retryMaxMs = 300000;
    // Rooms dropped while their own callbacks may still be on the stack; deleted later.
    QVector<gloox::MUCRoom *> m_discarded;
    SoundPlayer *m_sound = nullptr;
    MUCRoomConfigHandlerTest m_configHandler;
    ServerClock m_serverClock;
    SceneSink m_sink; // set once, before the first client
};
