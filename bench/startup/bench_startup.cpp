// Process start to the first paint of the program with its real scene (the sign-in window),
// against a minimal Qt Quick program showing one window of one text in the same font. Both
// are measured the same way, from outside: bench_firstpaint starts each and waits for the X
// server's first damage event on a window of it after the window was mapped. Rounds alternate
// which program goes first; the figure is the per-round ratio (min, median, max). Breakdowns:
// the program with the minimal window's scene as its whole scene (its back end alone), and
// the minimal window with Qt WebEngine's library loaded. Needs a display (xvfb-run -a).
// Then the program's memory a while after start (default 30 s; argument 1 in seconds),
// before any web window: RSS and anonymous PSS, and whether a web engine process runs,
// against the same program with the web engine's libraries loaded at start.
//
//   bench_startup [seconds] [rounds] [bin folder of the build to measure]
#include "bench/support/rounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

using BenchStats::median;

const char kOneTextScene[] =
    "import QtQuick 2.15\n"
    "import QtQuick.Window 2.15\n"
    "Window {\n"
    "    id: root\n"
    "    visible: true; width: 640; height: 420\n"
    "    function lumora() {}\n"
    "    function switchUser() {}\n"
    "    function about() {}\n"
    "    function relogin() {}\n"
    "    function main_quit() { Qt.quit() }\n"
    "    function trayIconTriggered() {}\n"
    "    Text {\n"
    "        anchors.centerIn: parent; text: \"Lumora\"; font.pixelSize: 28\n"
    "        font.family: \"WenQuanYi Micro Hei\"\n"
    "    }\n"
    "}\n";

bool writeScene(const QString &dir, const char *scene)
{
    if (!QDir().mkpath(dir + QStringLiteral("/qml")))
        return false;
    QFile file(dir + QStringLiteral("/qml/main.qml"));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(scene) >= 0;
}

bool prepare(const QString &dir, const QString &program, const QString &name)
{
    return writeScene(dir, kOneTextScene) && QFile::copy(program, dir + QLatin1Char('/') + name);
}

QProcessEnvironment environment(const QString &home, const QString &preload = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!preload.isEmpty())
        env.insert(QStringLiteral("LD_PRELOAD"), preload);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    return env;
}

// Milliseconds from start to first paint, -1 when there was none.
double firstPaint(const QString &dir, const QString &program, const QString &home,
                  const QString &preload = QString())
{
    QProcess watcher;
    watcher.setProcessEnvironment(environment(home, preload));
    watcher.setWorkingDirectory(dir);
    watcher.setStandardErrorFile(QProcess::nullDevice());
    watcher.start(QStringLiteral(FIRSTPAINT_BIN),
                  {QStringLiteral("--timeout"), QStringLiteral("60"), program});
    if (!watcher.waitForFinished(90000)) {
        watcher.kill();
        watcher.waitForFinished();
        return -1;
    }
    for (const QByteArray &line : watcher.readAllStandardOutput().split('\n')) {
        if (line.startsWith("first-paint-ms "))
            return line.mid(15).toDouble();
    }
    return -1;
}

// A size of -1 means it could not be read, for instance because the program ended early. The
// process count has no such mark and stays 0 then.
struct Memory
{
    long rssKiB = -1;
    long anonPssKiB = -1;
    int webEngineProcesses = 0;
};

// Finds one line of the text and returns its number in KiB: for the key "Rss", the line "Rss:
// 51200 kB" loses its first 4 characters and the spaces, and the first word left is 51200.
long rollupValue(const QByteArray &rollup, const QByteArray &key)
{
    for (const QByteArray &line : rollup.split('\n')) {
        // The colon belongs to the match, so that "Pss" does not also find "Pss_Anon".
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Counts direct children only; a process started by one of those children has another parent
// number and is not counted.
int webEngineChildren(qint64 pid)
{
    int count = 0;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // Not every folder here belongs to a process, and a process may end between the listing
        // and this line, so a failed opening is skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The name in brackets may itself hold spaces or brackets, so the fields are counted from
        // the last closing one. "80 (QtWebEngineProc) S 77 ..." leaves "S 77 ...", where field 1
        // is the parent, 77.
        const int close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        // The kernel cuts names to 15 characters, so a part of the name is searched for, not the
        // whole.
        if (fields.value(1).toLongLong() == pid && text.contains("QtWebEngine"))
            ++count;
    }
    return count;
}

Memory memoryAfter(const QString &dir, const QString &home, int seconds,
                   const QString &preload = QString())
{
    Memory memory;
    QProcess process;
    process.setProcessEnvironment(environment(home, preload));
    process.setWorkingDirectory(dir);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(dir + QStringLiteral("/lumora_kvt"), QStringList());
    if (!process.waitForStarted(10000) || process.waitForFinished(seconds * 1000))
        return memory;
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(process.processId()));
    if (rollup.open(QIODevice::ReadOnly)) {
        const QByteArray text = rollup.readAll();
        memory.rssKiB = rollupValue(text, "Rss");
        memory.anonPssKiB = rollupValue(text, "Pss_Anon");
    }
    memory.webEngineProcesses = webEngineChildren(process.processId());
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return memory;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int memorySeconds = argc > 1 ? QByteArray(argv[1]).toInt() : 30;
    const int rounds = BenchRounds::rounds(argc > 2 ? QByteArray(argv[2]).toInt() : 0);
    const QString binDir =
        QDir(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(LUMORA_BIN_DIR))
            .absolutePath();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs a display: run it under xvfb-run -a\n");
        return 1;
    }
    QTemporaryDir root;
    const QString backEndDir = root.path() + QStringLiteral("/back-end");
    const QString minimalDir = root.path() + QStringLiteral("/minimal");
    const QString home = root.path() + QStringLiteral("/home");
    const QString minimalHome = root.path() + QStringLiteral("/minimal-home");
    QDir().mkpath(home + QStringLiteral("/Documents"));
    QDir().mkpath(minimalHome);
    if (!prepare(backEndDir, binDir + QStringLiteral("/lumora_kvt"),
                 QStringLiteral("lumora_kvt")) ||
        !prepare(minimalDir, QStringLiteral(MINIMAL_BIN), QStringLiteral("minimal"))) {
        std::fprintf(stderr, "cannot prepare the program folders\n");
        return 1;
    }
    const QString program = binDir + QStringLiteral("/lumora_kvt");
    const QString backEnd = backEndDir + QStringLiteral("/lumora_kvt");
    const QString minimal = minimalDir + QStringLiteral("/minimal");

    // One warm-up run each: the first start writes the settings and the QML cache.
    firstPaint(binDir, program, home);
    firstPaint(backEndDir, backEnd, home);
    firstPaint(minimalDir, minimal, minimalHome);

    // For the breakdown: the minimal window with the web engine's library loaded too,
    // as the program must load it for its web windows.
    const QString webEngine = QLibraryInfo::location(QLibraryInfo::LibrariesPath) +
                              QStringLiteral("/libQt5WebEngineWidgets.so.5");

    QVector<double> ours;
    QVector<double> base;
    QVector<double> backEndOnly;
    QVector<double> minimalWeb;
    QVector<double> baseForWeb;
    for (int round = 0; round < rounds; ++round) {
        double a = 0;
        double b = 0;
        double c = 0;
        double d = 0;
        const bool measured =
            BenchRounds::runRound(
                round, [&]() { return firstPaint(binDir, program, home); },
                [&]() { return firstPaint(minimalDir, minimal, minimalHome); }, &a, &b) &&
            BenchRounds::runRound(
                round + 1, [&]() { return firstPaint(backEndDir, backEnd, home); },
                [&]() { return firstPaint(minimalDir, minimal, minimalHome, webEngine); }, &c, &d);
        if (!measured) {
            std::fprintf(stderr, "a run did not reach its first paint\n");
            return 1;
        }
        ours << a;
        base << b;
        backEndOnly << c;
        minimalWeb << d;
        baseForWeb << b;
    }
    std::printf("measured: %s\n", qPrintable(program));
    std::printf("lumora_kvt start to first paint (its sign-in window): %.0f ms (median of %d)\n",
                median(ours), rounds);
    std::printf("minimal Qt Quick window, one text:                    %.0f ms (median of %d)\n",
                median(base), rounds);
    // The baseline has no Qt Quick Controls: the 1.15 target holds against a Controls window
    // of the same form (bench_signin).
    BenchRounds::printRatios("start-up", ours, base,
                             "a window without Qt Quick Controls; target 1.15 in bench_signin");
    BenchRounds::printRatios("breakdown: lumora_kvt with the one-text scene (its back end)",
                             backEndOnly, base, "the rest is the scene's");
    BenchRounds::printRatios("breakdown: the minimal window with Qt WebEngine's library loaded",
                             minimalWeb, baseForWeb, "what loading the engine at start costs");

    const Memory now = memoryAfter(binDir, home, memorySeconds);
    const Memory loaded = memoryAfter(binDir, home, memorySeconds, webEngine);
    std::printf("memory %d s after start, before any web window:\n", memorySeconds);
    std::printf("  lumora_kvt:                         RSS %ld KiB, anonymous PSS %ld KiB, "
                "web engine processes %d\n",
                now.rssKiB, now.anonPssKiB, now.webEngineProcesses);
    std::printf("  with the web engine loaded at start: RSS %ld KiB, anonymous PSS %ld KiB, "
                "web engine processes %d\n",
                loaded.rssKiB, loaded.anonPssKiB, loaded.webEngineProcesses);
    return 0;
}
