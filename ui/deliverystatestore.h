#pragma once

#include "ui/chatrow.h"

#include <QHash>
#include <QObject>
#include <QString>

class QThread;
class DeliveryStateWriter;

// Where the user's own messages stood, by uuid, kept across restarts: the OA server's history
// lists messages without their delivery. One SQLite file per user in the data folder (only
// the user may read it, write-ahead log on). Everything is read once when the file is opened
// and kept here; changes go to the file on a thread of its own, in order.
class DeliveryStateStore : public QObject
{
    Q_OBJECT
public:
    struct Entry
    {
        QString chat; // the conversation: a peer's node or a room's JID
        ChatRow::State state = ChatRow::Sent;
        QString reason;
    };

    explicit DeliveryStateStore(QObject *parent = nullptr);
    // Writes what is still queued, then closes the file. The same happens to every store
    // when the application object goes away, before the program's globals (SQLite's
    // connections among them) do; a store stopped so records nothing more.
    ~DeliveryStateStore() override;

    // The file of the user node in folder; empty for a node that is not a plain name.
    static QString pathFor(const QString &folder, const QString &node);

    // Closes what was open and opens path (none for an empty path); loaded() follows.
    void open(const QString &path);
    bool isLoaded() const { return m_loaded; }
    const Entry *find(const QString &uuid) const;
    // Keeps where the message uuid of chat stands now.
    void record(const QString &uuid, const QString &chat, ChatRow::State state,
                const QString &reason = QString());
    // Waits until every change so far is in the file.
    void flush();
    // Stops every store; called as the application object is destroyed.
    static void stopAll();

signals:
    // The file's states are here (find() answers from them).
    void loaded();

private:
    void onLoaded(quint64 generation, const QHash<QString, Entry> &entries);
    // Writes what is queued, closes the file and ends the thread; nothing after that.
    void stop();

    QThread *m_thread = nullptr;
    DeliveryStateWriter *m_writer = nullptr;
    QHash<QString, Entry> m_entries;
    bool m_loaded = false;
    quint64 m_generation = 0;
};

Q_DECLARE_METATYPE(DeliveryStateStore::Entry)
