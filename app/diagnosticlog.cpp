#include "app/diagnosticlog.h"

#include "shell/fileio.h"
#include "shell/gb2312.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

namespace {

const char *const kDroppedTexts[] = {
    "Binding loop detected for property", "ReferenceError",
    "isn't a parent or sibling",          "Cannot call method 'connect' of undefined",
    "Can't assign to existing role",      "Cannot specify left",
};

const QString kSignInMarker = QStringLiteral("开始保存到共享内存账号:");
const QString kSwitchUserMarker = QStringLiteral("点击了切换用户");
const QString kReloginMarker = QStringLiteral("点击了重新登录");

QDateTime systemClock()
{
    return QDateTime::currentDateTime();
}

// Guarded by the mutex below, as is the user name and the cached folder.
DiagnosticLog::Clock g_clock = systemClock;
QString g_userName;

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

bool isDropped(const QString &text)
{
    for (const char *dropped : kDroppedTexts) {
        if (text.contains(QLatin1String(dropped)))
            return true;
    }
    return false;
}

} // namespace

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
    static const QLocale systemLocale = QLocale::system();
    const QString stamp =
        systemLocale.toString(time, QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz-ddd"));
    const QString where = QStringLiteral("File:(%1)Line:(%2)")
                              .arg(QString::fromUtf8(context.file ? context.file : ""))
                              .arg(context.line);
    // One multi-argument substitution, so a "%1" inside the message stays as it is.
    return QStringLiteral("%1 %2 %3%4")
        .arg(QStringLiteral("(%1)").arg(stamp), levelWord(type), where, text);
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
    if (text.contains(kSignInMarker))
        g_userName = fileNameComponent(text.mid(13));
    else if (text.contains(kSwitchUserMarker) || text.contains(kReloginMarker))
        g_userName.clear();

    const QDateTime now = g_clock();
    const QString &folder = cachedLogFolder();
    if (!QFileInfo::exists(folder))
        QDir().mkdir(folder);

    QFile file(folder + QLatin1Char('/') + now.date().toString(QStringLiteral("yyyy-MM-dd")) +
               g_userName + QStringLiteral(".txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(Gb2312::fromUnicode(formatLine(now, type, context, text) + QStringLiteral("\r\n")));
    file.flush();
    file.close();
}
