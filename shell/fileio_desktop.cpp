#include "shell/fileio.h"

#include "platform/autostart.h"
#include "platform/filelock.h"
#include "platform/versionmark.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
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

// The register's liveness. The register's text says nothing about who wrote an entry, so a
// client that crashes would leave its user signed in for as long as any other client keeps
// the segment. Next to the text, every entry has a record file in registerRecordFolder(),
// named after the user, that the writing process holds locked for as long as it runs; the
// system drops that lock when the process ends, however it ends. Under the register's lock,
// each access counts the held records per name and keeps no more entries of a name than
// there are live records for it; records of ended processes are removed. The text keeps its
// format, so every reader of the segment sees the same register.
//
// The same folder holds the file whose lock serialises every access of this client's
// processes: QSharedMemory::create() resets the segment's semaphore when the segment already
// exists, so that lock alone does not keep two processes apart while one of them creates.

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
    static QTextCodec *const codec = QTextCodec::codecForName("GB2312");
    return codec;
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

QString recordStem(const QString &name)
{
    return kRecordPrefix + nameDigest(storedForm(name)) + QLatin1Char('-');
}

// Records held by this process, by user name. Only the main thread touches them.
QMultiHash<QString, Platform::FileLock *> &ownRecords()
{
    static QMultiHash<QString, Platform::FileLock *> records;
    return records;
}

// Players started by any FileIo object of this process.
QList<QPointer<QProcess>> &clientPlayers()
{
    static QList<QPointer<QProcess>> players;
    return players;
}

// Serialises the register's accesses among the client's processes; a folder that cannot be
// made leaves the segment's own lock as the only guard.
class RegisterGuard
{
public:
    RegisterGuard()
        : m_usable(QDir().mkpath(FileIo::registerRecordFolder())),
          m_lock(FileIo::registerRecordFolder() + QStringLiteral("/lock"))
    {
        m_usable = m_usable && m_lock.lock();
        if (!m_usable)
            qDebug() << "fileio: register lock unavailable:" << FileIo::registerRecordFolder();
    }
    bool recordsUsable() const { return m_usable; }

private:
    bool m_usable;
    Platform::FileLock m_lock;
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

// Live records per name digest; records whose process has ended are removed.
QHash<QString, int> liveRecordCounts()
{
    QHash<QString, int> counts;
    const QDir folder(FileIo::registerRecordFolder());
    const QStringList files =
        folder.entryList({kRecordPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString &file : files) {
        const QString path = folder.filePath(file);
        if (!Platform::FileLock::isHeld(path)) {
            QFile::remove(path);
            continue;
        }
        const int end = file.indexOf(QLatin1Char('-'), kRecordPrefix.size());
        if (end < 0)
            continue;
        counts[file.mid(kRecordPrefix.size(), end - kRecordPrefix.size())] += 1;
    }
    return counts;
}

// Keeps no more entries of a name than live records for it.
QString withoutEndedEntries(const QString &text)
{
    QHash<QString, int> live = liveRecordCounts();
    const QStringList parts = registerParts(text);
    QStringList kept{parts.first()};
    for (int i = 1; i < parts.size(); ++i) {
        int &count = live[nameDigest(parts.at(i))];
        if (count > 0) {
            --count;
            kept.append(parts.at(i));
        }
    }
    return kept.join(kEntryMark);
}

void addOwnRecord(const QString &name)
{
    const QString path = FileIo::registerRecordFolder() + QLatin1Char('/') + recordStem(name) +
                         QUuid::createUuid().toString(QUuid::Id128);
    auto *record = new Platform::FileLock(path);
    if (!record->tryLock()) {
        qDebug() << "fileio: register record not written:" << path;
        delete record;
        QFile::remove(path);
        return;
    }
    ownRecords().insert(storedForm(name), record);
}

void removeRecords(const QString &name)
{
    const QString stored = storedForm(name);
    for (Platform::FileLock *record : ownRecords().values(stored)) {
        QFile::remove(record->path());
        delete record;
    }
    ownRecords().remove(stored);
    // Entries of other processes for this name are gone from the text too.
    const QDir folder(FileIo::registerRecordFolder());
    for (const QString &file :
         folder.entryList({recordStem(name) + QLatin1Char('*')}, QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(file));
}

// The register's text with the entries of ended processes dropped (and written back).
// Called with both locks held.
QString currentText(QSharedMemory &segment, bool recordsUsable)
{
    const QString text = segmentText(segment);
    if (!recordsUsable)
        return text;
    const QString live = withoutEndedEntries(text);
    int bytes = 0;
    if (live != text && setSegmentText(segment, live, &bytes))
        qDebug() << "fileio: register entries of ended clients dropped:" << text << "->" << live;
    return live;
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
        addOwnRecord(struser);
    segment.unlock();
}

void FileIo::exequitsharememory(QString struser)
{
    if (struser.isEmpty())
        return;
    RegisterGuard guard;
    QSharedMemory &segment = desktopState()->segment;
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
        removeRecords(struser);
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
