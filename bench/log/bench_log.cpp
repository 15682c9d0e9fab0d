// Lines per second through the log handler against a plain open-append-close loop that
// writes the same bytes, run side by side in rounds; prints the median cost ratio. The
// main figure uses a fixed clock, as the plain loop asks for no time; a second figure
// runs the handler on the system clock.
#include "app/diagnosticlog.h"
#include "bench/support/benchstats.h"
#include "shell/fileio.h"
#include "shell/gb2312.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {

using BenchStats::median;

const int kLines = 5000;
const int kRounds = 7;

// Returns the same moment on every call, so the line formatted once for the plain loop carries the
// same time stamp as those the handler writes.
QDateTime fixedClock()
{
    static const QDateTime moment(QDate(2019, 12, 30), QTime(9, 5, 7, 42));
    return moment;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    // Set before any path is looked up, so folders derived from the home directory land in the
    // temporary one, which is removed at exit.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QCoreApplication app(argc, argv);
    QDir().mkpath(FileIo::dataFolder());
    DiagnosticLog::setClock(fixedClock);

    const QString text =
        QStringLiteral("收到消息 from 1001pq2002@lumora.localhost body length 128");
    const QMessageLogContext context("/work/main/im/singlechat.cpp", 120, nullptr, nullptr);
    // Formatted and encoded once, outside the timed loop, so the plain loop pays for file calls
    // alone.
    const QByteArray bytes =
        Gb2312::fromUnicode(DiagnosticLog::formatLine(fixedClock(), QtDebugMsg, context, text) +
                            QStringLiteral("\r\n"));
    const QString plainPath = DiagnosticLog::logFolder() + QStringLiteral("/plain.txt");
    // The plain file sits in this same folder, and QFile creates files but no folders, so this
    // call has to come before the first round.
    DiagnosticLog::handler(QtDebugMsg, context, text); // creates the folder

    QVector<double> handlerNs;
    QVector<double> clockNs;
    QVector<double> plainNs;
    QElapsedTimer timer;
    for (int round = 0; round < kRounds; ++round) {
        timer.start();
        for (int i = 0; i < kLines; ++i) {
            // Opens and closes the file for each line on purpose: that is the cost the handler is
            // compared with.
            QFile file(plainPath);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
                file.write(bytes);
                file.flush();
                file.close();
            }
        }
        // Nanoseconds per line: 50 ms for the 5000 lines gives 10,000.
        plainNs << double(timer.nsecsElapsed()) / kLines;

        timer.start();
        for (int i = 0; i < kLines; ++i)
            DiagnosticLog::handler(QtDebugMsg, context, text);
        handlerNs << double(timer.nsecsElapsed()) / kLines;

        // The third pass runs on the system clock. The fixed one is put back afterwards, or the
        // handler pass of the next round would include the time query too.
        DiagnosticLog::setClock(nullptr);
        timer.start();
        for (int i = 0; i < kLines; ++i)
            DiagnosticLog::handler(QtDebugMsg, context, text);
        clockNs << double(timer.nsecsElapsed()) / kLines;
        DiagnosticLog::setClock(fixedClock);
    }

    // Medians keep a single disturbed round out of the result.
    const double handler = median(handlerNs);
    const double withClock = median(clockNs);
    const double plain = median(plainNs);
    // Turns cost into speed: 20,000 ns per line prints as 50,000 lines/s and 20.0 us.
    std::printf("log handler:      %.0f lines/s (%.1f us per line)\n", 1e9 / handler,
                handler / 1000);
    std::printf("open-append-close: %.0f lines/s (%.1f us per line)\n", 1e9 / plain, plain / 1000);
    std::printf("ratio (handler cost / plain cost): %.2f  (target <= 1.5)\n", handler / plain);
    std::printf("with the system clock: %.0f lines/s, ratio %.2f (the time query included)\n",
                1e9 / withClock, withClock / plain);
    return 0;
}
