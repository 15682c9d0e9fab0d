#include "shell/fileio.h"

#include "shell/gb2312.h"

#include "platform/autostart.h"
#include "platform/filelock.h"
#include "platform/versionmark.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QSharedMemory>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QTextCodec>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <cstring>
#include <memory>

// The register's liveness. The register's text says nothing about who wrote an entry, so a
// client that crashes would leave its user signed in for as long as any other client keeps
// the segment. Next to the text, every entry has a record file in registerRecordFolder(),
// named after a digest of the user name, that the writing process holds locked for as long
// as it runs; the system drops that lock when the process ends, however it ends. Under the
// register's lock, each access counts the held records per name and keeps no more entries of
// a name than there are live records for it; records of ended processes are removed. The
// text keeps its format, so every reader of the segment sees the same register.
//
// The same folder holds the file whose lock serialises every access of this client's
// processes: QSharedMemory::create() resets the segment's semaphore even when the segment
// exists, so while one process creates, the segment's own lock lets a second one in. The lock
// file also counts changes to the records, so a process lists the folder again only when
// another one has added or removed a record.

struct FileIo::DesktopState : QObject
{
    explicit DesktopState(QObject *parent) : QObject(parent), segment(FileIo::registerKey()) {}
    ~DesktopState() override
    {
        if (player && player->state() != QProcess::NotRunning) {
            player->kill();
            player->waitForFinished(3000);
        }
    }

    QSharedMemory segment;
    QSoundEffect *sound = nullptr;
    QProcess *player = nullptr;
};

namespace {

const int kRegisterBytes = 1000;
const QString kEntryMark = QStringLiteral("----");
const QString kRecordPrefix = QStringLiteral("entry-");

QTextCodec *registerCodec()
{
    return Gb2312::codec();
}

// The name as it reads back from the register's bytes.
QString storedForm(const QString &name)
{
    return registerCodec()->toUnicode(registerCodec()->fromUnicode(name));
}

// Records are named after a digest of the name: a name may be longer than a file name.
QString nameDigest(const QString &storedName)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(storedName.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// The records of this client's processes, seen from this process. Main thread only.
class RegisterRecords
{
public:
    static RegisterRecords &instance()
    {
        static RegisterRecords records;
        return records;
    }

    // Takes the lock shared by the client's processes; false when the folder is unusable,
    // which leaves the segment's own lock as the only guard and the entries unchecked.
    bool lock()
    {
        // The folder follows the temporary location; looking that up resolves links, so it
        // is done again only when the environment changes. The lock file is checked to be
        // still in place once a second (a temporary-file cleaner may have removed it).
        const QByteArray environment = qgetenv("TMPDIR");
        if (!m_lock || environment != m_environment ||
            (m_checked.hasExpired(1000) && !m_lock->isCurrent())) {
            m_environment = environment;
            reset(FileIo::registerRecordFolder());
            if (!QDir().mkpath(m_folder)) {
                qDebug() << "fileio: register folder unavailable:" << m_folder;
                return false;
            }
            m_lock = std::make_unique<Platform::FileLock>(m_folder + QStringLiteral("/lock"));
        }
        if (m_checked.hasExpired(1000) || !m_checked.isValid())
            m_checked.start();
        if (!m_lock->lock()) {
            qDebug() << "fileio: register lock unavailable:" << m_lock->path();
            return false;
        }
        m_fresh = false;
        return true;
    }
    void unlock()
    {
        if (m_lock)
            m_lock->unlock();
    }

    // Live records per name digest; records of ended processes are removed. Locked only.
    QHash<QString, int> liveCounts()
    {
        refresh();
        QHash<QString, int> counts;
        bool removed = false;
        for (auto it = m_records.begin(); it != m_records.end();) {
            if (!it->own && !Platform::FileLock::isHeld(it->path)) {
                QFile::remove(it->path);
                it = m_records.erase(it);
                removed = true;
                continue;
            }
            counts[it->digest] += 1;
            ++it;
        }
        if (removed)
            changed();
        return counts;
    }

    // Records for the entries that storing the name adds: one, unless the name itself
    // holds the entry mark.
    void add(const QString &name)
    {
        refresh();
        const QStringList entries = storedForm(name).split(kEntryMark, Qt::KeepEmptyParts);
        for (const QString &entry : entries) {
            const QString digest = nameDigest(entry);
            const QString path = m_folder + QLatin1Char('/') + kRecordPrefix + digest +
                                 QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128);
            auto held = std::make_shared<Platform::FileLock>(path);
            if (!held->tryLock()) {
                qDebug() << "fileio: register record not written:" << path;
                QFile::remove(path);
                continue;
            }
            m_records.append({path, digest, true, held});
        }
        changed();
    }

    // Every record of the name, this process's and others'.
    void removeAll(const QString &name)
    {
        refresh();
        const QString digest = nameDigest(storedForm(name));
        bool removed = false;
        for (auto it = m_records.begin(); it != m_records.end();) {
            if (it->digest != digest) {
                ++it;
                continue;
            }
            QFile::remove(it->path);
            it = m_records.erase(it);
            removed = true;
        }
        if (removed)
            changed();
    }

private:
    struct Record
    {
        QString path;
        QString digest;
        bool own;
        std::shared_ptr<Platform::FileLock> held;
    };

    void reset(const QString &folder)
    {
        m_folder = folder;
        m_lock.reset();
        m_listed = false;
        // Held records stay held: they vouch for entries this process wrote.
        QVector<Record> own;
        for (const Record &record : qAsConst(m_records)) {
            if (record.own)
                own.append(record);
        }
        m_records = own;
    }

    // Lists the folder again when another process has changed it since the last listing.
    void refresh()
    {
        if (m_fresh)
            return;
        m_fresh = true;
        const quint64 counter = m_lock->readCounter();
        if (m_listed && counter == m_counter)
            return;
        QHash<QString, Record> own;
        for (const Record &record : qAsConst(m_records)) {
            if (record.own)
                own.insert(record.path, record);
        }
        m_records.clear();
        const QDir folder(m_folder);
        const QStringList files = folder.entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
        for (const QString &file : files) {
            if (!file.startsWith(kRecordPrefix))
                continue;
            const int end = file.indexOf(QLatin1Char('-'), kRecordPrefix.size());
            if (end < 0)
                continue;
            const QString path = folder.filePath(file);
            const Record mine = own.value(path);
            m_records.append({path, file.mid(kRecordPrefix.size(), end - kRecordPrefix.size()),
                              mine.own, mine.held});
        }
        m_counter = counter;
        m_listed = true;
    }

    void changed()
    {
        m_counter += 1;
        m_lock->writeCounter(m_counter);
    }

    QByteArray m_environment;
    QString m_folder;
    QElapsedTimer m_checked;
    bool m_fresh = false;
    std::unique_ptr<Platform::FileLock> m_lock;
    QVector<Record> m_records;
    quint64 m_counter = 0;
    bool m_listed = false;
};

// Players started by any FileIo object of this process.
QList<QPointer<QProcess>> &clientPlayers()
{
    static QList<QPointer<QProcess>> players;
    return players;
}

// Holds the lock of the client's processes for one register access.
class RegisterGuard
{
public:
    RegisterGuard() : m_locked(RegisterRecords::instance().lock()) {}
    ~RegisterGuard()
    {
        if (m_locked)
            RegisterRecords::instance().unlock();
    }
    bool recordsUsable() const { return m_locked; }

private:
    bool m_locked;
};

QString segmentText(const QSharedMemory &segment)
{
    const char *data = static_cast<const char *>(segment.constData());
    const int length = static_cast<int>(qstrnlen(data, static_cast<size_t>(segment.size())));
    return registerCodec()->toUnicode(data, length);
}

// Writes the text and its zero byte; false, and nothing written, when it does not fit.
bool setSegmentText(QSharedMemory &segment, const QString &text, int *bytesCopied)
{
    const QByteArray bytes = registerCodec()->fromUnicode(text);
    if (bytes.size() + 1 > segment.size())
        return false;
    char *data = static_cast<char *>(segment.data());
    std::memcpy(data, bytes.constData(), static_cast<size_t>(bytes.size()));
    data[bytes.size()] = '\0';
    *bytesCopied = bytes.size() + 1;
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
// Called with both locks held.
QString currentText(QSharedMemory &segment, bool recordsUsable)
{
    const QString text = segmentText(segment);
    if (!recordsUsable || text.isEmpty())
        return text;
    QHash<QString, int> live = RegisterRecords::instance().liveCounts();
    const QStringList parts = registerParts(text);
    QStringList kept{parts.first()};
    for (int i = 1; i < parts.size(); ++i) {
        int &count = live[nameDigest(parts.at(i))];
        if (count > 0) {
            --count;
            kept.append(parts.at(i));
        }
    }
    if (kept.size() == parts.size())
        return text;
    const QString current = kept.join(kEntryMark);
    int bytes = 0;
    if (setSegmentText(segment, current, &bytes))
        qDebug() << "fileio: register entries of ended clients dropped:" << text << "->" << current;
    return current;
}

void endClientPlayers()
{
    QList<QPointer<QProcess>> &players = clientPlayers();
    for (const QPointer<QProcess> &player : players) {
        if (player && player->state() != QProcess::NotRunning)
            player->close();
    }
    players.removeAll(QPointer<QProcess>());
}

} // namespace

FileIo::DesktopState *FileIo::desktopState()
{
    if (!m_desktop)
        m_desktop = new DesktopState(this);
    return m_desktop;
}

QString FileIo::registerKey()
{
    return QStringLiteral("mcscejLviGpq");
}

QString FileIo::registerRecordFolder()
{
    return QDir::tempPath() + QStringLiteral("/lumora-register-") + registerKey();
}

QString FileIo::musicPlayerProgram()
{
    const QFileInfo beside(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/ffmpeg/ffplay"));
    if (beside.isFile() && beside.isExecutable())
        return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(QStringLiteral("ffplay"));
}

QString FileIo::autoRunName()
{
    return QStringLiteral("KVT");
}

QString FileIo::exereadsharememory()
{
    RegisterGuard guard;
    QSharedMemory &segment = desktopState()->segment;
    if (segment.key() != registerKey())
        segment.setKey(registerKey());
    // A handle kept attached by an earlier write stays attached: detaching the last handle
    // would destroy the register while its writer still runs.
    const bool wasAttached = segment.isAttached();
    if (!wasAttached && !segment.attach(QSharedMemory::ReadWrite)) {
        qDebug() << tr("fileio: can not attach shared Memory");
        return QString();
    }
    segment.lock();
    const QString text = currentText(segment, guard.recordsUsable());
    qDebug() << "exereadsharememory:" << text;
    segment.unlock();
    if (!wasAttached)
        segment.detach();
    return text;
}

void FileIo::exesavesharememory(QString struser)
{
    RegisterGuard guard;
    QSharedMemory &segment = desktopState()->segment;
    if (segment.key() != registerKey())
        segment.setKey(registerKey());
    bool created = false;
    if (!segment.isAttached() && !segment.attach(QSharedMemory::ReadWrite)) {
        created = segment.create(kRegisterBytes, QSharedMemory::ReadWrite);
        if (created)
            qDebug() << "shareMemory.create successful";
        else
            qDebug() << "shareMemory.create error(code 4 for AlreadyExists):" << segment.error();
    } else {
        qDebug() << "shareMemory.create error(code 4 for AlreadyExists):"
                 << QSharedMemory::AlreadyExists;
    }
    if (!segment.isAttached()) {
        qDebug() << tr("fileio: can not attach shared Memory");
        return;
    }

    segment.lock();
    if (created)
        std::memset(segment.data(), 0, static_cast<size_t>(segment.size()));
    const QString text = currentText(segment, guard.recordsUsable()) + kEntryMark + struser;
    qDebug() << "prepare the from str:" << text;
    int bytes = 0;
    if (!setSegmentText(segment, text, &bytes)) {
        qDebug() << "fileio: register full, entry refused:" << struser << "needs"
                 << registerCodec()->fromUnicode(text).size() + 1 << "of" << segment.size();
        segment.unlock();
        return;
    }
    qDebug() << "from_size:" << bytes << " shareMemory.size:" << segment.size();
    qDebug() << "exesavesharememory memcpy OK:" << segmentText(segment);
    if (guard.recordsUsable())
        RegisterRecords::instance().add(struser);
    segment.unlock();
}

void FileIo::exequitsharememory(QString struser)
{
    if (struser.isEmpty())
        return;
    RegisterGuard guard;
    QSharedMemory &segment = desktopState()->segment;
    if (segment.key() != registerKey())
        segment.setKey(registerKey());
    if (!segment.isAttached() && !segment.attach(QSharedMemory::ReadWrite)) {
        qDebug() << tr("fileio: can not attach shared Memory");
        return;
    }
    segment.lock();
    const QString text = withoutEntries(currentText(segment, guard.recordsUsable()), struser);
    qDebug() << "prepare the from str:" << text;
    int bytes = 0;
    setSegmentText(segment, text, &bytes);
    qDebug() << "from_size:" << bytes << " shareMemory.size:" << segment.size();
    qDebug() << "----- exequitsharememory memcpy OK:" << segmentText(segment);
    if (guard.recordsUsable())
        RegisterRecords::instance().removeAll(struser);
    segment.unlock();
}

bool FileIo::findstrusersharememory(QString struser)
{
    if (struser.isEmpty())
        return false;
    const QString text = exereadsharememory();
    qDebug() << "findstrusersharememory str:" << text << "struser:" << struser;
    const QStringList parts = registerParts(text);
    for (int i = 1; i < parts.size(); ++i) {
        if (parts.at(i) == struser)
            return true;
    }
    return false;
}

void FileIo::autoRun(bool _bReg)
{
    const QString name = autoRunName();
    const QString command = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    if (_bReg) {
        qDebug() << "写入注册表\n:" << name << command;
        if (!Platform::AutoStart::enable(name, command))
            qDebug() << "写入注册表失败\n:" << Platform::AutoStart::entryPath(name);
    } else {
        if (!Platform::AutoStart::disable(name))
            qDebug() << "打开注册表失败\n:" << Platform::AutoStart::entryPath(name);
        qDebug() << "移除注册表\n:移除" << name << command;
    }
}

void FileIo::setVersion(QString versionNum)
{
    if (!Platform::VersionMark::store(tr("kvt"), versionNum))
        qDebug() << "fileio: version mark not written:" << Platform::VersionMark::filePath();
}

void FileIo::getClipboard()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    const QString text = QGuiApplication::clipboard()->text();
    Q_UNUSED(text)
}

void FileIo::setClipboard(QString str)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QGuiApplication::clipboard()->setText(str);
}

QString FileIo::tobase64string(QString password)
{
    return QString::fromLatin1(password.toUtf8().toBase64());
}

QString FileIo::stringfrombase64(QString filepassword)
{
    QByteArray bytes = QByteArray::fromBase64(filepassword.toUtf8());
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

namespace {

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

QString FileIo::percentEncoding2ByteArray(QString strInput)
{
    QByteArray bytes;
    const int length = strInput.size();
    int i = 0;
    while (i < length) {
        const QChar c = strInput.at(i);
        if (c == QLatin1Char('%') && i + 2 < length) {
            const int high = hexValue(strInput.at(i + 1));
            const int low = hexValue(strInput.at(i + 2));
            bytes.append(high < 0 || low < 0 ? '\0' : static_cast<char>(high * 16 + low));
            i += 3;
            continue;
        }
        // A surrogate pair is one character.
        const int units =
            c.isHighSurrogate() && i + 1 < length && strInput.at(i + 1).isLowSurrogate() ? 2 : 1;
        bytes.append(strInput.mid(i, units).toUtf8());
        i += units;
    }
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

QString FileIo::utf8fu(QString str)
{
    const int zero = str.indexOf(QChar(0));
    if (zero >= 0)
        str.truncate(zero);
    return QString::fromUtf8(str.toUtf8());
}

void FileIo::warningtone()
{
    DesktopState *d = desktopState();
    if (!d->sound)
        d->sound = new QSoundEffect(d);
    d->sound->setSource(QUrl::fromLocalFile(QCoreApplication::applicationDirPath() +
                                            QStringLiteral("/mysound/msg.wav")));
    d->sound->setVolume(1.0);
    d->sound->play();
}

void FileIo::playmusic(QString filename)
{
    endClientPlayers();
    DesktopState *d = desktopState();
    if (!d->player) {
        d->player = new QProcess(d);
        // Nobody reads the player's chatter; kept, it would pile up for as long as it plays.
        d->player->setStandardOutputFile(QProcess::nullDevice());
        d->player->setStandardErrorFile(QProcess::nullDevice());
    }
    d->player->close();
    qDebug() << tr("-------------start ffplay -----------");
    const QString program = musicPlayerProgram();
    if (program.isEmpty()) {
        qDebug() << "fileio: no ffplay beside the program nor on the PATH";
        return;
    }
    d->player->start(program,
                     {QStringLiteral("-i"), QStringLiteral("-autoexit"), QStringLiteral("-vn"),
                      QStringLiteral("-nodisp"), filename},
                     QIODevice::ReadWrite);
    if (!clientPlayers().contains(d->player))
        clientPlayers().append(d->player);
}

void FileIo::stopmusic()
{
    endClientPlayers();
    if (m_desktop && m_desktop->player)
        m_desktop->player->close();
}

QString FileIo::getCurrTime()
{
    return QString::number(QDateTime::currentSecsSinceEpoch());
}

QString FileIo::getCurrTimestr()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

void FileIo::setwindowAcceptDrops(QWidget *parent)
{
    if (parent)
        parent->setAcceptDrops(true);
}

void FileIo::WriteLogString(QString strlog)
{
    Q_UNUSED(strlog)
}

void FileIo::WriteLogint(short intlog)
{
    Q_UNUSED(intlog)
}

void FileIo::setInit() {}
