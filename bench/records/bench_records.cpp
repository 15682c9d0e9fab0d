// Writing and reading back receive records in a file of 10,000 of them (argument 1): the
// record store as the scene reaches it through FileIo, against QSettings kept open on a copy
// of the same file (parsed once, as the store keeps its records) that does the same work per
// call: a write set and synced to disk, a read looked up and its file checked. Each round
// takes many samples of each kind (argument 2, 100 by default); rounds alternate which side
// goes first; prints the mean cost per call and the min, median and max of the per-round
// ratio.
#include "bench/support/rounds.h"
#include "shell/fileio.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void quietHandler(QtMsgType, const QMessageLogContext &, const QString &) {}

QString uuid(int i)
{
    return QStringLiteral("{%1-uuid-of-the-message}").arg(i);
}

QString fileName(int i)
{
    return QStringLiteral("report %1.pdf").arg(i);
}

QString recordPath(int i)
{
    return QStringLiteral("/home/user/Documents/lumora_kvt/Cache/file/2024-05/report %1.pdf")
        .arg(i);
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
    const int samples = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 100;
    const int rounds = BenchRounds::rounds(argc > 3 ? QByteArray(argv[3]).toInt() : 0);
    QDir().mkpath(FileIo::dataFolder());
    const QString file = FileIo::receiveRecordsFilePath();
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.beginGroup("Receivedfilenotes");
        for (int i = 1; i <= count; ++i)
            settings.setValue(uuid(i) + fileName(i), recordPath(i));
    }
    const QString copy = home.filePath("baseline.ini");
    QFile::copy(file, copy);

    FileIo io;
    QSettings kept(copy, QSettings::IniFormat);
    kept.beginGroup("Receivedfilenotes");
    // Both sides parse their file once before the rounds.
    io.readiniRevfilenotes(fileName(1), QString(), uuid(1));
    kept.value(uuid(1) + fileName(1));

    int next = count + 1;
    int nextBase = count + 1;
    QElapsedTimer timer;
    const auto storeWrites = [&]() {
        timer.start();
        for (int i = 0; i < samples; ++i, ++next)
            io.writeiniRevfilenotes(recordPath(next), fileName(next), "1", uuid(next));
        return timer.nsecsElapsed() / 1e6 / samples;
    };
    const auto keptWrites = [&]() {
        timer.start();
        for (int i = 0; i < samples; ++i, ++nextBase) {
            kept.setValue(uuid(nextBase) + fileName(nextBase), recordPath(nextBase));
            kept.sync();
        }
        return timer.nsecsElapsed() / 1e6 / samples;
    };
    // Reads spread over the file, the same records on both sides.
    const auto pick = [count](int i) { return 1 + int((quint64(i) * 7919) % quint64(count)); };
    const auto storeReads = [&]() {
        timer.start();
        for (int i = 0; i < samples; ++i)
            io.readiniRevfilenotes(fileName(pick(i)), QString(), uuid(pick(i)));
        return timer.nsecsElapsed() / 1e6 / samples;
    };
    const auto keptReads = [&]() {
        timer.start();
        for (int i = 0; i < samples; ++i) {
            const QString path = kept.value(uuid(pick(i)) + fileName(pick(i))).toString();
            QFileInfo::exists(path);
        }
        return timer.nsecsElapsed() / 1e6 / samples;
    };

    QVector<double> write, baseWrite, read, baseRead;
    for (int round = 0; round < rounds; ++round) {
        double ours = 0;
        double base = 0;
        BenchRounds::runRound(round, storeWrites, keptWrites, &ours, &base);
        write << ours;
        baseWrite << base;
        BenchRounds::runRound(round, storeReads, keptReads, &ours, &base);
        read << ours;
        baseRead << base;
    }

    QSettings check(file, QSettings::IniFormat);
    const bool visible =
        check.value("Receivedfilenotes/" + uuid(next - 1) + fileName(next - 1)).toString() ==
        recordPath(next - 1);

    std::printf("records in file %d, %d calls of each kind per round\n", count, samples);
    BenchRounds::printFigure("record store write, ms per call", write, "(target < 5 ms)");
    BenchRounds::printFigure("record store read, ms per call", read, "(target < 5 ms)");
    BenchRounds::printFigure("QSettings kept open, write and sync, ms per call", baseWrite, "");
    BenchRounds::printFigure("QSettings kept open, read, ms per call", baseRead, "");
    BenchRounds::printRatios("write", write, baseWrite, "record store / QSettings kept open");
    BenchRounds::printRatios("read", read, baseRead, "record store / QSettings kept open");
    std::printf("new records visible to QSettings: %s\n", visible ? "yes" : "NO");
    return visible ? 0 : 1;
}
