// Process start to the scene's first frame: the program against a minimal Qt Quick
// program loading the same scene from a folder of its own, started the same way and
// alternately. The scene quits on its first frame, so each figure is the wall time
// from start to exit (both pay the same teardown). Needs a display (xvfb-run -a).
// Then the program's memory a while after start (default 30 s; argument 1 in seconds),
// before any web window: RSS and anonymous PSS, and whether a web engine process runs,
// against the same program with the web engine's libraries loaded at start.
#include "bench/support/benchstats.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

using BenchStats::median;

// An odd number, so each median is the time of a real run, the fifth of the sorted nine.
const int kRuns = 9;

// Quitting from onFrameSwapped is what lets runOnce take the program's exit as the moment of the
// first frame. Both programs get this same text.
const char kScene[] =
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
    "    Text { anchors.centerIn: parent; text: \"Lumora\"; font.pixelSize: 28 }\n"
    "    onFrameSwapped: Qt.quit()\n"
    "}\n";

// Fills a folder with the scene and a copy of the program. The folder has to be new, because
// QFile::copy does not overwrite an existing file and would make this fail.
bool prepare(const QString &dir, const QString &program, const QString &name)
{
    // Creates the folder itself along with its qml subfolder.
    if (!QDir().mkpath(dir + QStringLiteral("/qml")))
        return false;
    QFile scene(dir + QStringLiteral("/qml/main.qml"));
    if (!scene.open(QIODevice::WriteOnly) || scene.write(kScene) < 0)
        return false;
    // Closed before any program starts, so the buffered text is in the file by then.
    scene.close();
    return QFile::copy(program, dir + QLatin1Char('/') + name);
}

// Returns the wall time in milliseconds, or -1 for a run that failed, which the caller must test
// before using the figure.
double runOnce(const QString &dir, const QString &name, const QString &home,
               const QString &preload = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set only in the child's environment, so this process does not load the library.
    if (!preload.isEmpty())
        env.insert(QStringLiteral("LD_PRELOAD"), preload);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    QProcess process;
    process.setProcessEnvironment(env);
    // The minimal program loads "qml/main.qml" by a relative path, so the working folder decides
    // which scene is shown.
    process.setWorkingDirectory(dir);
    // With the output discarded, no time goes into passing it through pipes to this process.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    // Started before the process, so creating it and loading its libraries are part of the figure.
    timer.start();
    process.start(dir + QLatin1Char('/') + name, QStringList());
    // The exit code matters as well: the minimal program returns -1 when its scene does not load,
    // which would otherwise pass for a very fast start.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        // For a run that exceeded the 60 seconds. The second wait lets the process end before its
        // QProcess object is destroyed.
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// The same window without the quit on the first frame, so the program is still running when its
// memory is read.
const char kStayingScene[] =
    "import QtQuick 2.15\n"
    "import QtQuick.Window 2.15\n"
    "Window {\n"
    "    visible: true; width: 640; height: 420\n"
    "    function lumora() {}\n"
    "    function switchUser() {}\n"
    "    function about() {}\n"
    "    function relogin() {}\n"
    "    function main_quit() { Qt.quit() }\n"
    "    function trayIconTriggered() {}\n"
    "    Text { anchors.centerIn: parent; text: \"Lumora\"; font.pixelSize: 28 }\n"
    "}\n";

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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!preload.isEmpty())
        env.insert(QStringLiteral("LD_PRELOAD"), preload);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(dir + QStringLiteral("/lumora_kvt"), QStringList());
    // The second wait serves as the pause: running out of time, 30000 ms for 30 seconds, is the
    // good case. If it returns true, the program has ended too soon and the untouched defaults go
    // back.
    if (!process.waitForStarted(10000) || process.waitForFinished(seconds * 1000))
        return memory;
    // Read while the process lives, as its folder under /proc goes away with it.
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(process.processId()));
    if (rollup.open(QIODevice::ReadOnly)) {
        const QByteArray text = rollup.readAll();
        memory.rssKiB = rollupValue(text, "Rss");
        memory.anonPssKiB = rollupValue(text, "Pss_Anon");
    }
    // Has to come before the kill, while the children still have this process as their parent.
    memory.webEngineProcesses = webEngineChildren(process.processId());
    // The scene does not quit by itself. Waiting afterwards keeps this program from overlapping
    // with the next one measured.
    process.kill();
    process.waitForFinished();
    return memory;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int memorySeconds = argc > 1 ? QByteArray(argv[1]).toInt() : 30;
    // Tested before any folder is prepared, since without a display each run would only fail.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs a display: run it under xvfb-run -a\n");
        return 1;
    }
    QTemporaryDir root;
    const QString lumoraDir = root.path() + QStringLiteral("/lumora");
    const QString minimalDir = root.path() + QStringLiteral("/minimal");
    const QString home = root.path() + QStringLiteral("/home");
    QDir().mkpath(home + QStringLiteral("/Documents"));
    if (!prepare(lumoraDir, QStringLiteral(LUMORA_BIN_DIR "/lumora_kvt"),
                 QStringLiteral("lumora_kvt")) ||
        !prepare(minimalDir, QStringLiteral(MINIMAL_BIN), QStringLiteral("minimal"))) {
        std::fprintf(stderr, "cannot prepare the program folders\n");
        return 1;
    }

    // One warm-up run each: the first start writes the settings and the QML cache.
    runOnce(lumoraDir, QStringLiteral("lumora_kvt"), home);
    // The results are dropped; a program that cannot start will show it again in the timed runs.
    runOnce(minimalDir, QStringLiteral("minimal"), home);

    // For the breakdown: the minimal window with the web engine's library loaded too,
    // as the program must load it for its web windows.
    const QString webEngine = QLibraryInfo::location(QLibraryInfo::LibrariesPath) +
                              QStringLiteral("/libQt5WebEngineWidgets.so.5");

    QVector<double> lumora;
    QVector<double> minimal;
    QVector<double> minimalWeb;
    for (int i = 0; i < kRuns; ++i) {
        // The three variants run in turn within each pass, so a change in the machine's load does
        // not fall on one of them alone.
        const double a = runOnce(lumoraDir, QStringLiteral("lumora_kvt"), home);
        const double b = runOnce(minimalDir, QStringLiteral("minimal"), home);
        const double c = runOnce(minimalDir, QStringLiteral("minimal"), home, webEngine);
        // A single failure ends the benchmark, so that no -1 gets into the medians.
        if (a < 0 || b < 0 || c < 0) {
            std::fprintf(stderr, "a run did not reach its first frame\n");
            return 1;
        }
        lumora << a;
        minimal << b;
        minimalWeb << c;
    }
    const double l = median(lumora);
    const double m = median(minimal);
    std::printf("lumora_kvt start to first frame: %.0f ms (median of %d)\n", l, kRuns);
    std::printf("minimal Qt Quick window:         %.0f ms (median of %d)\n", m, kRuns);
    std::printf("ratio: %.2f  (target <= 1.15)\n", l / m);
    // Compared with the plain minimal window, this shows how much of the start time goes into
    // loading the library alone.
    std::printf("breakdown: the minimal window with Qt WebEngine's library loaded: %.0f ms "
                "(ratio %.2f)\n",
                median(minimalWeb), median(minimalWeb) / m);

    const QString stayingDir = root.path() + QStringLiteral("/staying");
    if (!prepare(stayingDir, QStringLiteral(LUMORA_BIN_DIR "/lumora_kvt"),
                 QStringLiteral("lumora_kvt"))) {
        std::fprintf(stderr, "cannot prepare the program folder\n");
        return 1;
    }
    QFile staying(stayingDir + QStringLiteral("/qml/main.qml"));
    // Replaces the quitting scene that prepare has just written. The new text is shorter, so the
    // old one must be cut off, or its end would remain.
    if (!staying.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        staying.write(kStayingScene) < 0)
        return 1;
    staying.close();
    QFile::copy(QStringLiteral(LUMORA_BIN_DIR "/liblumora_webengine.so"),
                stayingDir + QStringLiteral("/liblumora_webengine.so"));
    // Both measurements use the same folder and home, one after the other; only the preloaded
    // library differs.
    const Memory now = memoryAfter(stayingDir, home, memorySeconds);
    const Memory loaded = memoryAfter(stayingDir, home, memorySeconds, webEngine);
    std::printf("memory %d s after start, before any web window:\n", memorySeconds);
    std::printf("  lumora_kvt:                         RSS %ld KiB, anonymous PSS %ld KiB, "
                "web engine processes %d\n",
                now.rssKiB, now.anonPssKiB, now.webEngineProcesses);
    std::printf("  with the web engine loaded at start: RSS %ld KiB, anonymous PSS %ld KiB, "
                "web engine processes %d\n",
                loaded.rssKiB, loaded.anonPssKiB, loaded.webEngineProcesses);
    return 0;
}
