#include "shell/signedinregister.h"

#include "shell/gb2312.h"

#include "platform/filelock.h"
#include "platform/mappedfile.h"
#include "platform/privatefolder.h"
#include "platform/robustmutex.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>
#include <QTextCodec>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unistd.h>

// The register's liveness. The register's text says nothing about who wrote an entry, so a
// client that crashes would leave its user signed in for as long as any other client keeps
// the segment. Next to the text, the client's processes share a table in a file mapped from
// SignedInRegister::folder(): a slot per process, holding a robust mutex that a thread of that
// process keeps locked for as long as the process runs (the system marks the mutex when the
// process ends, however it ends), and a record per entry with the writing process's slot and
// a digest of the entry's name. Under the table's lock, each access frees the slots of ended
// processes with their records and keeps no more entries of a name than there are records
// for it. The text keeps its format, so every reader of the segment sees the same register.
// The table also keeps the register's bytes as they were when last matched with the
// records; while neither they nor the processes have changed, nothing is matched again.
//
// The table's own lock, also robust, serialises every access of this user's client
// processes; it is the register's only lock, since a segment named by a key file of the
// user's own has no system semaphore of Qt's. A shared lock on the folder keeps cleaners
// away from it while a client runs.

namespace {

const int kRegisterBytes = 1000;
const int kLockWaitMs = 5000;
const QString kEntryMark = QStringLiteral("----");
const int kProcessSlots = 256;
// A text of at most 999 bytes holds at most 249 entries, and no record outlives its entry
// past the next access.
const int kRecordSlots = 256;
const quint32 kTableMagic = 0x4c6d5232;
const char kTableFile[] = "/table-2";

// The bytes of the segment that belong to the register: a segment made bigger by someone
// else is read no further than the register's size.
size_t registerBytes(const RegisterSegment &segment)
{
    return static_cast<size_t>(std::min(segment.size(), kRegisterBytes));
}

// An entry's name as the register holds it: a 64-bit FNV-1a hash of its bytes and their
// number.
struct Digest
{
    quint64 hash;
    quint32 length;
    bool operator==(const Digest &other) const
    {
        return hash == other.hash && length == other.length;
    }
};

uint qHash(const Digest &digest, uint seed = 0)
{
    return ::qHash(digest.hash, seed) ^ digest.length;
}

Digest digestOf(const char *bytes, int length)
{
    Digest digest;
    digest.hash = 14695981039346656037ull;
    for (int i = 0; i < length; ++i) {
        digest.hash ^= static_cast<uchar>(bytes[i]);
        digest.hash *= 1099511628211ull;
    }
    digest.length = static_cast<quint32>(length);
    return digest;
}

// Calls entry(offset, length) for every entry of a register text's bytes (the parts after
// each "----"; no lead or second byte of a GBK character is a '-'), after the part before
// the first mark, whose span goes to first(offset, length).
template <typename First, typename Entry>
void forEachPart(const char *bytes, int length, First first, Entry entry)
{
    int start = 0;
    bool leading = true;
    for (int i = 0; i + 4 <= length;) {
        if (std::memcmp(bytes + i, "----", 4) != 0) {
            ++i;
            continue;
        }
        if (leading)
            first(start, i - start);
        else
            entry(start, i - start);
        leading = false;
        i += 4;
        start = i;
    }
    if (leading)
        first(start, length - start);
    else
        entry(start, length - start);
}

struct ProcessSlot
{
    Platform::RobustMutex alive;
    qint32 pid;
    quint32 used;
};

struct RecordSlot
{
    // Zero for a free record; otherwise larger for later records.
    quint64 order;
    Digest digest;
    quint32 process;
};

struct Table
{
    quint32 magic;
    // Slots from here on have never been used.
    quint32 processEnd;
    quint32 recordEnd;
    Platform::RobustMutex lock;
    quint64 lastOrder;
    quint32 checkedLength;
    char checked[kRegisterBytes];
    ProcessSlot processes[kProcessSlots];
    RecordSlot records[kRecordSlots];
};

// The register's text conversions. GBK keeps ASCII as it is, so ASCII text converts
// without the codec. Otherwise each direction keeps its converter between calls, which
// spares setting one up for every conversion. A converter keeps half a character for the
// next call, so a text that ends in one (a lead byte without its second byte, a high
// surrogate without its pair) is converted by a converter of its own, as is everything when
// the codec is not the GBK one whose lead bytes are known here. Called with the register's
// lock held.
class RegisterCodec
{
public:
    static QString decode(const char *data, int length)
    {
        if (!gbk())
            return Gb2312::codec()->toUnicode(data, length);
        bool ascii = true;
        int i = 0;
        while (i < length) {
            const uchar byte = static_cast<uchar>(data[i]);
            ascii = ascii && byte < 0x80;
            i += byte >= 0x81 && byte <= 0xfe ? 2 : 1;
        }
        if (ascii)
            return QString::fromLatin1(data, length);
        if (i > length)
            return Gb2312::codec()->toUnicode(data, length);
        static std::unique_ptr<QTextCodec::ConverterState> state;
        if (!state)
            state = std::make_unique<QTextCodec::ConverterState>();
        return Gb2312::codec()->toUnicode(data, length, state.get());
    }
    static QByteArray encode(const QString &text)
    {
        if (!gbk())
            return Gb2312::codec()->fromUnicode(text);
        bool ascii = true;
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            return text.toLatin1();
        if (text.at(text.size() - 1).isHighSurrogate())
            return Gb2312::codec()->fromUnicode(text);
        static std::unique_ptr<QTextCodec::ConverterState> state;
        if (!state)
            state = std::make_unique<QTextCodec::ConverterState>();
        return Gb2312::codec()->fromUnicode(text.constData(), text.size(), state.get());
    }

private:
    static bool gbk()
    {
        static const bool gbk = Gb2312::codec()->name() == "GBK";
        return gbk;
    }
};

bool prepareTable(void *data)
{
    Table *table = static_cast<Table *>(data);
    if (table->magic == kTableMagic)
        return true;
    std::memset(table, 0, sizeof(Table));
    if (!table->lock.initialise())
        return false;
    for (ProcessSlot &slot : table->processes) {
        if (!slot.alive.initialise())
            return false;
    }
    table->magic = kTableMagic;
    return true;
}

// This process's view of the table. Any thread; one access at a time.
class RegisterTable
{
public:
    static RegisterTable &instance()
    {
        // Never destroyed: the process's slot must stay mapped until the process is gone.
        static RegisterTable *table = new RegisterTable;
        return *table;
    }

    // Takes the lock shared by the user's client processes, waiting at most
    // kLockWaitMs; false, and logged, when the table is unusable or the lock stays taken.
    bool lock()
    {
        // Threads of this process wait for each other here; every one of them holds it for
        // at most one access, whose wait for other processes is bounded.
        m_local.lock();
        // The folder follows the runtime location at once, so the key file is never looked
        // for in a folder whose table was not checked; once a second, whether the table file
        // is still there.
        const QByteArray environment = qgetenv("XDG_RUNTIME_DIR");
        const bool moved = environment != m_environment;
        if (!m_table || moved || !m_checked.isValid() || m_checked.hasExpired(1000)) {
            m_checked.start();
            if (!m_table || moved || !m_file->isCurrent())
                open(environment, moved);
        }
        if (!m_table) {
            m_local.unlock();
            return false;
        }
        bool holderEnded = false;
        switch (m_table->lock.lockFor(kLockWaitMs, &holderEnded)) {
        case Platform::RobustMutex::Wait::Locked:
            break;
        case Platform::RobustMutex::Wait::TimedOut:
            qDebug() << "fileio: register lock held by a client that does not answer, access not"
                        " done:"
                     << m_file->path();
            m_local.unlock();
            return false;
        case Platform::RobustMutex::Wait::Unusable:
            qDebug() << "fileio: register lock unusable:" << m_file->path();
            m_table = nullptr;
            m_local.unlock();
            return false;
        }
        // Whatever a client that ended half-way left is matched with the records again.
        if (holderEnded)
            qDebug() << "fileio: a register client ended during an access";
        m_changed = holderEnded;
        dropEndedProcesses();
        if (m_own < 0)
            claimSlot();
        return true;
    }
    void unlock(bool locked)
    {
        if (!locked)
            return;
        m_table->lock.unlock();
        m_local.unlock();
    }

    // The register's bytes with the entries that have no record dropped, and the records
    // whose entries are gone freed; false, and nothing changed, when they were matched with
    // the records before and nothing has changed since. Locked only.
    bool match(const char *data, int length, QByteArray *kept)
    {
        if (!m_changed && static_cast<quint32>(length) == m_table->checkedLength &&
            std::memcmp(data, m_table->checked, static_cast<size_t>(length)) == 0)
            return false;
        m_changed = false;

        // Records per name, the latest first: those are kept when entries were removed by
        // a writer that does not keep records.
        QHash<Digest, QVector<int>> records;
        for (int i = 0; i < recordEnd(); ++i) {
            if (m_table->records[i].order != 0)
                records[m_table->records[i].digest].append(i);
        }
        for (QVector<int> &indexes : records) {
            std::sort(indexes.begin(), indexes.end(), [this](int a, int b) {
                return m_table->records[a].order > m_table->records[b].order;
            });
        }
        kept->clear();
        forEachPart(
            data, length, [&](int offset, int size) { kept->append(data + offset, size); },
            [&](int offset, int size) {
                QVector<int> &indexes = records[digestOf(data + offset, size)];
                if (indexes.isEmpty())
                    return;
                indexes.removeFirst();
                kept->append("----", 4);
                kept->append(data + offset, size);
            });
        for (const QVector<int> &indexes : qAsConst(records)) {
            for (int index : indexes)
                freeRecord(index);
        }
        return true;
    }

    // Keeps the register's bytes as matched with the records. Locked only.
    void checked(const RegisterSegment &segment)
    {
        const char *data = segment.data();
        const size_t length = qstrnlen(data, registerBytes(segment));
        m_table->checkedLength = static_cast<quint32>(length);
        std::memcpy(m_table->checked, data, length);
    }

    // Records for the entries that storing the name (as the register's bytes) adds: one,
    // unless the name itself holds the entry mark. Locked only.
    void add(const QByteArray &name)
    {
        const auto record = [this, &name](int offset, int size) {
            const Digest digest = digestOf(name.constData() + offset, size);
            if (addRecord(digest))
                m_ownDigests.append(digest);
        };
        forEachPart(name.constData(), name.size(), record, record);
    }

    // Every record of the name (as the register's bytes), this process's and others'.
    // Locked only.
    void removeAll(const QByteArray &name)
    {
        const Digest digest = digestOf(name.constData(), name.size());
        for (int i = 0; i < recordEnd(); ++i) {
            const RecordSlot &record = m_table->records[i];
            if (record.order != 0 && record.digest == digest)
                freeRecord(i);
        }
    }

private:
    void open(const QByteArray &environment, bool moved)
    {
        m_environment = environment;
        m_table = nullptr;
        m_own = -1;
        // On a table that replaced a removed one, this process's entries get their records
        // again; in another folder, the entries there are not this process's.
        m_restore = !moved;
        if (moved)
            m_ownDigests.clear();
        const QString folder = SignedInRegister::folder();
        QString error;
        if (!Platform::PrivateFolder::ensure(folder, &error)) {
            qDebug() << "fileio: register folder unusable:" << folder << error;
            return;
        }
        m_folderHold = std::make_unique<Platform::FileLock>(folder);
        if (!m_folderHold->lock(Platform::FileLock::Mode::Shared))
            qDebug() << "fileio: register folder not held:" << folder;
        // An earlier table stays mapped: this process's slot in it is held until the end.
        auto file = std::make_unique<Platform::MappedFile>(folder + QLatin1String(kTableFile));
        if (!file->open(sizeof(Table), prepareTable)) {
            qDebug() << "fileio: register table unusable:" << file->path();
            return;
        }
        m_file = file.release();
        m_table = static_cast<Table *>(m_file->data());
    }

    int recordEnd() const
    {
        return static_cast<int>(std::min<quint32>(m_table->recordEnd, kRecordSlots));
    }

    void claimSlot()
    {
        for (int i = 0; i < kProcessSlots; ++i) {
            ProcessSlot &slot = m_table->processes[i];
            if (slot.used)
                continue;
            slot.used = 1;
            slot.pid = static_cast<qint32>(::getpid());
            if (!slot.alive.holdForProcess()) {
                slot.used = 0;
                break;
            }
            m_own = i;
            m_table->processEnd = std::max(m_table->processEnd, static_cast<quint32>(i) + 1);
            if (m_restore) {
                const QVector<Digest> digests = m_ownDigests;
                m_ownDigests.clear();
                for (const Digest &digest : digests) {
                    if (addRecord(digest))
                        m_ownDigests.append(digest);
                }
                m_changed = true;
            }
            return;
        }
        qDebug() << "fileio: no liveness slot for this process in" << m_file->path();
    }

    void dropEndedProcesses()
    {
        const int end = static_cast<int>(std::min<quint32>(m_table->processEnd, kProcessSlots));
        for (int i = 0; i < end; ++i) {
            ProcessSlot &slot = m_table->processes[i];
            if (!slot.used || i == m_own ||
                slot.alive.probe() == Platform::RobustMutex::Holder::Running)
                continue;
            qDebug() << "fileio: register client ended:" << slot.pid;
            for (int r = 0; r < recordEnd(); ++r) {
                RecordSlot &record = m_table->records[r];
                if (record.order != 0 && record.process == static_cast<quint32>(i))
                    record.order = 0;
            }
            slot.pid = 0;
            slot.used = 0;
            m_changed = true;
        }
    }

    bool addRecord(const Digest &digest)
    {
        if (m_own < 0) {
            qDebug() << "fileio: register record not written, no slot";
            return false;
        }
        for (int i = 0; i < kRecordSlots; ++i) {
            RecordSlot &record = m_table->records[i];
            if (record.order != 0)
                continue;
            record.process = static_cast<quint32>(m_own);
            record.digest = digest;
            record.order = ++m_table->lastOrder;
            m_table->recordEnd = std::max(m_table->recordEnd, static_cast<quint32>(i) + 1);
            return true;
        }
        qDebug() << "fileio: register record not written, table full";
        return false;
    }

    void freeRecord(int index)
    {
        RecordSlot &record = m_table->records[index];
        if (record.process == static_cast<quint32>(m_own))
            m_ownDigests.removeOne(record.digest);
        record.order = 0;
    }

    std::mutex m_local;
    QByteArray m_environment;
    QElapsedTimer m_checked;
    std::unique_ptr<Platform::FileLock> m_folderHold;
    Platform::MappedFile *m_file = nullptr;
    Table *m_table = nullptr;
    int m_own = -1;
    bool m_changed = false;
    bool m_restore = false;
    QVector<Digest> m_ownDigests;
};

// Holds the lock of the user's client processes for one register access.
class RegisterGuard
{
public:
    RegisterGuard() : m_locked(RegisterTable::instance().lock()) {}
    ~RegisterGuard() { RegisterTable::instance().unlock(m_locked); }
    bool locked() const { return m_locked; }

private:
    bool m_locked;
};

// One log line as `qDebug() << item << item ...` writes it: items apart by one space, texts
// in double quotes. A text that QDebug writes as it is (printable, no quote, no backslash)
// is copied straight; any other goes through QDebug's own escaping. The line then goes out
// through the caller's stream in one piece, which spares the stream most of its work.
class LogLine
{
public:
    LogLine &label(QLatin1String text)
    {
        separate();
        m_line += text;
        return *this;
    }
    LogLine &quoted(const QString &text)
    {
        separate();
        if (writtenAsItIs(text)) {
            m_line += QLatin1Char('"');
            m_line += text;
            m_line += QLatin1Char('"');
        } else {
            QDebug(&m_line).nospace() << text;
        }
        return *this;
    }
    LogLine &number(qint64 value)
    {
        separate();
        m_line += QString::number(value);
        return *this;
    }
    void send(QDebug debug) const { debug.noquote() << m_line; }

private:
    void separate()
    {
        if (!m_line.isEmpty())
            m_line += QLatin1Char(' ');
    }
    static bool writtenAsItIs(const QString &text)
    {
        for (const QChar c : text) {
            const ushort u = c.unicode();
            if (u == '"' || u == '\\')
                return false;
            if ((u < 0x20 || u >= 0x7f) && !c.isPrint())
                return false;
        }
        return true;
    }

    QString m_line;
};

QString segmentText(const RegisterSegment &segment)
{
    const char *data = segment.data();
    const int length = static_cast<int>(qstrnlen(data, registerBytes(segment)));
    return RegisterCodec::decode(data, length);
}

// Writes the text and its zero byte; false, and nothing written, when it does not fit.
bool setSegmentText(RegisterSegment &segment, const QString &text, int *bytesCopied)
{
    const QByteArray bytes = RegisterCodec::encode(text);
    if (bytes.size() + 1 > int(registerBytes(segment)))
        return false;
    char *data = segment.data();
    std::memcpy(data, bytes.constData(), static_cast<size_t>(bytes.size()));
    data[bytes.size()] = '\0';
    *bytesCopied = bytes.size() + 1;
    return true;
}

// Writes the register's new text (with its lock held) and logs the change the way every
// client writes it, ending with doneLabel and what the register now holds; false, with nothing
// written and nothing more logged, when the text does not fit.
bool storeLogged(RegisterSegment &segment, const QString &text, QLatin1String doneLabel)
{
    LogLine().label(QLatin1String("prepare the from str:")).quoted(text).send(qDebug());
    int bytes = 0;
    if (!setSegmentText(segment, text, &bytes))
        return false;
    LogLine()
        .label(QLatin1String("from_size:"))
        .number(bytes)
        .label(QLatin1String(" shareMemory.size:"))
        .number(qint64(registerBytes(segment)))
        .send(qDebug());
    LogLine().label(doneLabel).quoted(segmentText(segment)).send(qDebug());
    return true;
}

// Entries are the parts between "----" marks; parts.first() is whatever precedes the first.
QStringList registerParts(const QString &text)
{
    return text.split(kEntryMark, Qt::KeepEmptyParts);
}

QString withoutEntries(const QString &text, const QString &name)
{
    QStringList parts = registerParts(text);
    for (int i = parts.size() - 1; i >= 1; --i) {
        if (parts.at(i) == name)
            parts.removeAt(i);
    }
    return parts.join(kEntryMark);
}

// The register's text with the entries of ended processes dropped (and written back).
// Called with the lock held.
QString currentText(RegisterSegment &segment)
{
    const char *data = segment.data();
    const int length = static_cast<int>(qstrnlen(data, registerBytes(segment)));
    const QString text = RegisterCodec::decode(data, length);
    QByteArray kept;
    if (!RegisterTable::instance().match(data, length, &kept))
        return text;
    if (kept.size() == length) {
        RegisterTable::instance().checked(segment);
        return text;
    }
    // Fewer bytes: the kept entries and their zero byte fit where the text was.
    std::memcpy(segment.data(), kept.constData(), static_cast<size_t>(kept.size()) + 1);
    RegisterTable::instance().checked(segment);
    const QString current = segmentText(segment);
    qDebug() << "fileio: register entries of ended clients dropped:" << text << "->" << current;
    return current;
}

} // namespace

SignedInRegister::SignedInRegister() = default;

QString SignedInRegister::key()
{
    return QStringLiteral("mcscejLviGpq");
}

QString SignedInRegister::folder()
{
    // Looking the runtime location up checks its folder on disk each time; it only moves
    // with the environment.
    static std::mutex guard;
    static QByteArray environment;
    static QString cached;
    const QByteArray current = qgetenv("XDG_RUNTIME_DIR");
    std::lock_guard<std::mutex> locker(guard);
    if (cached.isEmpty() || current != environment) {
        environment = current;
        cached = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
                 QStringLiteral("/lumora-register");
    }
    return cached;
}

int SignedInRegister::lockWaitMs()
{
    return kLockWaitMs;
}

bool SignedInRegister::useSegment()
{
    // The key file lies in the user's own folder, which the table's lock has just checked.
    const QString keyFile = folder() + QLatin1Char('/') + key();
    // An attached handle already went through the check below for this key file.
    if (m_segment.isAttached() && m_segment.keyFile() == keyFile)
        return true;
    if (!Platform::PrivateFolder::isOwnFileOrMissing(keyFile)) {
        qDebug() << "fileio: register key file is not a plain file of this user:" << keyFile;
        return false;
    }
    m_segment.setKeyFile(keyFile);
    return true;
}

namespace {

bool hasEntry(const QString &text, const QString &name)
{
    const QStringList parts = registerParts(text);
    for (int i = 1; i < parts.size(); ++i) {
        if (parts.at(i) == name)
            return true;
    }
    return false;
}

// Logs why the segment is not used; true when it is attached.
bool attached(RegisterSegment::Result result, const RegisterSegment &segment)
{
    switch (result) {
    case RegisterSegment::Result::Attached:
        return true;
    case RegisterSegment::Result::Missing:
        qDebug() << QObject::tr("fileio: can not attach shared Memory");
        break;
    case RegisterSegment::Result::Foreign:
        qDebug() << "fileio: register segment not trusted, register unknown:" << segment.keyFile()
                 << segment.errorText();
        break;
    case RegisterSegment::Result::Failed:
        qDebug() << "fileio: register segment unusable, register unknown:" << segment.keyFile()
                 << segment.errorText();
        break;
    }
    return false;
}

} // namespace

bool SignedInRegister::readLocked(QString *text)
{
    // A handle kept attached by an earlier write stays attached: detaching the last handle
    // would destroy the register while its writer still runs.
    const bool wasAttached = m_segment.isAttached();
    const RegisterSegment::Result result = m_segment.attach(false, kRegisterBytes);
    if (!attached(result, m_segment)) {
        // No segment at all is an empty register; anything else is not known.
        text->clear();
        return result == RegisterSegment::Result::Missing;
    }
    *text = currentText(m_segment);
    LogLine().label(QLatin1String("exereadsharememory:")).quoted(*text).send(qDebug());
    if (!wasAttached)
        m_segment.detach();
    return true;
}

QString SignedInRegister::read()
{
    RegisterGuard guard;
    QString text;
    if (guard.locked() && useSegment())
        readLocked(&text);
    return text;
}

bool SignedInRegister::storeLocked(const QString &struser)
{
    bool created = false;
    if (!attached(m_segment.attach(true, kRegisterBytes, &created), m_segment)) {
        qDebug() << "fileio: register not written:" << struser;
        return false;
    }
    if (created)
        qDebug() << "shareMemory.create successful";
    else
        LogLine()
            .label(QLatin1String("shareMemory.create error(code 4 for AlreadyExists):"))
            .number(4)
            .send(qDebug());
    const QString text = currentText(m_segment) + kEntryMark + struser;
    if (!storeLogged(m_segment, text, QLatin1String("exesavesharememory memcpy OK:"))) {
        qDebug() << "fileio: register full, entry refused:" << struser << "needs"
                 << RegisterCodec::encode(text).size() + 1 << "of" << kRegisterBytes;
        return false;
    }
    RegisterTable::instance().add(RegisterCodec::encode(struser));
    RegisterTable::instance().checked(m_segment);
    return true;
}

bool SignedInRegister::store(const QString &struser)
{
    RegisterGuard guard;
    if (!guard.locked() || !useSegment()) {
        qDebug() << "fileio: register not written:" << struser;
        return false;
    }
    return storeLocked(struser);
}

bool SignedInRegister::remove(const QString &struser)
{
    if (struser.isEmpty())
        return true;
    RegisterGuard guard;
    if (!guard.locked() || !useSegment()) {
        qDebug() << "fileio: register not written:" << struser;
        return false;
    }
    const RegisterSegment::Result result = m_segment.attach(false, kRegisterBytes);
    // Without a segment there is no entry to remove.
    if (result == RegisterSegment::Result::Missing) {
        qDebug() << QObject::tr("fileio: can not attach shared Memory");
        return true;
    }
    if (!attached(result, m_segment)) {
        qDebug() << "fileio: register not written:" << struser;
        return false;
    }
    // Without the user's entries the text is never longer than what the register held.
    const QString text = withoutEntries(currentText(m_segment), struser);
    storeLogged(m_segment, text, QLatin1String("----- exequitsharememory memcpy OK:"));
    RegisterTable::instance().removeAll(RegisterCodec::encode(struser));
    RegisterTable::instance().checked(m_segment);
    return true;
}

SignedInRegister::Presence SignedInRegister::look(const QString &struser)
{
    if (struser.isEmpty())
        return Presence::Absent;
    RegisterGuard guard;
    QString text;
    const bool known = guard.locked() && useSegment() && readLocked(&text);
    LogLine()
        .label(QLatin1String("findstrusersharememory str:"))
        .quoted(text)
        .label(QLatin1String("struser:"))
        .quoted(struser)
        .send(qDebug());
    if (!known) {
        qDebug() << "fileio: register cannot tell whether the user is signed in:" << struser;
        return Presence::Unknown;
    }
    return hasEntry(text, struser) ? Presence::Present : Presence::Absent;
}

bool SignedInRegister::find(const QString &struser)
{
    return look(struser) == Presence::Present;
}

SignedInRegister::Claim SignedInRegister::claim(const QString &struser)
{
    RegisterGuard guard;
    QString text;
    if (struser.isEmpty() || !guard.locked() || !useSegment() || !readLocked(&text)) {
        qDebug() << "fileio: register cannot tell whether the user is signed in, entry not made:"
                 << struser;
        return Claim::Unknown;
    }
    if (hasEntry(text, struser)) {
        qDebug() << "fileio: user already in the register:" << struser;
        return Claim::Taken;
    }
    return storeLocked(struser) ? Claim::Stored : Claim::Unknown;
}
