#pragma once

#include "ui/chatrow.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <vector>

class QThread;
class MessageStoreWriter;

// Every message the client has shown, kept per user in SQLite with a full-text index, so a
// chat opens at once and everything can be searched, offline too. The OA server's history
// stays the truth: its rows are merged in by uuid (its time wins), and the file can be
// removed without losing anything the server has. The file is the user's alone (0600 in a
// 0700 folder, write-ahead log on). Writes are queued on the GUI thread and written in one
// transaction per batch on the store's own thread, which also answers the reads, in order.
class MessageStore : public QObject
{
    Q_OBJECT
public:
    // A message as kept: its conversation and the row as the chat showed it.
    struct Entry
    {
        QString chat; // a peer's node or a room's JID
        bool isGroup = false;
        QString title; // the conversation's name when the message was kept
        ChatRow row;
        bool fromServer = false; // the OA server's history: its time is the message's time
    };

    // What to look for; an empty text with a filter lists what the filter takes.
    struct Query
    {
        QString text;
        QString chat;   // one conversation only ("" for all)
        QString sender; // messages of one person (their node), in any conversation
        bool groupsOnly = false;
        bool filesOnly = false; // files and pictures
        qint64 from = 0;        // seconds since 1970, inclusive; 0: no bound
        qint64 to = 0;          // exclusive; 0: no bound
        int limit = 200;
    };

    struct Hit
    {
        QString chat;
        bool isGroup = false;
        QString title;
        QString uuid;
        QString senderId;
        QString senderName;
        QString text;   // the text searched: the message's text, or the file's name
        QString marked; // its part around the first match, matches in <b>, escaped
        ChatRow::Kind kind = ChatRow::Text;
        QString payload;
        qint64 sendTime = 0;
    };

    explicit MessageStore(QObject *parent = nullptr);
    // Writes what is queued, then closes the file.
    ~MessageStore() override;

    // The file of the user node under folder (in a folder of its own); empty for a node that
    // is not a plain name.
    static QString pathFor(const QString &folder, const QString &node);

    // Closes what was open (after writing what is queued) and opens path; none for "".
    void open(const QString &path);
    bool isOpen() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }

    // Keeps a shown message (queued; written in the next batch).
    void put(Entry entry);
    // Keeps where our message stands now.
    void setState(const QString &uuid, ChatRow::State state, const QString &reason);
    // Forgets a conversation (a group left): nothing of it stays searchable.
    void removeChat(const QString &chat);
    // Forgets everything of the open file and shrinks it.
    void clear();
    // Closes the file and deletes it with its log files.
    void removeFile();

    // Asks for rows of chat, oldest first, answered by chatLoaded with the same request id:
    // the newest limit rows, or (before > 0) the newest limit rows sent at or before that
    // second, or (around non-empty) the rows from a little before that message to the newest.
    int loadChat(const QString &chat, int limit, qint64 before = 0,
                 const QString &around = QString());
    // The newest limit rows of chat at once, oldest first, read on the calling (GUI) thread
    // from what is in the file; what is still queued comes with the next loadChat.
    QVector<ChatRow> newest(const QString &chat, int limit, bool *reachedOldest);
    // Looks for query, newest first, answered by searched with the same request id.
    int search(const Query &query);
    // Asks for the conversations kept (newest first) and the people who wrote in them,
    // answered by chatsListed: maps of "key", "title", "isGroup"; and of "node", "name".
    void listChats();
    // Waits until everything asked so far has been done.
    void flush();
    // Whether the user wants the file removed as they sign out (setting.ini, def,
    // clearStoreOnSignOut = 1).
    static bool clearOnSignOutWanted();
    // Stops every store; called as the application object is destroyed.
    static void stopAll();

signals:
    void chatLoaded(int request, const QString &chat, const QVector<ChatRow> &oldestFirst,
                    bool reachedOldest);
    void searched(int request, const QVector<MessageStore::Hit> &hits);
    void chatsListed(const QVariantList &chats, const QVariantList &people);
    // A batch is in the file (committed): the uuids it held.
    void written(const QStringList &uuids);

public:
    // One queued change of the file.
    struct Change
    {
        enum Op { Put, State, RemoveChat, Clear };
        Op op = Put;
        Entry entry;
        QString uuid;
        ChatRow::State state = ChatRow::Sent;
        QString reason;
    };

private:
    void queue(Change &&change);
    void closeReader();
    void writePending();
    void stop();

    QThread *m_thread = nullptr;
    MessageStoreWriter *m_writer = nullptr;
    std::vector<Change> m_pending;
    bool m_writeScheduled = false;
    QString m_path;
    int m_lastRequest = 0;
    QString m_reader; // the GUI thread's reading connection
    QString m_readerPath;
};

Q_DECLARE_METATYPE(MessageStore::Entry)
Q_DECLARE_METATYPE(MessageStore::Query)
Q_DECLARE_METATYPE(MessageStore::Hit)
