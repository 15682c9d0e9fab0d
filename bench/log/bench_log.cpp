// Lines per second through the log handler against a log file kept open that is written
// and flushed line by line, the same bytes (what a log that survives a crash must at least
// do). Alternated rounds; prints the min, median and max of the per-round cost ratio. The main
// figure uses a fixed clock, as the kept-open file asks for no time; a second figure runs
// the handler on the system clock, and a third shows an open-append-close loop for scale.
#include "app/diagnosticlog.h"
#include "bench/support/rounds.h"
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
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QCoreApplication app(argc, argv);
    QDir().mkpath(FileIo::dataFolder());
    DiagnosticLog::setClock(fixedClock);

    const QString text =
        QStringLiteral("收到消息 from 1001pq2002@lumora.localhost body length 128");
    const QMessageLogContext context("/work/main/im/singlechat.cpp", 120, nullptr, nullptr);
    const QByteArray bytes =
        Gb2312::fromUnicode(DiagnosticLog::formatLine(fixedClock(), QtDebugMsg, context, text) +
                            QStringLiteral("\r\n"));
    const QString plainPath = DiagnosticLog::logFolder() + QStringLiteral("/plain.txt");
    DiagnosticLog::handler(QtDebugMsg, context, text); // creates the folder

    QVector<double> handlerNs;
    QVector<double> clockNs;
    QVector<double> keptNs;
    QVector<double> keptClockNs;
    QVector<double> reopenNs;
    QElapsedTimer timer;
    QFile kept(plainPath);
    if (!kept.open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(plainPath));
        return 1;
    }
    const auto keptOpen = [&]() {
        timer.start();
        for (int i = 0; i < kLines; ++i) {
            kept.write(bytes);
            kept.flush();
        }
        return double(timer.nsecsElapsed()) / kLines;
    };
    const auto throughHandler = [&]() {
        timer.start();
        for (int i = 0; i < kLines; ++i)
            DiagnosticLog::handler(QtDebugMsg, context, text);
        return double(timer.nsecsElapsed()) / kLines;
    };
    const int rounds = BenchRounds::rounds(argc > 1 ? QByteArray(argv[1]).toInt() : kRounds);
    for (int round = 0; round < rounds; ++round) {
        double ours = 0;
        double base = 0;
        BenchRounds::runRound(round, throughHandler, keptOpen, &ours, &base);
        handlerNs << ours;
        keptNs << base;

        DiagnosticLog::setClock(nullptr);
        double withClock = 0;
        BenchRounds::runRound(round, throughHandler, keptOpen, &withClock, &base);
        DiagnosticLog::setClock(fixedClock);
        clockNs << withClock;
        keptClockNs << base;

        timer.start();
        for (int i = 0; i < kLines; ++i) {
            QFile file(plainPath);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
                file.write(bytes);
                file.flush();
                file.close();
            }
        }
        reopenNs << double(timer.nsecsElapsed()) / kLines;
    }

    const double handler = median(handlerNs);
    const double keptMedian = median(keptNs);
    std::printf("log handler:            %.0f lines/s (%.2f us per line, median)\n", 1e9 / handler,
                handler / 1000);
    std::printf("file kept open:         %.0f lines/s (%.2f us per line, median)\n",
                1e9 / keptMedian, keptMedian / 1000);
    BenchRounds::printRatios("handler / kept-open file", handlerNs, keptNs, "target <= 1.5");
    BenchRounds::printRatios("handler on the system clock / kept-open file", clockNs, keptClockNs,
                             "the time query included");
    std::printf("for scale, open-append-close per line: %.2f us per line (median)\n",
                median(reopenNs) / 1000);
    return 0;
}
