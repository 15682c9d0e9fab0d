#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// The file message handler: one line per message into the data folder's log folder,
// one file per day and signed-in user, GB2312 text, "\r\n" line ends.
class DiagnosticLog
{
public:
    using Clock = QDateTime (*)();

    // Qt's message-handler signature, for qInstallMessageHandler.
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text);

    // The clock used for the time stamp and the file's date; nullptr restores the
    // system clock.
    static void setClock(Clock clock);

    static QString logFolder();
    static QString currentUserName();
    static void clearUserName();

    // The line written for one message, without the line end.
    static QString formatLine(const QDateTime &time, QtMsgType type,
                              const QMessageLogContext &context, const QString &text);
    // The user name as it may appear in a file name: one plain component, without
    // path separators, control characters or "..".
    static QString fileNameComponent(const QString &name);
};
