// Time from starting a capture to the capture window shown and painted, against a bare
// full-screen grab shown in a plain label, measured in alternating rounds.
#include "bench/support/benchstats.h"
#include "media/screenshot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QTextStream>
#include <QWindow>
#include <algorithm>

namespace {

using BenchStats::median;

const int kRounds = 30;

// Waits until the window is on screen and its first paint is done; false on a timeout.
bool waitShown(QWidget &widget)
{
    QElapsedTimer timeout;
    timeout.start();
    while (!(widget.windowHandle() && widget.windowHandle()->isExposed())) {
        if (timeout.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::processEvents();
    return true;
}

void waitHidden(QWidget &widget)
{
    widget.hide();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();

    ScreenShot shot;
    QLabel bare;
    bare.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    QVector<qint64> capture;
    QVector<qint64> baseline;
    QElapsedTimer timer;
    for (int round = 0; round < kRounds; ++round) {
        timer.start();
        bare.setPixmap(screen->grabWindow(0));
        bare.setGeometry(area);
        bare.showFullScreen();
        if (!waitShown(bare))
            return 1;
        baseline.append(timer.nsecsElapsed() / 1000);
        waitHidden(bare);

        timer.start();
        shot.startShot(QStringLiteral("bench"));
        if (!waitShown(shot))
            return 1;
        capture.append(timer.nsecsElapsed() / 1000);
        waitHidden(shot);
    }

    const double captureUs = median(capture);
    const double baselineUs = median(baseline);
    out << "screen " << area.width() << "x" << area.height() << ", " << kRounds
        << " rounds, medians\n";
    out << "bare grab and show: " << baselineUs / 1000.0 << " ms\n";
    out << "startShot to shown: " << captureUs / 1000.0 << " ms\n";
    out << "ratio: " << captureUs / baselineUs << " (target at most 1.3)\n";
    return 0;
}
