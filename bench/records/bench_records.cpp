/*
 * Times one write and one read of a received-file record through FileIo against QSettings objects
 * opened anew for the same work. It fills an INI file in a temporary home with all records but the
 * last, copies it for the QSettings side, then lets each side add the missing record and read it
 * back. The home must be set in the environment before FileIo is asked for a path. The exit code
 * is 0 only if QSettings finds the record FileIo wrote.
 */
#include "shell/fileio.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void quietHandler(QtMsgType, const QMessageLogContext &, const QString &) {}

QString recordKey(int i)
{
    // One arg call fills both places: 7 gives "{7-uuid-of-the-message}report 7.pdf", the uuid and
    // the file name that the FileIo calls pass separately.
    return QStringLiteral("{%1-uuid-of-the-message}report %1.pdf").arg(i);
}

QString recordPath(int i)
{
    return QStringLiteral("/home/user/Documents/lumora_kvt/Cache/file/2024-05/report %1.pdf")
        .arg(i);
}

double ms(QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietHandler);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    QDir().mkpath(FileIo::dataFolder());
    const QString file = FileIo::receiveRecordsFilePath();
    {
        // The closing brace matters: destroying the settings object writes its pending changes,
        // and the copy below needs them on disk.
        QSettings settings(file, QSettings::IniFormat);
        settings.beginGroup("Receivedfilenotes");
        // Stops one short of count, so the timed writes add a new key. With 10000, records 1 to
        // 9999 are filled in.
        for (int i = 1; i < count; ++i)
            settings.setValue(recordKey(i), recordPath(i));
    }
    const QString copy = home.filePath("baseline.ini");
    // Copied before either side is timed, so both start from the same records and neither sees the
    // other's write.
    QFile::copy(file, copy);

    // Baseline: QSettings opened anew for each call, parsing the whole file.
    QElapsedTimer timer;
    timer.start();
    {
        QSettings settings(copy, QSettings::IniFormat);
        settings.beginGroup("Receivedfilenotes");
        // The value reaches the file when the object is destroyed, so the block ends before the
        // time is taken.
        settings.setValue(recordKey(count), recordPath(count));
    }
    const double baseWrite = ms(timer);
    timer.restart();
    {
        QSettings settings(copy, QSettings::IniFormat);
        settings.beginGroup("Receivedfilenotes");
        settings.value(recordKey(count)).toString();
    }
    const double baseRead = ms(timer);

    FileIo io;
    timer.restart();
    // Timed apart, so that the one-time parsing does not count towards the write figure.
    io.readiniRevfilenotes("report 1.pdf", "", "{1-uuid-of-the-message}");
    const double firstCall = ms(timer);
    timer.restart();
    io.writeiniRevfilenotes(recordPath(count), QStringLiteral("report %1.pdf").arg(count), "1",
                            QStringLiteral("{%1-uuid-of-the-message}").arg(count));
    const double write = ms(timer);
    timer.restart();
    // A fresh FileIo object does the reading, not the one that has just written.
    FileIo().readiniRevfilenotes(QStringLiteral("report %1.pdf").arg(count), "",
                                 QStringLiteral("{%1-uuid-of-the-message}").arg(count));
    const double read = ms(timer);
    timer.restart();
    io.writeiniRevfilenotes(recordPath(count + 1), QStringLiteral("report %1.pdf").arg(count + 1),
                            "1", QStringLiteral("{%1-uuid-of-the-message}").arg(count + 1));
    const double secondWrite = ms(timer);

    QSettings check(file, QSettings::IniFormat);
    // Compares with the very path handed to the write, so a missing or altered record makes the
    // run fail.
    const bool visible =
        check.value("Receivedfilenotes/" + recordKey(count)).toString() == recordPath(count);

    std::printf("records in file                 %d\n", count);
    std::printf("QSettings per call   write %7.2f ms   read %7.2f ms\n", baseWrite, baseRead);
    std::printf("record store         write %7.2f ms   read %7.2f ms   (target < 5 ms each)\n",
                write, read);
    std::printf("ratio to QSettings   write %7.3f      read %7.3f\n", write / baseWrite,
                read / baseRead);
    std::printf("the next write                          %.2f ms\n", secondWrite);
    std::printf("first call of the process (parses the file once): %.2f ms\n", firstCall);
    std::printf("new record visible to QSettings: %s\n", visible ? "yes" : "NO");
    return visible ? 0 : 1;
}
