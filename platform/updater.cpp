/*
 * Locates the updater program, launches it detached and, as a separate step, ends the client.
 * Callers go through instance(), so a replacement can take over both virtual steps; start() does
 * not call quitClient() itself.
 */
#include "platform/updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace Platform {

namespace {

Updater *g_updater = nullptr;
QString g_programPath;

} // namespace

Updater *Updater::instance()
{
    static Updater builtIn;
    // The replacement is a borrowed pointer and must stay alive until setInstance() is called
    // again.
    return g_updater ? g_updater : &builtIn;
}

void Updater::setInstance(Updater *updater)
{
    g_updater = updater;
}

void Updater::setProgramPath(const QString &strPath)
{
    g_programPath = strPath;
}

QString Updater::programPath()
{
    if (!g_programPath.isEmpty())
        return g_programPath;
#ifdef Q_OS_WIN
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lumoraup.exe");
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lumoraup");
#endif
}

bool Updater::start(const QString &strPackageUrl, QString *strError)
{
    const QString program = programPath();
    const QFileInfo info(program);
    // Checked first so that a missing file or a folder gets its own message instead of a general
    // start failure.
    if (!info.isFile()) {
        if (strError)
            *strError = QStringLiteral("not a program file: ") + QDir::toNativeSeparators(program);
        return false;
    }
    qint64 pid = 0;
    if (!QProcess::startDetached(program, {strPackageUrl}, QCoreApplication::applicationDirPath(),
                                 &pid)) {
        if (strError)
            *strError = QStringLiteral("cannot start ") + QDir::toNativeSeparators(program);
        return false;
    }
    // Tells only that the process was launched, not how the update went.
    return true;
}

void Updater::quitClient()
{
    QCoreApplication::quit();
}

} // namespace Platform
