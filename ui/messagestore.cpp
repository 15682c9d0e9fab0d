/*
 * Keeps messages in an SQLite file with a full-text index and gives them back by chat or by
 * search. MessageStore stays on its owner's thread and gathers changes in m_pending;
 * MessageStoreWriter lives on m_thread, owns the writing connection and runs the calls posted to
 * it in order. Reads post the pending changes first, so they see what was queued before them, and
 * their answers return as signals on the store's thread. newest() is the exception: it reads at
 * once through a read-only connection of its own. A file has to be named with open() before
 * changes are taken, and stop() ends the thread for good.
 */
#include "ui/messagestore.h"

#include "shell/fileio.h"
#include "ui/bodycontent.h"
#include "ui/searchrules.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <memory>
#include <mutex>
#include <set>

namespace {

// The rows around a found message that come before it, and the most a chat opened at a
// message holds from there to the newest.
constexpr int kOlderAround = 20;
constexpr int kMostAround = 20000;

// select() reads these by position, 0 for uuid to 10 for send_time; a changed order has to be
// changed there as well.
const char *const kColumns = "uuid, type, data, body, sender_id, sender_name, claimed_name, "
                             "outgoing, state, reason, send_time";

// These names are what existing files hold in the type column. kindOfType, isAttachmentType and
// the type lists in the queries depend on the same spelling, so a new kind needs a look at all of
// them.
QString typeOf(ChatRow::Kind kind)
{
    switch (kind) {
    case ChatRow::Text:
        return QStringLiteral("text");
    case ChatRow::Nudge:
        return QStringLiteral("shaking");
    case ChatRow::Notice:
        return QStringLiteral("groupgeneral");
    case ChatRow::File:
        return QStringLiteral("file");
    case ChatRow::Image:
        return QStringLiteral("img");
    case ChatRow::Voice:
        return QStringLiteral("voice");
    case ChatRow::Unreadable:
        break;
    }
    return QStringLiteral("unreadable");
}

bool isAttachment(ChatRow::Kind kind)
{
    return kind == ChatRow::File || kind == ChatRow::Image || kind == ChatRow::Voice;
}

// A null text would be bound as NULL.
QString text(const QString &value)
{
    // The text columns are NOT NULL, so a NULL would make SQLite refuse the row.
    return value.isNull() ? QStringLiteral("") : value;
}

// Run at each opening; IF NOT EXISTS leaves an existing file as it is, so a column added here does
// not reach a table already made. The UNIQUE uuid is what the upsert in put() conflicts on.
// Removing an index entry needs exactly the texts it was made from, hence the old values in the
// triggers. The update trigger names the three indexed columns, so a change of state alone does
// not touch the index.
const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS messages (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, "
    "chat TEXT NOT NULL, is_group INTEGER NOT NULL, title TEXT NOT NULL, type TEXT NOT NULL, "
    "data TEXT NOT NULL, body TEXT NOT NULL, file_name TEXT NOT NULL, sender_id TEXT NOT NULL, "
    "sender_name TEXT NOT NULL, claimed_name TEXT NOT NULL, outgoing INTEGER NOT NULL, "
    "state TEXT NOT NULL, reason TEXT NOT NULL, send_time INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS messages_chat_time ON messages (chat, send_time)",
    "CREATE INDEX IF NOT EXISTS messages_time ON messages (send_time)",
    // The index reads its texts from the table (external content) and is kept in step by
    // the triggers below.
    "CREATE VIRTUAL TABLE IF NOT EXISTS message_index USING fts5(body, file_name, sender_name, "
    "content='messages', content_rowid='id', tokenize='trigram')",
    "CREATE TRIGGER IF NOT EXISTS messages_ai AFTER INSERT ON messages BEGIN "
    "INSERT INTO message_index (rowid, body, file_name, sender_name) "
    "VALUES (new.id, new.body, new.file_name, new.sender_name); END",
    "CREATE TRIGGER IF NOT EXISTS messages_ad AFTER DELETE ON messages BEGIN "
    "INSERT INTO message_index (message_index, rowid, body, file_name, sender_name) "
    "VALUES ('delete', old.id, old.body, old.file_name, old.sender_name); END",
    "CREATE TRIGGER IF NOT EXISTS messages_au AFTER UPDATE OF body, file_name, sender_name ON "
    "messages BEGIN "
    "INSERT INTO message_index (message_index, rowid, body, file_name, sender_name) "
    "VALUES ('delete', old.id, old.body, old.file_name, old.sender_name); "
    "INSERT INTO message_index (rowid, body, file_name, sender_name) "
    "VALUES (new.id, new.body, new.file_name, new.sender_name); END",
};

} // namespace

// The file's side, living on the store's thread: every query runs there, in order.
class MessageStoreWriter : public QObject
{
public:
    explicit MessageStoreWriter(MessageStore *store) : m_store(store) {}
    // After stop() the connection is closed already and this does nothing.
    ~MessageStoreWriter() override { close(); }

    // An empty path closes the current file and opens none.
    void open(const QString &path)
    {
        close();
        if (!path.isEmpty())
            openFile(path);
    }

    // The prepared upsert belongs to the connection and has to go first: Qt wants no query alive
    // when a connection is removed.
    void close()
    {
        m_put.reset();
        if (m_connection.isEmpty())
            return;
        // The database handle is a temporary that ends with this statement, so none is left when
        // the next line removes the connection.
        QSqlDatabase::database(m_connection).close();
        QSqlDatabase::removeDatabase(m_connection);
        m_connection.clear();
    }

    // Applies a batch in one transaction, in the order the changes were queued. A change that
    // fails is logged and the others go on; when the commit fails the whole batch is rolled back
    // and written is not sent.
    void apply(const std::vector<MessageStore::Change> &changes)
    {
        if (m_connection.isEmpty() || changes.empty())
            return;
        QSqlDatabase db = QSqlDatabase::database(m_connection);
        db.transaction();
        QStringList uuids;
        for (const MessageStore::Change &change : changes) {
            bool ok = true;
            switch (change.op) {
            case MessageStore::Change::Put:
                ok = put(db, change.entry);
                uuids.append(change.entry.row.uuid);
                break;
            case MessageStore::Change::State:
                // For a uuid that is not in the file this updates no row, which is not an error.
                ok = exec(db, "UPDATE messages SET state = ?, reason = ? WHERE uuid = ?",
                          {ChatRow::stateName(change.state), text(change.reason), change.uuid});
                break;
            case MessageStore::Change::RemoveChat:
                // For this operation the uuid field carries the chat's key, as set in
                // MessageStore::removeChat.
                ok = exec(db, "DELETE FROM messages WHERE chat = ?", {change.uuid});
                break;
            case MessageStore::Change::Clear:
                ok = exec(db, "DELETE FROM messages", {});
                break;
            }
            if (!ok)
                qDebug() << "MessageStore: change not kept:" << db.lastError().text();
        }
        // Without the rollback the transaction would stay open and the next batch could not begin
        // its own.
        if (!db.commit()) {
            qDebug() << "MessageStore: batch not kept:" << db.lastError().text();
            db.rollback();
            return;
        }
        // Looking at the last change is enough: removeChat and clear write the batch out right
        // after queueing theirs, so theirs ends it.
        if (changes.back().op == MessageStore::Change::Clear ||
            changes.back().op == MessageStore::Change::RemoveChat) {
            // What was forgotten leaves the file's free pages and the log too.
            QSqlQuery query(db);
            // Merges the index into one piece, so that entries of deleted rows no longer linger in
            // its older parts.
            query.exec(QStringLiteral("INSERT INTO message_index (message_index) VALUES "
                                      "('optimize')"));
            // Rewrites the file without its free pages. SQLite refuses this inside a transaction,
            // so it has to come after the commit.
            query.exec(QStringLiteral("VACUUM"));
            // The rewritten pages went through the write-ahead log; this moves them into the file
            // and cuts the log to nothing.
            query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        // The signal is emitted later, on the store's thread; the QPointer is null by then if the
        // store is gone.
        QPointer<MessageStore> store = m_store;
        QMetaObject::invokeMethod(
            m_store,
            [store, uuids]() {
                if (store)
                    emit store->written(uuids);
            },
            Qt::QueuedConnection);
    }

    // Three ways to choose rows: around a message, up to a time, or the newest ones. around wins
    // over before, and a message that is not found falls back to the newest rows. With no open
    // file the answer is still sent, empty and with reachedOldest true, so the asker is not left
    // waiting.
    void loadChat(int request, const QString &chat, int limit, qint64 before, const QString &around)
    {
        QVector<ChatRow> rows;
        bool reachedOldest = true;
        if (!m_connection.isEmpty()) {
            QSqlDatabase db = QSqlDatabase::database(m_connection);
            if (!around.isEmpty()) {
                QSqlQuery at(db);
                // The chat is tested too, so a uuid from another conversation counts as not found.
                at.prepare(
                    QStringLiteral("SELECT send_time FROM messages WHERE uuid = ? AND chat = ?"));
                at.addBindValue(around);
                at.addBindValue(chat);
                if (at.exec() && at.next()) {
                    const qint64 time = at.value(0).toLongLong();
                    rows = select(db, "chat = ? AND send_time < ?", {chat, time}, kOlderAround);
                    // Fewer rows than asked for means nothing older is left: 7 of 20 gives true.
                    // Exactly 20 gives false even if they were the last, and a further load finds
                    // that out.
                    reachedOldest = rows.size() < kOlderAround;
                    // One part is strictly earlier and the other starts at the found time, so no
                    // row is in both and the joined list stays oldest first.
                    rows += select(db, "chat = ? AND send_time >= ?", {chat, time}, kMostAround);
                } else {
                    rows = select(db, "chat = ?", {chat}, limit);
                    reachedOldest = rows.size() < limit;
                }
            } else if (before > 0) {
                // Rows of the same second as before are included, as some of them may not have
                // been loaded yet; those given out already come again, and MessageModel drops them
                // by uuid.
                rows = select(db, "chat = ? AND send_time <= ?", {chat, before}, limit);
                reachedOldest = rows.size() < limit;
            } else {
                rows = select(db, "chat = ?", {chat}, limit);
                reachedOldest = rows.size() < limit;
            }
        }
        QPointer<MessageStore> store = m_store;
        QMetaObject::invokeMethod(
            m_store,
            [store, request, chat, rows, reachedOldest]() {
                if (store)
                    emit store->chatLoaded(request, chat, rows, reachedOldest);
            },
            Qt::QueuedConnection);
    }

    void search(int request, const MessageStore::Query &query)
    {
        const QVector<MessageStore::Hit> hits = find(query);
        QPointer<MessageStore> store = m_store;
        QMetaObject::invokeMethod(
            m_store,
            [store, request, hits]() {
                if (store)
                    emit store->searched(request, hits);
            },
            Qt::QueuedConnection);
    }

    // Lists conversations and people for choosing from, both with the most recent first; the two
    // lists are empty when no file is open.
    void listChats()
    {
        QVariantList chats;
        QVariantList people;
        if (!m_connection.isEmpty()) {
            // With MAX() in the query SQLite takes the bare columns from the row that holds the
            // maximum, which is why title is the newest one. Other databases do not promise this.
            QSqlQuery query(QSqlDatabase::database(m_connection));
            // The title of a conversation's newest message is its name now.
            if (query.exec(QStringLiteral("SELECT chat, title, is_group, MAX(send_time) AS t FROM "
                                          "messages GROUP BY chat ORDER BY t DESC"))) {
                while (query.next())
                    chats.append(QVariantMap{{QStringLiteral("key"), query.value(0)},
                                             {QStringLiteral("title"), query.value(1)},
                                             {QStringLiteral("isGroup"), query.value(2).toBool()}});
            }
            // By the same rule each person gets the name of their latest message. Own messages,
            // notices and rows without a sender id are left out.
            if (query.exec(QStringLiteral(
                    "SELECT sender_id, sender_name, MAX(send_time) AS t FROM messages WHERE "
                    "outgoing = 0 AND sender_id <> '' AND type <> 'groupgeneral' GROUP BY "
                    "sender_id ORDER BY t DESC"))) {
                while (query.next())
                    people.append(QVariantMap{{QStringLiteral("node"), query.value(0)},
                                              {QStringLiteral("name"), query.value(1)}});
            }
        }
        QPointer<MessageStore> store = m_store;
        QMetaObject::invokeMethod(
            m_store,
            [store, chats, people]() {
                if (store)
                    emit store->chatsListed(chats, people);
            },
            Qt::QueuedConnection);
    }

    // Builds one statement from the parts of the query that are set. What was typed or chosen is
    // bound as values, while the SQL text is put together from fixed pieces.
    QVector<MessageStore::Hit> find(const MessageStore::Query &query)
    {
        QVector<MessageStore::Hit> hits;
        if (m_connection.isEmpty())
            return hits;
        const QStringList words = SearchRules::words(query.text);
        const QStringList indexed = SearchRules::indexedWords(words);
        const QStringList shortOnes = SearchRules::shortWords(words);
        const bool filtered = !query.chat.isEmpty() || !query.sender.isEmpty() ||
                              query.groupsOnly || query.filesOnly || query.from > 0 || query.to > 0;
        // Without a word or a filter each row would match, so nothing is returned. A filter alone
        // is enough, for example all files of one chat.
        if (words.isEmpty() && !filtered)
            return hits;
        QString sql = QStringLiteral("SELECT m.chat, m.is_group, m.title, m.uuid, m.sender_id, "
                                     "m.sender_name, m.body, m.file_name, m.type, m.data, "
                                     "m.send_time FROM ");
        // Filled in the same order as the question marks are added to the text; a new condition
        // has to add both at the same point.
        QVariantList values;
        QStringList where;
        // The index is joined in only when a word can use it; otherwise the table is read directly
        // and the LIKE conditions do the work.
        if (!indexed.isEmpty()) {
            sql += QStringLiteral("message_index JOIN messages m ON m.id = message_index.rowid");
            where << QStringLiteral("message_index MATCH ?");
            values << SearchRules::matchQuery(indexed);
        } else {
            sql += QStringLiteral("messages m");
        }
        // Words too short for the index: a substring of the text, file or sender name.
        for (const QString &word : shortOnes) {
            where << QStringLiteral("(m.body LIKE ? ESCAPE '\\' OR m.file_name LIKE ? ESCAPE "
                                    "'\\' OR m.sender_name LIKE ? ESCAPE '\\')");
            const QString pattern = SearchRules::likePattern(word);
            // One value for each of the three question marks above.
            values << pattern << pattern << pattern;
        }
        if (!query.chat.isEmpty()) {
            where << QStringLiteral("m.chat = ?");
            values << query.chat;
        }
        if (!query.sender.isEmpty()) {
            where << QStringLiteral("m.sender_id = ?");
            values << query.sender;
        }
        if (query.groupsOnly)
            where << QStringLiteral("m.is_group = 1");
        // Voice messages are not among the files here, although they count as attachments
        // elsewhere.
        if (query.filesOnly)
            where << QStringLiteral("m.type IN ('file', 'img')");
        // from is included and to is not, so neighbouring ranges share no message: 86400 to 172800
        // takes one at 86400 and leaves one at 172800 to the next range. Zero leaves that side
        // open.
        if (query.from > 0) {
            where << QStringLiteral("m.send_time >= ?");
            values << query.from;
        }
        if (query.to > 0) {
            where << QStringLiteral("m.send_time < ?");
            values << query.to;
        }
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        // Times are whole seconds, so the id settles the order of messages within one second, the
        // later stored first.
        sql += QStringLiteral(" ORDER BY m.send_time DESC, m.id DESC LIMIT ?");
        // At least 1, as SQLite takes a negative LIMIT for no limit at all.
        values << qMax(1, query.limit);

        QSqlQuery select(QSqlDatabase::database(m_connection));
        select.setForwardOnly(true);
        select.prepare(sql);
        for (const QVariant &value : qAsConst(values))
            select.addBindValue(value);
        // A failed statement gives an empty result; the caller gets the same answer as for no
        // match.
        if (!select.exec()) {
            qDebug() << "MessageStore: search failed:" << select.lastError().text();
            return hits;
        }
        while (select.next()) {
            MessageStore::Hit hit;
            hit.chat = select.value(0).toString();
            hit.isGroup = select.value(1).toBool();
            hit.title = select.value(2).toString();
            hit.uuid = select.value(3).toString();
            hit.senderId = select.value(4).toString();
            hit.senderName = select.value(5).toString();
            const QString type = select.value(8).toString();
            ChatRow row;
            // The data column is handed on for attachments alone, whose payload the hit needs. For
            // a long text it would be the whole message, and the snippet is made from the body
            // column instead.
            BodyContent::fill(
                &row, QJsonValue(type),
                QJsonValue(isAttachmentType(type) ? select.value(9).toString() : QString()));
            // fill() has not seen the content of other types, so their kind comes from the stored
            // name.
            hit.kind = isAttachmentType(type) ? row.kind : kindOfType(type);
            hit.payload = row.payload;
            // An attachment is searched by its file name and shows it; other messages show the
            // indexed beginning of their text.
            hit.text =
                isAttachmentType(type) ? select.value(7).toString() : select.value(6).toString();
            // A match in the sender's name only still shows the message's text.
            hit.marked = SearchRules::markedSnippet(hit.text, words);
            hit.sendTime = select.value(10).toLongLong();
            hits.append(hit);
        }
        return hits;
    }

private:
    // The stored names of the kinds that isAttachment() accepts.
    static bool isAttachmentType(const QString &type)
    {
        return type == QLatin1String("file") || type == QLatin1String("img") ||
               type == QLatin1String("voice");
    }

    // Turns back typeOf for kinds without an attachment. A name it does not know becomes
    // Unreadable, so a row with such a type is still listed.
    static ChatRow::Kind kindOfType(const QString &type)
    {
        if (type == QLatin1String("shaking"))
            return ChatRow::Nudge;
        if (type == QLatin1String("groupgeneral"))
            return ChatRow::Notice;
        if (type == QLatin1String("text"))
            return ChatRow::Text;
        return ChatRow::Unreadable;
    }

    // Values are bound by position, so their order is that of the question marks in sql.
    static bool exec(QSqlDatabase &db, const char *sql, const QVariantList &values)
    {
        QSqlQuery query(db);
        query.prepare(QString::fromLatin1(sql));
        for (const QVariant &value : values)
            query.addBindValue(value);
        return query.exec();
    }

    // Inserts a message or updates the one with its uuid. An attachment keeps its payload in data
    // and its name in file_name. A text keeps its indexed beginning in body, and the whole in data
    // only when body is shorter. An unreadable row leaves all three empty.
    bool put(QSqlDatabase &db, const MessageStore::Entry &entry)
    {
        const ChatRow &row = entry.row;
        // Without a uuid there is nothing to recognise the row by; skipping it is no failure.
        if (row.uuid.isEmpty())
            return true;
        QString data;
        QString body;
        QString fileName;
        if (isAttachment(row.kind)) {
            data = row.payload;
            fileName = row.text;
        } else if (row.kind != ChatRow::Unreadable) {
            // The text is kept whole; the index takes its beginning (kept once when whole).
            const QString whole = BodyContent::wholeText(row);
            // When the beginning is the whole text, data stays empty and select() reads body
            // instead; otherwise the full text comes from data.
            body = SearchRules::indexedText(whole);
            if (body.size() < whole.size())
                data = whole;
        }
        // Prepared once per connection and used for each row after that; close() drops it.
        if (!m_put) {
            m_put.reset(new QSqlQuery(db));
            // A known uuid is updated only where the last WHERE finds a difference, so messages
            // that come again from history cost no write and no index work. A column that should
            // cause an update by its own change has to be named there, not just in SET. An empty
            // title keeps the stored one.
            m_put->prepare(QStringLiteral(
                "INSERT INTO messages (uuid, chat, is_group, title, type, data, body, file_name, "
                "sender_id, sender_name, claimed_name, outgoing, state, reason, send_time) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                "ON CONFLICT (uuid) DO UPDATE SET chat = excluded.chat, "
                "is_group = excluded.is_group, "
                "title = CASE excluded.title WHEN '' THEN title ELSE excluded.title END, "
                "type = excluded.type, data = excluded.data, body = excluded.body, "
                "file_name = excluded.file_name, sender_id = excluded.sender_id, "
                "sender_name = excluded.sender_name, claimed_name = excluded.claimed_name, "
                "outgoing = excluded.outgoing, state = excluded.state, "
                "reason = excluded.reason, "
                // The server's time is the message's time; a live row keeps the one known.
                "send_time = CASE ? WHEN 1 THEN excluded.send_time ELSE send_time END "
                "WHERE type IS NOT excluded.type OR data IS NOT excluded.data OR "
                "body IS NOT excluded.body OR state IS NOT excluded.state OR "
                "reason IS NOT excluded.reason OR sender_name IS NOT excluded.sender_name OR "
                "title IS NOT excluded.title OR (? = 1 AND send_time IS NOT excluded.send_time)"));
        }
        QSqlQuery &query = *m_put;
        // Fifteen values in the order of the column list, then the server flag twice.
        query.addBindValue(row.uuid);
        query.addBindValue(text(entry.chat));
        query.addBindValue(entry.isGroup ? 1 : 0);
        query.addBindValue(text(entry.title));
        query.addBindValue(typeOf(row.kind));
        query.addBindValue(text(data));
        query.addBindValue(text(body));
        query.addBindValue(text(fileName));
        query.addBindValue(text(row.senderId));
        query.addBindValue(text(row.senderName));
        query.addBindValue(text(row.claimedName));
        query.addBindValue(row.outgoing ? 1 : 0);
        query.addBindValue(ChatRow::stateName(row.state));
        query.addBindValue(text(row.reason));
        query.addBindValue(row.sendTime);
        // Once for the CASE that picks the time and once for the WHERE. If a live row came with
        // 1000 and the server says 1003, 1003 is stored; a later live copy with 1001 leaves it at
        // 1003.
        query.addBindValue(entry.fromServer ? 1 : 0);
        query.addBindValue(entry.fromServer ? 1 : 0);
        return query.exec();
    }

public:
    // The newest limit rows where condition holds, oldest first.
    static QVector<ChatRow> select(QSqlDatabase &db, const char *condition,
                                   const QVariantList &values, int limit)
    {
        // Used by the writer with its own connection and by MessageStore::newest with the
        // reader's, so it touches no member.
        QVector<ChatRow> rows;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // Descending order with a limit is what picks the newest rows; the reverse at the end
        // restores oldest first. The condition is put into the text as it is, so callers pass
        // fixed text and bind the values.
        query.prepare(QStringLiteral("SELECT %1 FROM messages WHERE %2 ORDER BY send_time DESC, "
                                     "id DESC LIMIT ?")
                          .arg(QLatin1String(kColumns), QLatin1String(condition)));
        // The condition's question marks stand before the one of LIMIT, so its values are bound
        // first.
        for (const QVariant &value : values)
            query.addBindValue(value);
        query.addBindValue(qMax(1, limit));
        if (!query.exec()) {
            qDebug() << "MessageStore: chat not read:" << query.lastError().text();
            return rows;
        }
        while (query.next()) {
            ChatRow row;
            row.uuid = query.value(0).toString();
            // The same rule as for a body that comes live or from the server's history.
            const QString data = query.value(2).toString();
            // data holds the payload or a text longer than the index takes; when it is empty, body
            // is the full text.
            BodyContent::fill(&row, QJsonValue(query.value(1).toString()),
                              QJsonValue(data.isEmpty() ? query.value(3).toString() : data));
            row.senderId = query.value(4).toString();
            row.senderName = query.value(5).toString();
            row.claimedName = query.value(6).toString();
            row.outgoing = query.value(7).toBool();
            ChatRow::stateOfName(query.value(8).toString(), &row.state);
            row.reason = query.value(9).toString();
            row.sendTime = query.value(10).toLongLong();
            rows.append(row);
        }
        std::reverse(rows.begin(), rows.end());
        return rows;
    }

private:
    // Opens the file, makes the tables and keeps the connection's name. On failure m_connection
    // stays empty, which the other methods take as no file.
    bool openFile(const QString &path)
    {
        // Made for the user alone before SQLite opens it; its log files take its mode.
        QFile file(path);
        // SQLite accepts an empty file as a new database, so creating it here does no harm.
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.close();
        // Set for a file that existed before as well, so a wider mode from elsewhere is narrowed
        // at each opening.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Connection names are shared by the whole process; the object's address keeps those of
        // several stores apart.
        const QString name = QStringLiteral("messages-%1").arg(quintptr(this), 0, 16);
        bool ok = false;
        {
            // The inner block ends the handle and the query before removeDatabase below, which
            // wants neither in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            // Another of the user's objects may have the file open a moment longer.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
            QSqlQuery query(db);
            // Write-ahead logging is what lets newest() read on another connection while a batch
            // is being written.
            ok = db.open() && query.exec(QStringLiteral("PRAGMA journal_mode = WAL")) &&
                 query.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
            // After the first failure no statement runs, so lastError still tells of the one that
            // failed.
            for (const char *statement : kSchema) {
                if (ok)
                    ok = query.exec(QString::fromLatin1(statement));
            }
            if (!ok)
                qDebug() << "MessageStore: cannot use" << path << ":"
                         << (query.lastError().isValid() ? query.lastError().text()
                                                         : db.lastError().text());
            if (!ok)
                db.close();
        }
        if (!ok) {
            QSqlDatabase::removeDatabase(name);
            return false;
        }
        // Set last: from here on the other methods use the connection.
        m_connection = name;
        static std::once_flag routine;
        // Registered once per process at the first file opened, however many stores there are.
        // When the application object ends, it stops the stores that are still alive.
        std::call_once(routine, []() { qAddPostRoutine(&MessageStore::stopAll); });
        return true;
    }

    MessageStore *m_store;
    // Name of the open connection; empty means no file.
    QString m_connection;
    QScopedPointer<QSqlQuery> m_put;
};

namespace {

// Guards liveStores(). Made on the heap and not deleted, so it still exists for a store destroyed
// while the program's static objects are going.
std::mutex &storesGuard()
{
    static std::mutex *guard = new std::mutex;
    return *guard;
}

// Stores not yet stopped by stopAll or destroyed; to be touched with storesGuard() held.
std::set<MessageStore *> &liveStores()
{
    static auto *stores = new std::set<MessageStore *>;
    return *stores;
}

} // namespace

// The set is taken out under the lock and the stores are stopped after it is released, since
// stop() waits for a thread. A store destroyed later finds itself gone from the set and its stop()
// returns early.
void MessageStore::stopAll()
{
    std::set<MessageStore *> stores;
    {
        std::lock_guard<std::mutex> lock(storesGuard());
        stores.swap(liveStores());
    }
    for (MessageStore *store : stores)
        store->stop();
}

MessageStore::MessageStore(QObject *parent)
    : QObject(parent), m_thread(new QThread), m_writer(new MessageStoreWriter(this))
{
    // The signals carry these types, and a queued connection can copy an argument only when its
    // type is registered.
    qRegisterMetaType<QVector<ChatRow>>();
    qRegisterMetaType<QVector<MessageStore::Hit>>();
    m_thread->setObjectName(QStringLiteral("MessageStore"));
    // Possible because the writer was made without a parent; Qt does not move an object that has
    // one.
    m_writer->moveToThread(m_thread);
    // The writer is deleted on its own thread as that ends, so stop() does not delete it.
    connect(m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
    m_thread->start();
    std::lock_guard<std::mutex> lock(storesGuard());
    liveStores().insert(this);
}

// Leaves the set first, so that a stopAll starting afterwards does not pick up a store being
// destroyed.
MessageStore::~MessageStore()
{
    {
        std::lock_guard<std::mutex> lock(storesGuard());
        liveStores().erase(this);
    }
    stop();
}

// Writes what is pending, closes the file and ends the thread. May be called again: without a
// thread it returns early. It must not run on the writer's thread, which it waits for.
void MessageStore::stop()
{
    closeReader();
    if (!m_thread)
        return;
    writePending();
    MessageStoreWriter *writer = m_writer;
    // Posted after the last batch, so that batch is applied before the file closes; blocking makes
    // sure of it before the thread is told to quit.
    QMetaObject::invokeMethod(
        writer, [writer]() { writer->close(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    // Later calls test this pointer, so changes are dropped and open() takes no new path.
    m_writer = nullptr;
    m_path.clear();
}

// The node becomes a file name, so one like "a/b" or "../x" gets an empty path, which open() takes
// as no file.
QString MessageStore::pathFor(const QString &folder, const QString &node)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (!plain.match(node).hasMatch())
        return QString();
    return QDir(folder).filePath(QStringLiteral("messages/%1.db").arg(node));
}

void MessageStore::open(const QString &path)
{
    // Changes still pending belong to the old file; they are posted ahead of the switch, and the
    // writer works in order.
    writePending();
    closeReader();
    // Set at once while the writer opens the file later. Changes put in between are accepted, as
    // they are posted after the opening.
    m_path = m_writer ? path : QString();
    if (!m_writer)
        return;
    if (!path.isEmpty()) {
        // The folder is the user's alone, like the file.
        const QString folder = QFileInfo(path).absolutePath();
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }
    MessageStoreWriter *writer = m_writer;
    QMetaObject::invokeMethod(
        writer, [writer, path]() { writer->open(path); }, Qt::QueuedConnection);
}

// Changes are dropped when there is no writer or no path. The order of queueing is the order of
// writing, so a state set after a put finds its row.
void MessageStore::queue(Change &&change)
{
    if (!m_writer || m_path.isEmpty())
        return;
    m_pending.push_back(std::move(change));
    // One call is waiting already and takes this change along. Should another call write the batch
    // first, the waiting one finds nothing and returns.
    if (m_writeScheduled)
        return;
    // Everything queued before the event loop comes round goes in one transaction.
    m_writeScheduled = true;
    QMetaObject::invokeMethod(this, &MessageStore::writePending, Qt::QueuedConnection);
}

// Takes the entry by value and moves it on, so a caller that moves it in pays for no copy of the
// text.
void MessageStore::put(Entry entry)
{
    if (entry.row.uuid.isEmpty() || !m_writer || m_path.isEmpty())
        return;
    Change change;
    change.op = Change::Put;
    change.entry = std::move(entry);
    queue(std::move(change));
}

// The row need not be in this batch; it is found by uuid in the file. As in MessageModel, a reason
// is kept with a failure alone.
void MessageStore::setState(const QString &uuid, ChatRow::State state, const QString &reason)
{
    Change change;
    change.op = Change::State;
    change.uuid = uuid;
    change.state = state;
    change.reason = state == ChatRow::Failed ? reason : QString();
    queue(std::move(change));
}

void MessageStore::removeChat(const QString &chat)
{
    Change change;
    change.op = Change::RemoveChat;
    change.uuid = chat;
    queue(std::move(change));
    // Ends the batch with the removal, which apply() relies on to clean the file afterwards.
    writePending();
}

void MessageStore::clear()
{
    Change change;
    change.op = Change::Clear;
    queue(std::move(change));
    // Written at once for the same reason as in removeChat.
    writePending();
}

// Deletes the current file; the store stays usable and waits for the next open().
void MessageStore::removeFile()
{
    // Read first, because open() with an empty path clears m_path.
    const QString path = m_path;
    open(QString());
    // Waits until the writer has closed its connection, so the files are not removed under an open
    // database.
    flush();
    if (path.isEmpty())
        return;
    // The log and its shared-memory file can outlive the database file and hold messages too.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

void MessageStore::writePending()
{
    // Cleared before the early return, so the next change can schedule a call again.
    m_writeScheduled = false;
    if (m_pending.empty() || !m_writer)
        return;
    // The batch moves to the writer whole; its rows are moved, never copied.
    auto changes = std::make_shared<std::vector<Change>>(std::move(m_pending));
    // A moved-from vector is valid but its content is not promised; a fresh one is surely empty.
    m_pending = std::vector<Change>();
    // The last batch serves as a guess for the size of the next, which matters when history comes
    // in pages.
    m_pending.reserve(changes->size());
    MessageStoreWriter *writer = m_writer;
    QMetaObject::invokeMethod(
        writer, [writer, changes]() { writer->apply(*changes); }, Qt::QueuedConnection);
}

// Returns the number that chatLoaded will carry, so an answer to an outdated request can be told
// apart. After stop() the number is still given, but no answer follows.
int MessageStore::loadChat(const QString &chat, int limit, qint64 before, const QString &around)
{
    const int request = ++m_lastRequest;
    // Without this, messages queued in the same turn of the event loop would be missing from the
    // answer.
    writePending();
    if (!m_writer)
        return request;
    MessageStoreWriter *writer = m_writer;
    QMetaObject::invokeMethod(
        writer,
        [writer, request, chat, limit, before, around]() {
            writer->loadChat(request, chat, limit, before, around);
        },
        Qt::QueuedConnection);
    return request;
}

int MessageStore::search(const Query &query)
{
    // Shares its counter with loadChat, so a number is not used by both.
    const int request = ++m_lastRequest;
    writePending();
    if (!m_writer)
        return request;
    MessageStoreWriter *writer = m_writer;
    QMetaObject::invokeMethod(
        writer, [writer, request, query]() { writer->search(request, query); },
        Qt::QueuedConnection);
    return request;
}

// The answer, chatsListed, carries no request number.
void MessageStore::listChats()
{
    writePending();
    if (!m_writer)
        return;
    MessageStoreWriter *writer = m_writer;
    QMetaObject::invokeMethod(
        writer, [writer]() { writer->listChats(); }, Qt::QueuedConnection);
}

// Reads on the caller's own thread and returns at once, for showing a chat without waiting for a
// signal. Unlike loadChat it does not write pending changes first, so rows not yet committed are
// not in the result.
QVector<ChatRow> MessageStore::newest(const QString &chat, int limit, bool *reachedOldest)
{
    *reachedOldest = false;
    if (m_path.isEmpty())
        return {};
    // A connection of this thread's own, reading only: readers of a write-ahead log never
    // wait for the writer, and the newest rows of a chat are a short walk of its index.
    if (m_reader.isEmpty() || m_readerPath != m_path) {
        // The path changed since the last call: the old connection goes before the same name is
        // used again.
        closeReader();
        // A read-only connection cannot create the file, and right after open() the writer may not
        // have made it yet.
        if (!QFile::exists(m_path))
            return {};
        const QString name = QStringLiteral("messages-read-%1").arg(quintptr(this), 0, 16);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_path);
            // A lock is waited for at most about 200 ms here against 3000 for the writer, because
            // this holds up the caller's thread.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=200"));
            if (!db.open()) {
                // The local handle still refers to the connection and has to let go of it before
                // it is removed.
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
                return {};
            }
        }
        // Kept only after a successful opening, so a failed one is tried again at the next call.
        m_reader = name;
        m_readerPath = m_path;
    }
    QSqlDatabase db = QSqlDatabase::database(m_reader);
    const QVector<ChatRow> rows =
        MessageStoreWriter::select(db, "chat = ?", {chat}, qMax(1, limit));
    *reachedOldest = rows.size() < limit;
    return rows;
}

// Qt ties a connection to the thread that made it, so this has to run on the thread that calls
// newest().
void MessageStore::closeReader()
{
    if (m_reader.isEmpty())
        return;
    QSqlDatabase::database(m_reader).close();
    QSqlDatabase::removeDatabase(m_reader);
    m_reader.clear();
    m_readerPath.clear();
}

// Any value but "1", a missing one included, counts as no.
bool MessageStore::clearOnSignOutWanted()
{
    FileIo io;
    return io.readIniFile(QStringLiteral("def"), QStringLiteral("clearStoreOnSignOut")) ==
           QLatin1String("1");
}

// Returns once the writer has done all that was posted before. The signals it sent back are still
// queued then and arrive when this thread's event loop runs.
void MessageStore::flush()
{
    writePending();
    if (!m_writer)
        return;
    // An empty call is enough: it is last in the writer's queue, and blocking waits for its turn.
    // From the writer's own thread it would wait for itself.
    QMetaObject::invokeMethod(
        m_writer, []() {}, Qt::BlockingQueuedConnection);
}
