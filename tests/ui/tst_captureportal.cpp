#include "media/screenshot.h"
#include "platform/screenshotportal.h"
#include "tests/support/endprocess.h"
#include "tests/support/sessionbus.h"
#include "ui/capturecontroller.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Platform::ScreenshotPortal;

namespace {

// The stand-in's quarters, row by row from the top left (tests/support/screenshot-portal.py).
const QRgb kQuarters[4] = {qRgb(230, 40, 40), qRgb(40, 200, 60), qRgb(40, 70, 230),
                           qRgb(240, 220, 30)};

// The limit holds for each channel by itself and includes its end: with 12, a red of 242 still
// matches 230 and 243 does not. Alpha is not compared.
bool near(QRgb a, QRgb b, int tolerance = 12)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The stand-in portal on the test's session bus, answering as told; "none" runs nothing.
class StandInPortal
{
public:
    bool start(const QString &answer, const QString &folder, const QSize &size = QSize(640, 400))
    {
        // Without a process m_lines stays empty, so a caller must not wait for a printed line in
        // this case.
        if (answer == QLatin1String("none"))
            return true;
        // The script's errors go to the test's own output; its standard output stays in the pipe,
        // where waitLine reads it.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(LUMORA_SOURCE_DIR "/tests/support/screenshot-portal.py"),
                         QStringLiteral("--answer"), answer, QStringLiteral("--folder"), folder,
                         QStringLiteral("--size"),
                         QStringLiteral("%1x%2").arg(size.width()).arg(size.height())});
        // Returns after the script has reported itself, so a portal call made next does not run
        // ahead of it.
        return waitLine(QStringLiteral("ready"));
    }
    // Waits for a line the stand-in prints that starts with prefix.
    bool waitLine(const QString &prefix)
    {
        // One limit of 20 seconds for the whole wait, however many other lines arrive meanwhile.
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            // Buffered lines are read before the state is looked at, so a line printed just before
            // the process ended still counts.
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                // Lines that do not match are kept too. A line once read is not found by a later
                // waitLine, so look in lines() for it first.
                m_lines << line;
                if (line.startsWith(prefix))
                    return true;
            }
            if (m_process.state() == QProcess::NotRunning)
                return false;
            // Waits in short slices so that the deadline and the end of the process are noticed.
            // The event loop does not run here.
            m_process.waitForReadyRead(100);
        }
        return false;
    }
    QStringList lines() const { return m_lines; }
    ~StandInPortal() { TestSupport::endProcess(m_process); }

private:
    QProcess m_process;
    QStringList m_lines;
};

} // namespace

class TestCapturePortal : public QObject
{
    Q_OBJECT

    TestSupport::SessionBus m_bus;
    QTemporaryDir m_folder;

private slots:
    void initTestCase()
    {
        // The spy keeps the outcome in a QVariant, which needs the type to be registered.
        qRegisterMetaType<ScreenshotPortal::Outcome>();
        QVERIFY2(m_bus.start(), qPrintable(m_bus.errorText()));
        QVERIFY(m_folder.isValid());
    }

    // The portal client against the stand-in: what each desktop answer becomes.
    void portalAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("outcome");
        QTest::newRow("picture") << "picture" << int(ScreenshotPortal::Taken);
        QTest::newRow("refusal") << "refuse" << int(ScreenshotPortal::Refused);
        QTest::newRow("cancel in the desktop's dialog")
            << "cancel" << int(ScreenshotPortal::Cancelled);
        QTest::newRow("no service") << "none" << int(ScreenshotPortal::NoService);
        // Unlike "none", a process runs here but gives no answer, so the outcome comes from the
        // client's own time limit.
        QTest::newRow("no answer") << "nothing" << int(ScreenshotPortal::NoAnswer);
    }
    void portalAnswer()
    {
        QFETCH(QString, answer);
        QFETCH(int, outcome);
        StandInPortal standIn;
        QVERIFY(standIn.start(answer, m_folder.path()));

        ScreenshotPortal portal;
        // Well below the 10 seconds the test waits, so the client's limit runs out first.
        portal.setWaitMs(1500);
        QSignalSpy finished(&portal, &ScreenshotPortal::finished);
        portal.start();
        QVERIFY(portal.isBusy());
        // A second start while the first waits asks nothing more.
        portal.start();
        // wait() counts a signal that comes after it begins, so the outcome has to arrive through
        // the event loop, even when no service is there.
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(int(finished.at(0).at(0).value<ScreenshotPortal::Outcome>()), outcome);
        QVERIFY(!portal.isBusy());

        if (outcome == ScreenshotPortal::Taken) {
            const QImage image = portal.image();
            QCOMPARE(image.size(), QSize(640, 400));
            QVERIFY(near(image.pixel(10, 10), kQuarters[0]));
            QVERIFY(near(image.pixel(630, 10), kQuarters[1]));
            QVERIFY(near(image.pixel(10, 390), kQuarters[2]));
            QVERIFY(near(image.pixel(630, 390), kQuarters[3]));
        } else {
            QVERIFY(portal.image().isNull());
        }
        // The call line may already be in the list or still be unread in the pipe; both are
        // accepted before the lines are counted.
        if (answer != QLatin1String("none")) {
            // One call only, with the token the request path was predicted from.
            QVERIFY(standIn.lines().filter(QStringLiteral("call ")).size() == 1 ||
                    standIn.waitLine(QStringLiteral("call ")));
            QCOMPARE(standIn.lines().filter(QStringLiteral("call ")).size(), 1);
        }
        if (outcome == ScreenshotPortal::NoAnswer) {
            // The request is closed, so the desktop's dialog does not stay behind.
            QVERIFY2(standIn.waitLine(QStringLiteral("closed /org/freedesktop/portal/desktop/"
                                                     "request/")),
                     qPrintable(standIn.lines().join('\n')));
        }
        // The client takes a picture again after any answer.
        QSignalSpy again(&portal, &ScreenshotPortal::finished);
        // Checks that the client ends a second round at all; which outcome it has is left open.
        portal.start();
        QVERIFY(again.wait(10000));
    }

    void requestPath_data()
    {
        QTest::addColumn<QString>("unique");
        QTest::addColumn<QString>("path");
        // The leading colon is dropped and each dot becomes an underscore: ":1.42" gives "1_42",
        // with the token as the last part.
        QTest::newRow("dotted") << ":1.42"
                                << "/org/freedesktop/portal/desktop/request/1_42/t1";
        QTest::newRow("two dots") << ":1.2.3"
                                  << "/org/freedesktop/portal/desktop/request/1_2_3/t1";
    }
    void requestPath()
    {
        QFETCH(QString, unique);
        QFETCH(QString, path);
        QCOMPARE(ScreenshotPortal::requestPath(unique, QStringLiteral("t1")), path);
    }

    // The capture road where the screen grab gives nothing: the portal's picture goes to the
    // same selection window and is sent from there; otherwise the chat is told why.
    void captureRoad_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("picture") << "picture" << QString();
        QTest::newRow("refusal") << "refuse"
                                 << "桌面不允许截图";
        QTest::newRow("no service") << "none"
                                    << "没有可用的截图服务";
        QTest::newRow("no answer") << "nothing"
                                   << "截图服务没有回应，请稍后再试";
        // Cancelling ends quietly: no error text and no captureUnavailable.
        QTest::newRow("cancel") << "cancel" << QString();
    }
    void captureRoad()
    {
        QFETCH(QString, answer);
        QFETCH(QString, error);
        // The desktop's picture is as large as the screen, as a portal's is.
        StandInPortal standIn;
        QVERIFY(standIn.start(answer, m_folder.path(),
                              QGuiApplication::primaryScreen()->geometry().size()));

        auto *shot = new ScreenShot;
        // Declared before the controller and so destroyed after it: the controller's pointer stays
        // valid for its whole life.
        std::unique_ptr<ScreenShot> owner(shot);
        // An empty pixmap stands for a screen that cannot be grabbed, which sends the shot to the
        // portal.
        shot->setScreenGrab([]() { return QPixmap(); });
        shot->portal()->setWaitMs(1500);
        CaptureController controller;
        controller.setScreenShot(shot);
        QSignalSpy waiting(&controller, &CaptureController::waitingChanged);
        QSignalSpy unavailable(shot, &ScreenShot::captureUnavailable);
        QSignalSpy finished(shot->portal(), &ScreenshotPortal::finished);

        controller.start(QStringLiteral("lisi"));
        QVERIFY(controller.waiting());
        QVERIFY(finished.wait(10000));
        QVERIFY(!controller.waiting());
        // Once when the wait begins and once when it ends.
        QCOMPARE(waiting.count(), 2);
        QCOMPARE(controller.errorText(), error);
        QCOMPARE(controller.errorPeer(), error.isEmpty() ? QString() : QStringLiteral("lisi"));
        QCOMPARE(unavailable.count(), error.isEmpty() ? 0 : 1);
        if (answer != QLatin1String("picture")) {
            QVERIFY(!shot->isVisible());
            return;
        }

        QVERIFY(QTest::qWaitForWindowExposed(shot));
        QWindow *window = shot->windowHandle();
        const QSize size = shot->size();
        // A selection in the bottom-right quarter of the screen, sent with a double-click.
        const QPoint from(size.width() * 3 / 4 - 40, size.height() * 3 / 4 - 30);
        // The selection is 80 by 60 around the point three quarters across and down. In an 800 by
        // 600 window it runs from (560, 420) to (640, 480).
        const QPoint to(size.width() * 3 / 4 + 40, size.height() * 3 / 4 + 30);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        // Watched from here, so a picture finished by drawing the selection would not be counted
        // as the double-click's.
        QSignalSpy saved(shot, &ScreenShot::finishPixmap);
        QTest::mouseDClick(window, Qt::LeftButton, {}, (from + to) / 2);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(1).toString(), QStringLiteral("lisi"));
        QVERIFY(controller.offered());
        const QImage sent(controller.offeredPath());
        QVERIFY(!sent.isNull());
        QCOMPARE(sent.size(), QSize(80, 60));
        QVERIFY(near(sent.pixel(40, 30), kQuarters[3], 20));
        QVERIFY(!shot->isVisible());
        // Discarded last, because the checks above read the offered file.
        controller.discard();
    }
};

QTEST_MAIN(TestCapturePortal)
#include "tst_captureportal.moc"
