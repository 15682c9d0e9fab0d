#include "shell/recordstore.h"

#include "platform/confinedpath.h"
#include "platform/filestamp.h"
#include "platform/stagedfile.h"
#include "shell/datawrite.h"
#include "shell/recordlock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QHash>
#include <QLockFile>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ParsedFile
{
    // The file state that the values belong to; a default-made stamp has current() parse the file
    // again.
    Platform::FileStamp stamp;
    QHash<QString, QString> values; // "group/key" -> value
    int sections = 0;               // section headers in the file
    int groups = 0;                 // distinct groups among them
};

struct PendingWrite
{
    QString group, key, value;
};

struct PendingFile
{
    QList<PendingWrite> writes;
    bool rewrite = false;
};

// Recursive: finding the folder of a file may read setting.ini, whose reads look at the
// writes that wait.
QRecursiveMutex g_mutex;
QHash<QString, ParsedFile> g_files;
// Writes waiting for their file's lock, in the order they were made; guarded by g_mutex.
QHash<QString, PendingFile> g_pending;
QTimer *g_retry = nullptr; // main thread only
bool g_exitHooked = false;

QString fullKey(const QString &strGroup, const QString &strKey)
{
    // Normalising after the join also collapses slashes where group and key meet: group "a" and
    // key "/b/" give "a/b".
    return RecordStore::normalizedKey(strGroup + QLatin1Char('/') + strKey);
}

int countSections(const QByteArray &content)
{
    // A header counts only as the first byte of the file or right after a newline, so a "[" inside
    // a value is not taken for one.
    int count = content.startsWith('[') ? 1 : 0;
    for (int at = content.indexOf("\n["); at >= 0; at = content.indexOf("\n[", at + 2))
        ++count;
    return count;
}

// Brings the parsed copy up to date with the file; the caller holds g_mutex.
ParsedFile &current(const QString &strFile)
{
    // The reference points into the hash, so callers must be done with it before g_files gains or
    // loses an entry.
    ParsedFile &parsed = g_files[strFile];
    const Platform::FileStamp before = Platform::fileStamp(strFile);
    if (before == parsed.stamp && before.exists)
        return parsed;
    parsed = ParsedFile();
    // A missing file leaves an empty copy, and its stamp without exists is what makes setValue()
    // let QSettings create the file.
    if (!before.exists) {
        parsed.stamp = before;
        return parsed;
    }
    QFile file(strFile);
    // QSettings merges sections of the same name, so repeated headers can be counted only in the
    // raw bytes.
    if (file.open(QIODevice::ReadOnly))
        parsed.sections = countSections(file.readAll());
    QSettings settings(strFile, QSettings::IniFormat);
    QSet<QString> groups;
    for (const QString &key : settings.allKeys()) {
        parsed.values.insert(key, settings.value(key).toString());
        groups.insert(key.section(QLatin1Char('/'), 0, 0));
    }
    parsed.groups = groups.size();
    // A file that changed while it was read is parsed again next time.
    const Platform::FileStamp after = Platform::fileStamp(strFile);
    parsed.stamp = after == before ? before : Platform::FileStamp();
    return parsed;
}

void appendHex(QByteArray &out, uint ch)
{
    out += "\\x";
    out += QByteArray::number(ch, 16);
}

} // namespace

namespace RecordStore {

// "/a//b/" becomes "a/b". A key made only of slashes becomes empty, which setValue() refuses.
QString normalizedKey(const QString &strKey)
{
    QString out;
    out.reserve(strKey.size());
    for (const QChar c : strKey) {
        if (c == QLatin1Char('/') && (out.isEmpty() || out.endsWith(QLatin1Char('/'))))
            continue;
        out += c;
    }
    // The loop lets no two slashes follow each other, so one chop is enough.
    if (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

// "a b/中" becomes a%20b\%U4E2D: the slash turns into a backslash, other characters up to 0xFF into
// two hex digits and higher ones into four.
QByteArray escapedKey(const QString &strKey)
{
    QByteArray out;
    out.reserve(strKey.size() * 3 / 2);
    for (const QChar c : strKey) {
        const uint ch = c.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                   (ch >= '0' && ch <= '9') || ch == '_' || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += QByteArray::number(ch, 16).rightJustified(2, '0').toUpper();
        } else {
            out += "%U";
            out += QByteArray::number(ch, 16).rightJustified(4, '0').toUpper();
        }
    }
    return out;
}

QByteArray escapedValue(const QString &strValue)
{
    // Texts holding a NUL, or starting with "@", are marked so they do not read as a
    // typed value.
    QString text = strValue;
    // "@home" is stored as "@@home".
    if (text.contains(QChar::Null))
        text = QStringLiteral("@String(") + text + QLatin1Char(')');
    else if (text.startsWith(QLatin1Char('@')))
        text.prepend(QLatin1Char('@'));
    QByteArray out;
    out.reserve(text.size() * 3 / 2);
    bool needsQuotes = false;
    // A reader would take a hex digit right after a \x escape as part of it, so that digit is
    // escaped as well. The flag stays set through a run of digits: "é12" becomes \xe9\x31\x32.
    bool escapeNextIfDigit = false;
    for (const QChar c : text) {
        const uint ch = c.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        if (escapeNextIfDigit &&
            ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) {
            appendHex(out, ch);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0':
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1F || ch >= 0x7F) {
                appendHex(out, ch);
                escapeNextIfDigit = true;
            } else {
                out += char(ch);
            }
        }
    }
    // Without quotes a comma would read back as a list, a semicolon as the start of a comment, and
    // outer spaces would be trimmed.
    if (needsQuotes || (!out.isEmpty() && (out.startsWith(' ') || out.endsWith(' ')))) {
        out.prepend('"');
        out += '"';
    }
    return out;
}

} // namespace RecordStore

namespace {

// One section holding one value, in the INI text QSettings writes and reads.
QByteArray sectionText(const QString &strGroup, const QString &strKey, const QString &strValue)
{
    // Each write carries its own header, so it can be appended whatever section the file ends in.
    return "[" + RecordStore::escapedKey(strGroup) + "]\n" +
           RecordStore::escapedKey(RecordStore::normalizedKey(strKey)) + "=" +
           RecordStore::escapedValue(strValue) + "\n";
}

enum class Outcome { Written, Busy, Refused };

// Rewrites the file whole with the writes applied, as QSettings formats it: QSettings
// writes a copy in a private temporary folder (its own lock there is uncontended, since
// the caller holds the real one), and the result replaces the file under its name.
bool rewrite(int iFolder, const QString &strName, const QByteArray &content,
             const QList<PendingWrite> &writes, QString *error)
{
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString copy = scratch.filePath(QStringLiteral("copy.ini"));
    {
        QFile file(copy);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            *error = QStringLiteral("temporary copy not written");
            return false;
        }
    }
    {
        QSettings settings(copy, QSettings::IniFormat);
        for (const PendingWrite &write : writes) {
            settings.beginGroup(write.group);
            settings.setValue(write.key, write.value);
            settings.endGroup();
        }
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            *error = QStringLiteral("not written");
            return false;
        }
    }
    QFile file(copy);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("temporary copy not read");
        return false;
    }
    const QByteArray result = file.readAll();
    Platform::StagedFile staged;
    if (!staged.open(iFolder, strName, error))
        return false;
    if (!staged.write(result.constData(), result.size()) || !staged.commit()) {
        *error = QStringLiteral("not written");
        return false;
    }
    return true;
}

// Appends the sections of the writes (after a line break when the file's last line has
// none); false when the file cannot take them.
bool append(int iFolder, const QString &strName, const QByteArray &sections, QString *error)
{
    const int fd = Platform::ConfinedPath::openFile(iFolder, strName, O_RDWR | O_APPEND, error);
    if (fd < 0)
        return false;
    QByteArray out = sections;
    struct stat info;
    char last = '\n';
    if (::fstat(fd, &info) == 0 && info.st_size > 0 &&
        ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n')
        out.prepend('\n');
    const char *data = out.constData();
    qint64 left = out.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, data, size_t(left));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;
        data += done;
        left -= done;
    }
    ::close(fd);
    if (left > 0)
        *error = QStringLiteral("not all written");
    return left == 0;
}

// Rewrites the file whole with its current content read first; the caller holds its lock.
bool rewriteCurrent(int iFolder, const QString &strName, const QList<PendingWrite> &writes,
                    QString *error)
{
    QByteArray content;
    bool missing = false;
    return Platform::ConfinedPath::readFile(iFolder, strName, &content, &missing, error) &&
           rewrite(iFolder, strName, content, writes, error);
}

// Writes the file's waiting writes under its lock, waiting for the lock up to iWaitMs; the
// caller holds g_mutex.
Outcome writeOut(const QString &strFile, const PendingFile &pending, int iWaitMs)
{
    QString error;
    const int folder = DataWrite::openFolder(DataWrite::folderOf(strFile), true, &error);
    if (folder < 0)
        return Outcome::Refused;
    const QString name = DataWrite::nameOf(strFile);
    Outcome outcome = Outcome::Refused;
    {
        // The lock is taken in the folder just opened, whatever becomes of its path.
        QLockFile lock(Platform::ConfinedPath::pathThrough(folder, name + QStringLiteral(".lock")));
        if (!RecordLock::acquire(lock, iWaitMs)) {
            const bool busy = lock.error() == QLockFile::LockFailedError;
            ::close(folder);
            if (!busy)
                qDebug() << "记录文件锁无法创建，写入未完成" << strFile;
            return busy ? Outcome::Busy : Outcome::Refused;
        }
        struct stat info;
        const bool found =
            ::fstatat(folder, QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        const bool missing = !found && errno == ENOENT;
        if (!missing && (!found || !S_ISREG(info.st_mode))) {
            error = QStringLiteral("a link or not a plain file");
            qDebug() << "拒绝写入" << strFile << error;
        } else if (pending.rewrite || missing) {
            if (rewriteCurrent(folder, name, pending.writes, &error))
                outcome = Outcome::Written;
            g_files.remove(strFile);
        } else {
            ParsedFile &parsed = current(strFile);
            QByteArray sections;
            for (const PendingWrite &write : pending.writes)
                sections += sectionText(write.group, write.key, write.value);
            const int added = countSections(sections);
            if (parsed.sections + added - parsed.groups > qMax(256, parsed.values.size())) {
                // Many superseded sections: the file is written out whole, compactly.
                if (rewriteCurrent(folder, name, pending.writes, &error))
                    outcome = Outcome::Written;
                g_files.remove(strFile);
            } else if (append(folder, name, sections, &error)) {
                outcome = Outcome::Written;
                for (const PendingWrite &write : pending.writes)
                    parsed.values.insert(fullKey(write.group, write.key), write.value);
                parsed.sections += added;
                parsed.stamp = Platform::fileStamp(strFile);
            } else {
                parsed.stamp = Platform::FileStamp();
            }
        }
    }
    ::close(folder);
    if (outcome == Outcome::Refused)
        qDebug() << "记录写入失败" << strFile << error;
    return outcome;
}

// Writes what waits for every file; the caller holds g_mutex. True when nothing waits.
bool writePending(int iWaitMs)
{
    for (auto it = g_pending.begin(); it != g_pending.end();) {
        if (writeOut(it.key(), it.value(), iWaitMs) == Outcome::Busy)
            ++it;
        else
            it = g_pending.erase(it);
    }
    return g_pending.isEmpty();
}

void retryOnTimer();

// Starts the retry timer on the main thread; callable from any thread.
void scheduleRetry()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (!g_exitHooked) {
        g_exitHooked = true;
        qAddPostRoutine([] {
            if (!RecordStore::flush(RecordLock::exitWaitMs()))
                qDebug() << "退出时记录文件仍被占用，写入未完成";
        });
    }
    QMetaObject::invokeMethod(
        app,
        [app] {
            if (!g_retry) {
                g_retry = new QTimer(app);
                g_retry->setSingleShot(true);
                g_retry->setInterval(100);
                QObject::connect(g_retry, &QTimer::timeout, app, retryOnTimer);
            }
            if (!g_retry->isActive())
                g_retry->start();
        },
        Qt::QueuedConnection);
}

void retryOnTimer()
{
    QMutexLocker locker(&g_mutex);
    if (!writePending(RecordLock::momentMs()))
        g_retry->start();
}

} // namespace

namespace RecordStore {

QString value(const QString &strFile, const QString &strGroup, const QString &strKey)
{
    QMutexLocker locker(&g_mutex);
    QString waiting;
    if (pendingValue(strFile, strGroup, strKey, &waiting))
        return waiting;
    return current(strFile).values.value(fullKey(strGroup, strKey));
}

bool pendingValue(const QString &strFile, const QString &strGroup, const QString &strKey,
                  QString *strValue)
{
    QMutexLocker locker(&g_mutex);
    const auto it = g_pending.constFind(strFile);
    if (it == g_pending.constEnd())
        return false;
    const QString key = fullKey(strGroup, strKey);
    for (int i = it->writes.size() - 1; i >= 0; --i) {
        const PendingWrite &write = it->writes.at(i);
        if (fullKey(write.group, write.key) == key) {
            *strValue = write.value;
            return true;
        }
    }
    return false;
}

void setValue(const QString &strFile, const QString &strGroup, const QString &strKey,
              const QString &strValue, Mode mode)
{
    if (normalizedKey(strKey).isEmpty())
        return;
    QMutexLocker locker(&g_mutex);
    PendingFile &pending = g_pending[strFile];
    pending.writes.append(PendingWrite{strGroup, strKey, strValue});
    pending.rewrite = pending.rewrite || mode == Mode::Rewrite;
    // Earlier writes wait for the lock already: this one joins them, in order, and the
    // timer writes them all, so a burst of writes costs the window one moment, not one each.
    if (pending.writes.size() > 1)
        return;
    // Writes made earlier and still waiting go first, so a later value is never overwritten
    // by an earlier one.
    switch (writeOut(strFile, pending, RecordLock::momentMs())) {
    case Outcome::Busy:
        qDebug() << "文件被其他进程锁定，稍后写入" << strFile;
        scheduleRetry();
        break;
    case Outcome::Written:
    case Outcome::Refused:
        g_pending.remove(strFile);
        break;
    }
}

bool flush(int iWaitMs)
{
    QMutexLocker locker(&g_mutex);
    return writePending(iWaitMs);
}

} // namespace RecordStore
