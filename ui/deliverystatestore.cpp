/*
 * Keeps the delivery states in a hash on the store's own thread and mirrors them into SQLite
 * through a writer object living on a second thread. Opening bumps a generation number and queues
 * the read; the table comes back by a queued signal and is merged beneath whatever was recorded
 * meanwhile. A new state goes into the hash first and is then queued for the file, so lookups do
 * not wait for the disk. The queue keeps the order of posting, and flushing, switching files and
 * stopping all rely on that. A guarded set of live stores lets one routine stop them when the
 * application object goes.
 */
#include "ui/deliverystatestore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <mutex>
#include <set>

using StateTable = QHash<QString, DeliveryStateStore::Entry>;
// The alias is needed because the comma in the hash's type would split the macro's argument.
Q_DECLARE_METATYPE(StateTable)

// The file's side, living on the store's thread: every query runs there.
class DeliveryStateWriter : public QObject
{
    Q_OBJECT
public:
    // Runs on the store's thread, by the deleteLater tied to the thread's end, so the connection
    // is closed by the thread that opened it.
    ~DeliveryStateWriter() override { close(); }

    // Reads the whole table in one go. A row whose state name is not recognised is skipped.
    Q_INVOKABLE void open(quint64 generation, const QString &path)
    {
        close();
        StateTable entries;
        if (!path.isEmpty() && openFile(path)) {
            QSqlQuery query(QSqlDatabase::database(m_connection));
            if (query.exec(QStringLiteral("SELECT uuid, chat, state, reason FROM delivery"))) {
                while (query.next()) {
                    DeliveryStateStore::Entry entry;
                    entry.chat = query.value(1).toString();
                    entry.reason = query.value(3).toString();
                    if (ChatRow::stateOfName(query.value(2).toString(), &entry.state))
                        entries.insert(query.value(0).toString(), entry);
                }
            }
        }
        // Sent on every path, with an empty table when there is no file or it cannot be read, so
        // the store still becomes loaded.
        emit loaded(generation, entries);
    }

    Q_INVOKABLE void write(const QString &uuid, const DeliveryStateStore::Entry &entry)
    {
        // Without an open file the state lives in the store's hash only.
        if (m_connection.isEmpty())
            return;
        QSqlQuery query(QSqlDatabase::database(m_connection));
        query.prepare(QStringLiteral(
            "INSERT INTO delivery (uuid, chat, state, reason, changed) VALUES (?, ?, ?, ?, ?) "
            "ON CONFLICT (uuid) DO UPDATE SET chat = excluded.chat, state = excluded.state, "
            "reason = excluded.reason, changed = excluded.changed"));
        // A null text would be bound as NULL.
        const auto text = [](const QString &value) {
            return value.isNull() ? QStringLiteral("") : value;
        };
        query.addBindValue(uuid);
        query.addBindValue(text(entry.chat));
        // Kept as text; stateOfName turns it back in open().
        query.addBindValue(ChatRow::stateName(entry.state));
        // record() passes a null reason for every state but Failed, which the NOT NULL column
        // would refuse.
        query.addBindValue(text(entry.reason));
        query.addBindValue(QDateTime::currentSecsSinceEpoch());
        if (!query.exec())
            qDebug() << "DeliveryStateStore: state not kept:" << query.lastError().text();
    }

    // Empty on purpose: a blocking call to it returns once the thread has worked through
    // everything queued before it.
    Q_INVOKABLE void sync() {}

    void close()
    {
        if (m_connection.isEmpty())
            return;
        // The handle is a temporary, gone at the end of the statement, so removeDatabase finds no
        // user of the connection left.
        QSqlDatabase::database(m_connection).close();
        QSqlDatabase::removeDatabase(m_connection);
        m_connection.clear();
    }

signals:
    void loaded(quint64 generation, const StateTable &entries);

private:
    bool openFile(const QString &path)
    {
        // Made for the user alone before SQLite opens it; its log files take its mode.
        QFile file(path);
        // Opening an existing file WriteOnly would truncate it, hence the exists() test.
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.close();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Built from this object's address, so two writers alive at once do not share a
        // connection.
        const QString name = QStringLiteral("delivery-%1").arg(quintptr(this), 0, 16);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QSqlQuery query(db);
        const bool ok =
            db.open() && query.exec(QStringLiteral("PRAGMA journal_mode = WAL")) &&
            query.exec(QStringLiteral("PRAGMA synchronous = NORMAL")) &&
            query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS delivery (uuid TEXT PRIMARY "
                                      "KEY, chat TEXT NOT NULL, state TEXT NOT NULL, reason "
                                      "TEXT NOT NULL DEFAULT '', changed INTEGER NOT NULL)"));
        if (!ok) {
            qDebug() << "DeliveryStateStore: cannot use" << path << ":"
                     << (query.lastError().isValid() ? query.lastError().text()
                                                     : db.lastError().text());
            // The query and the handle let go of the connection before it is removed; Qt warns
            // about one still in use. m_connection stays empty, which turns write() and close()
            // into no-ops.
            query.clear();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return false;
        }
        m_connection = name;
        // Routines run in the reverse order of their addition: this one, added after SQLite's
        // connections have registered theirs, stops the stores while those still exist.
        static std::once_flag routine;
        std::call_once(routine, []() { qAddPostRoutine(&DeliveryStateStore::stopAll); });
        return true;
    }

    QString m_connection;
};

namespace {

// The stores alive, each stopped when the application object is destroyed: a store kept
// by an object that outlives it (a controller made once and never deleted) would otherwise
// still be writing while the program's globals are destroyed.
std::mutex &storesGuard()
{
    // Allocated and never deleted, so it still exists for a store destroyed late, among the
    // program's globals. The set below is held the same way.
    static std::mutex *guard = new std::mutex;
    return *guard;
}

std::set<DeliveryStateStore *> &liveStores()
{
    static auto *stores = new std::set<DeliveryStateStore *>;
    return *stores;
}

} // namespace

void DeliveryStateStore::stopAll()
{
    std::set<DeliveryStateStore *> stores;
    {
        std::lock_guard<std::mutex> lock(storesGuard());
        // The set is taken over under the lock and the stores are stopped outside it, as stop()
        // waits for a thread.
        stores.swap(liveStores());
    }
    for (DeliveryStateStore *store : stores)
        store->stop();
}

DeliveryStateStore::DeliveryStateStore(QObject *parent)
    : QObject(parent), m_thread(new QThread), m_writer(new DeliveryStateWriter)
{
    // Arguments of queued calls are copied by type name, so both types must be registered before
    // the first such call.
    qRegisterMetaType<DeliveryStateStore::Entry>();
    qRegisterMetaType<StateTable>();
    m_thread->setObjectName(QStringLiteral("DeliveryStateStore"));
    // Works only because the writer has no parent: Qt refuses to move an object that has one.
    m_writer->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
    connect(m_writer, &DeliveryStateWriter::loaded, this, &DeliveryStateStore::onLoaded,
            Qt::QueuedConnection);
    m_thread->start();
    std::lock_guard<std::mutex> lock(storesGuard());
    liveStores().insert(this);
}

DeliveryStateStore::~DeliveryStateStore()
{
    {
        std::lock_guard<std::mutex> lock(storesGuard());
        liveStores().erase(this);
    }
    // Returns at once if stopAll() has been here already.
    stop();
}

void DeliveryStateStore::stop()
{
    if (!m_thread)
        return;
    // What is queued is written before the thread ends; the writer closes the file.
    flush();
    // Ends the event loop; wait() then returns after the writer has been deleted on that thread.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    // From here on record() changes the hash only, and open() and flush() reach no file.
    m_writer = nullptr;
}

QString DeliveryStateStore::pathFor(const QString &folder, const QString &node)
{
    // A node with a slash or a dot gives no path, so it cannot point outside folder. Node u_12 in
    // /data gives /data/delivery_u_12.db.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (!plain.match(node).hasMatch())
        return QString();
    return QDir(folder).filePath(QStringLiteral("delivery_%1.db").arg(node));
}

void DeliveryStateStore::open(const QString &path)
{
    m_entries.clear();
    m_loaded = false;
    // Marks the answer to this call. If A is opened as 1 and B as 2 before A's table arrives,
    // onLoaded drops table 1.
    const quint64 generation = ++m_generation;
    if (!m_writer)
        return;
    if (!path.isEmpty())
        QDir().mkpath(QFileInfo(path).absolutePath());
    // Queued behind the writes already posted, so the previous file gets its last changes before
    // the writer closes it.
    QMetaObject::invokeMethod(m_writer, "open", Qt::QueuedConnection, Q_ARG(quint64, generation),
                              Q_ARG(QString, path));
}

void DeliveryStateStore::onLoaded(quint64 generation, const StateTable &entries)
{
    if (generation != m_generation)
        return;
    // What was recorded while the file was read is newer than the file. A message still
    // being sent when the program last ended may never have left: it is failed now.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (m_entries.contains(it.key()))
            continue;
        Entry entry = it.value();
        if (entry.state == ChatRow::Sending) {
            // Changed in the hash only; the file still says Sending, and reading it again gives
            // the same result.
            entry.state = ChatRow::Failed;
            entry.reason = tr("程序关闭时这条消息还没有发出");
        }
        m_entries.insert(it.key(), entry);
    }
    m_loaded = true;
    emit loaded();
}

// The pointer leads into the hash: do not hold it across record(), open() or a load.
const DeliveryStateStore::Entry *DeliveryStateStore::find(const QString &uuid) const
{
    const auto it = m_entries.constFind(uuid);
    return it == m_entries.constEnd() ? nullptr : &it.value();
}

void DeliveryStateStore::record(const QString &uuid, const QString &chat, ChatRow::State state,
                                const QString &reason)
{
    if (uuid.isEmpty())
        return;
    Entry entry;
    entry.chat = chat;
    entry.state = state;
    // A reason belongs to a failure; with any other state it is dropped.
    entry.reason = state == ChatRow::Failed ? reason : QString();
    const auto it = m_entries.constFind(uuid);
    // An unchanged entry costs no write.
    if (it != m_entries.constEnd() && it->chat == entry.chat && it->state == entry.state &&
        it->reason == entry.reason)
        return;
    m_entries.insert(uuid, entry);
    if (!m_writer)
        return;
    QMetaObject::invokeMethod(m_writer, "write", Qt::QueuedConnection, Q_ARG(QString, uuid),
                              Q_ARG(DeliveryStateStore::Entry, entry));
}

void DeliveryStateStore::flush()
{
    if (!m_writer)
        return;
    // Blocks the caller, so it must not be called from the store's own thread: it would wait for
    // itself.
    QMetaObject::invokeMethod(m_writer, "sync", Qt::BlockingQueuedConnection);
}

#include "deliverystatestore.moc"
