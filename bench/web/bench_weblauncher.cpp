// Opening a bridged launcher window to its page's loadFinished, against a bare
// QWebEngineView loading the same page from the same OA test server, in rounds of one
// process (the engine starts once, in a warm-up round of each) whose order alternates; prints
// the min, median and max of the per-round ratio. Needs a display.
#include "bench/support/rounds.h"
#include "shell/fileio.h"
#include "tests/support/oaserver.h"
#include "web/webrunplatform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>

namespace {

using BenchStats::median;

const int kRounds = 15;

QWebEngineView *newLauncherWindow(const QList<QWidget *> &before)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("sigWebEngnie") && !before.contains(widget))
            return qobject_cast<QWebEngineView *>(widget);
    }
    return nullptr;
}

// Waits for the view's loadFinished; false after 30 s.
bool waitLoaded(QWebEngineView *view)
{
    QEventLoop loop;
    bool ok = false;
    QObject::connect(view, &QWebEngineView::loadFinished, &loop, [&](bool success) {
        ok = success;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    return ok;
}

void settle()
{
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
}

double launcherRound(WebRunPlatform &launcher, const QString &url)
{
    const QList<QWidget *> before = QApplication::topLevelWidgets();
    QElapsedTimer timer;
    timer.start();
    launcher._vNewWindows(url, QStringLiteral("bench"), false);
    QWebEngineView *view = newLauncherWindow(before);
    if (!view || !waitLoaded(view))
        return -1;
    const double ms = timer.nsecsElapsed() / 1e6;
    view->close();
    settle();
    return ms;
}

double bareRound(const QString &url)
{
    QElapsedTimer timer;
    timer.start();
    auto *view = new QWebEngineView;
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->resize(1000, 600);
    view->setUrl(QUrl(url));
    view->show();
    if (!waitLoaded(view))
        return -1;
    const double ms = timer.nsecsElapsed() / 1e6;
    view->close();
    settle();
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    // Benchmarks run as root too, where Chromium runs only without its sandbox. The GL
    // share context is left to the program's loader, as in the program.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs a display: run it under xvfb-run -a\n");
        return 1;
    }
    TestSupport::OaServer oa;
    if (!oa.start()) {
        std::fprintf(stderr, "OA test server: %s\n", qPrintable(oa.errorText()));
        return 1;
    }
    FileIo io;
    io.initDataFolder();
    io.writeIniFile(QStringLiteral("login"), QStringLiteral("dnsip"), oa.baseUrl());
    const QString url = oa.url(QStringLiteral("/oa/pages/bridge.html"));

    WebRunPlatform launcher;
    if (launcherRound(launcher, url) < 0 || bareRound(url) < 0) {
        std::fprintf(stderr, "the warm-up rounds did not load the page\n");
        return 1;
    }
    QVector<double> ours;
    QVector<double> bare;
    const int rounds = BenchRounds::rounds(argc > 1 ? QByteArray(argv[1]).toInt() : kRounds);
    for (int i = 0; i < rounds; ++i) {
        double a = 0;
        double b = 0;
        if (!BenchRounds::runRound(
                i, [&]() { return launcherRound(launcher, url); }, [&]() { return bareRound(url); },
                &a, &b)) {
            std::fprintf(stderr, "a round did not load the page\n");
            return 1;
        }
        ours << a;
        bare << b;
    }
    std::printf("launcher window to loadFinished: %.1f ms (median of %d)\n", median(ours), rounds);
    std::printf("bare QWebEngineView:             %.1f ms (median of %d)\n", median(bare), rounds);
    BenchRounds::printRatios("launcher / bare view", ours, bare, "target <= 1.2");
    return 0;
}
