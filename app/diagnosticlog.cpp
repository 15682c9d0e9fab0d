#include "app/diagnosticlog.h"

#include "platform/confinedpath.h"
#include "shell/fileio.h"
#include "shell/gb2312.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <cstdio>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kDroppedTexts[] = {
    "Binding loop detected for property", "ReferenceError",
    "isn't a parent or sibling",          "Cannot call method 'connect' of undefined",
    "Can't assign to existing role",      "Cannot specify left",
};

// Qt's sound back-end tries the sound server again and again while there is none, with the
// same lines each time: each is logged once, and the retries go on quietly.
const char *const kSoundServerTexts[] = {
    "PulseAudioService: pa_context_connect() failed",
    "PulseAudioService: Unable to create new pulseaudio context",
    "PulseAudioService: Connection failure",
    "PulseAudioService: Context terminated",
};
QSet<QString> g_saidOnce;

const QString kSignInMarker = QStringLiteral("开始保存到共享内存账号:");
const QString kSwitchUserMarker = QStringLiteral("点击了切换用户");
const QString kReloginMarker = QStringLiteral("点击了重新登录");

// Local time from the epoch clock and the zone's offset, looked up again whenever a new
// minute starts (offsets change only on whole minutes). A full local-time conversion
// for every line costs as much as writing the line. Called under the log lock.
QDateTime systemClock()
{
    static qint64 offsetMinute = std::numeric_limits<qint64>::min();
    static int offsetSeconds = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 minute = now >= 0 ? now / 60000 : (now - 59999) / 60000;
    if (minute != offsetMinute) {
        offsetSeconds = QDateTime::fromMSecsSinceEpoch(now).offsetFromUtc();
        offsetMinute = minute;
    }
    return QDateTime::fromMSecsSinceEpoch(now, Qt::OffsetFromUTC, offsetSeconds);
}

constexpr qint64 kDefaultFileCap = 50 * 1024 * 1024;

// All guarded by the log lock.
DiagnosticLog::Clock g_clock = systemClock;
QString g_userName;
qint64 g_fileCap = kDefaultFileCap;
// The file that got its last line and the size it had then: while it still has that size,
// a line is dropped without reading the file's end.
QString g_fullPath;
qint64 g_fullSize = -1;

QMutex &logLock()
{
    static QMutex lock;
    return lock;
}

const QString &cachedLogFolder()
{
    // The documents location does not change during a run; asking for it per line
    // would read the XDG configuration every time.
    static const QString folder = FileIo::dataFolder() + QStringLiteral("/log");
    return folder;
}

// Opens the day's file for reading and appending, the log folder created when missing,
// without following a link from the data folder down: a link planted at "log" or at the
// day's file cannot send the lines elsewhere. Nothing here may log: the log lock is held.
bool openLogFile(QFile &file, const QString &name)
{
    static const QString data = FileIo::dataFolder();
    static const int cut = data.lastIndexOf(QLatin1Char('/'));
    const QString root = cut > 0 ? data.left(cut) : QStringLiteral("/");
    const QString relative = data.mid(cut + 1) + QStringLiteral("/log");
    QString error;
    const int folder = Platform::ConfinedPath::openFolder(root, relative, true, &error);
    if (folder < 0)
        return false;
    const int fd =
        Platform::ConfinedPath::openFile(folder, name, O_RDWR | O_APPEND | O_CREAT, &error);
    ::close(folder);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadWrite | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

QString levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("Debug:");
    case QtWarningMsg:
        return QStringLiteral("Warning:");
    case QtCriticalMsg:
        return QStringLiteral("Critical:");
    case QtFatalMsg:
        return QStringLiteral("Fatal:");
    default:
        return QString();
    }
}

// "yyyy-MM-dd hh:mm:ss:zzz-ddd" with the system locale's short day name, built by hand:
// parsing the format for every line would cost more than writing the line.
QString timeStamp(const QDateTime &time)
{
    static const QStringList dayNames = [] {
        const QLocale locale = QLocale::system();
        QStringList names;
        for (int day = 1; day <= 7; ++day)
            names << locale.dayName(day, QLocale::ShortFormat);
        return names;
    }();
    const QDate date = time.date();
    const QTime clock = time.time();
    char digits[48];
    std::snprintf(digits, sizeof digits, "%04d-%02d-%02d %02d:%02d:%02d:%03d-", date.year(),
                  date.month(), date.day(), clock.hour(), clock.minute(), clock.second(),
                  clock.msec());
    return QLatin1String(digits) + dayNames.value(date.dayOfWeek() - 1);
}

QByteArray encodeLine(const QString &line)
{
    // GB2312 leaves ASCII as it is; only other text needs the codec.
    for (const QChar c : line) {
        if (c.unicode() >= 0x80)
            return Gb2312::fromUnicode(line);
    }
    return line.toLatin1();
}

bool isDropped(const QString &text)
{
    for (const char *dropped : kDroppedTexts) {
        if (text.contains(QLatin1String(dropped)))
            return true;
    }
    return false;
}

const QString kFullText = QStringLiteral("日志文件已满，今天不再写入");

// Whether the open file's last line is the full line.
bool endsWithFullLine(QFile &file)
{
    static const QByteArray tail = Gb2312::fromUnicode(kFullText) + "\r\n";
    const qint64 size = file.size();
    if (size < tail.size() || !file.seek(size - tail.size()))
        return false;
    return file.read(tail.size()) == tail;
}

} // namespace

void DiagnosticLog::forgetRepeats()
{
    QMutexLocker locker(&logLock());
    g_saidOnce.clear();
}

void DiagnosticLog::setFileCap(qint64 bytes)
{
    QMutexLocker locker(&logLock());
    g_fileCap = bytes > 0 ? bytes : kDefaultFileCap;
    g_fullPath.clear();
}

QString DiagnosticLog::fullText()
{
    return kFullText;
}

DiagnosticLog::CapStep DiagnosticLog::capStep(qint64 size, qint64 lineBytes, qint64 cap,
                                              bool endsFull)
{
    if (endsFull)
        return CapStep::Drop;
    return size + lineBytes + kFullLineRoom <= cap ? CapStep::Write : CapStep::WriteFullLine;
}

void DiagnosticLog::setClock(Clock clock)
{
    QMutexLocker locker(&logLock());
    g_clock = clock ? clock : systemClock;
}

QString DiagnosticLog::logFolder()
{
    return cachedLogFolder();
}

QString DiagnosticLog::currentUserName()
{
    QMutexLocker locker(&logLock());
    return g_userName;
}

void DiagnosticLog::clearUserName()
{
    QMutexLocker locker(&logLock());
    g_userName.clear();
}

QString DiagnosticLog::formatLine(const QDateTime &time, QtMsgType type,
                                  const QMessageLogContext &context, const QString &text)
{
    // Plain concatenation: a "%1" inside the message or the file name stays as it is.
    QString line;
    line.reserve(text.size() + 96);
    line += QLatin1Char('(');
    line += timeStamp(time);
    line += QLatin1String(") ");
    line += levelWord(type);
    line += QLatin1String(" File:(");
    if (context.file)
        line += QString::fromUtf8(context.file);
    line += QLatin1String(")Line:(");
    line += QString::number(context.line);
    line += QLatin1Char(')');
    line += text;
    return line;
}

QString DiagnosticLog::fileNameComponent(const QString &name)
{
    QString plain;
    plain.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
            c.unicode() == 0x7f)
            continue;
        plain.append(c);
    }
    while (plain.contains(QLatin1String("..")))
        plain.replace(QLatin1String(".."), QLatin1String("."));
    return plain;
}

void DiagnosticLog::handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (isDropped(text))
        return;

    QMutexLocker locker(&logLock());
    for (const char *once : kSoundServerTexts) {
        if (text.contains(QLatin1String(once))) {
            if (g_saidOnce.contains(QLatin1String(once)))
                return;
            g_saidOnce.insert(QLatin1String(once));
        }
    }
    if (text.contains(kSignInMarker))
        g_userName = fileNameComponent(text.mid(13));
    else if (text.contains(kSwitchUserMarker) || text.contains(kReloginMarker))
        g_userName.clear();

    const QDateTime now = g_clock();
    const QString name = now.date().toString(Qt::ISODate) + g_userName + QStringLiteral(".txt");
    const QString path = cachedLogFolder() + QLatin1Char('/') + name;
    if (path == g_fullPath && QFileInfo(path).size() == g_fullSize)
        return;
    // Read and append: the end of a file near its cap is read to see whether it is full.
    // The day's file stays open between lines (opening it through the confined walk costs
    // more than writing the line); a new day or user, or the file removed, opens it again.
    static QFile file;
    static QString openName;
    struct stat status;
    if (file.isOpen() && (openName != name || ::fstat(file.handle(), &status) != 0 ||
                          status.st_nlink == 0))
        file.close();
    if (!file.isOpen()) {
        openName.clear();
        if (!openLogFile(file, name))
            return;
        openName = name;
    }
    QByteArray line = encodeLine(formatLine(now, type, context, text) + QStringLiteral("\r\n"));
    const qint64 size = file.size();
    CapStep step = capStep(size, line.size(), g_fileCap, false);
    if (step != CapStep::Write && endsWithFullLine(file))
        step = CapStep::Drop;
    if (step == CapStep::WriteFullLine)
        line = encodeLine(formatLine(now, QtWarningMsg, QMessageLogContext(), kFullText) +
                          QStringLiteral("\r\n"));
    if (step != CapStep::Drop) {
        file.write(line);
        file.flush();
    }
    if (step != CapStep::Write) {
        g_fullPath = path;
        g_fullSize = file.size();
    }
}
