/*
 * Opens a path through xdg-open when it is found and through Qt's desktop services otherwise. With
 * xdg-open the outcome is known only when its process fails to start or ends, so open returns true
 * first and the process handlers report a failure afterwards.
 */
#include "platform/desktopopen.h"

#include <QDebug>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <atomic>

namespace Platform {
namespace DesktopOpen {

namespace {

std::atomic<bool> g_throughDesktopServices{false};

void later(QObject *context, const std::function<void()> &failed)
{
    // Goes through the event loop so that the callback never runs inside open itself. The context
    // also cancels the call if it is destroyed before then.
    if (failed && context)
        QTimer::singleShot(0, context, failed);
}

} // namespace

void setThroughDesktopServices(bool through)
{
    g_throughDesktopServices = through;
}

bool open(const QString &path, QObject *context, std::function<void()> failed)
{
    const QString opener = g_throughDesktopServices
                               ? QString()
                               : QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            return true;
        qDebug() << "没有可以打开的程序" << path;
        later(context, failed);
        return false;
    }
    // Not parented to the context: a program the opener starts in its own place (generic
    // desktops) keeps running when the caller goes; the process object then ends with it.
    auto *process = new QProcess;
    process->setProgram(opener);
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The process can outlive the context, so the handlers look at this guard, which turns null
    // when the context is destroyed, before they call failed.
    QPointer<QObject> guard(context);
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, guard, failed, path](QProcess::ProcessError error) {
                         // Other errors, such as a crash, are followed by finished, and handling
                         // them here too would report one failure twice. After FailedToStart no
                         // finished comes, so the process is deleted here.
                         if (error != QProcess::FailedToStart)
                             return;
                         qDebug() << "打开程序无法启动" << path << process->errorString();
                         if (guard && failed)
                             failed();
                         process->deleteLater();
                     });
    QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process,
                     [process, guard, failed, path](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0) {
                             qDebug() << "没有可以打开的程序" << path << code;
                             if (guard && failed)
                                 failed();
                         }
                         process->deleteLater();
                     });
    process->start(QIODevice::NotOpen);
    return true;
}

} // namespace DesktopOpen
} // namespace Platform
