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
    // Lines said once per run (the sound server's connection failures, which repeat every
    // 30 s while there is none) may be said again; for tests.
    static void forgetRepeats();
    // The most a day's file may take; the last line, which says the file is full, fits
    // within it. 0 restores the default of 50 MB.
    static void setFileCap(qint64 bytes);
    // The text of the last line of a full file.
    static QString fullText();

    enum class CapStep { Write, WriteFullLine, Drop };
    // What becomes of a line of lineBytes for a file of size bytes under cap: written while
    // it leaves room for the last line, else the last line goes in its place, once
    // (endsFull: the file ends with it already), then nothing.
    static CapStep capStep(qint64 size, qint64 lineBytes, qint64 cap, bool endsFull);
    // Room kept at the end of a file for its last line.
    static constexpr qint64 kFullLineRoom = 256;

    // The user name as it may appear in a file name: one plain component, without
    // path separators, control characters or "..".
    static QString fileNameComponent(const QString &name);
};
