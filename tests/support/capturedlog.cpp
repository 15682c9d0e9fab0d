/*
 * Installs a Qt message handler that appends each message's text, without type or context, to a
 * list guarded by a mutex; readers get the lines joined by newlines.
 */
#include "tests/support/capturedlog.h"

#include <QStringList>
#include <QtGlobal>

#include <mutex>

namespace TestSupport {

namespace {

std::mutex &logMutex()
{
    static std::mutex *const mutex = new std::mutex;
    return *mutex;
}

QStringList &logLines()
{
    static QStringList *const lines = new QStringList;
    return *lines;
}

void keepLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    std::lock_guard<std::mutex> lock(logMutex());
    logLines().append(text);
}

} // namespace

void installLogCapture()
{
    // Creates the mutex and the list before the handler can be called.
    logMutex();
    logLines();
    qInstallMessageHandler(keepLog);
}

QString capturedLog()
{
    std::lock_guard<std::mutex> lock(logMutex());
    return logLines().join(QLatin1Char('\n'));
}

void clearCapturedLog()
{
    std::lock_guard<std::mutex> lock(logMutex());
    logLines().clear();
}

} // namespace TestSupport
