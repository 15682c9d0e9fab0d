/*
 * Drives a real ScreenShot window with synthetic mouse and key events, then checks the selection,
 * the painted pixels, the finishPixmap signal and the files written. A fresh window and an emptied
 * capture folder precede each test. start() shows the window and swaps the grabbed desktop for a
 * known 1920 x 1080 picture, so window coordinates and picture pixels are the same numbers. drag()
 * then makes or changes a selection, and a button, a key or a double click acts on it. m_dialogs
 * answers the file dialog and records message boxes, so an answer must be set before the click
 * that needs it.
 */
#include "media/screenshot.h"
#include "tests/support/scripteddialogs.h"

#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A smooth picture in which every pixel's colour tells where it is, so a saved part can be
// matched against the place it came from even after JPEG compression.
QImage gradient()
{
    // The scan lines are written as QRgb below, which holds only for a 32-bit format such as this
    // one.
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x * 255 / 1919, y * 255 / 1079, 128);
    }
    return image;
}

// Compares channel by channel with an inclusive limit and ignores alpha. A tolerance of 0 asks for
// the exact colour.
bool near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

class TestScreenShot : public QObject
{
    Q_OBJECT

    TestSupport::ScriptedDialogs m_dialogs;
    // Owned by the fixture: init() creates it, cleanup() deletes it, and cursorFollowsTheHandles()
    // replaces it halfway through.
    ScreenShot *m_shot = nullptr;

    // Mouse events go to the native window, so Qt passes them on as it would real ones. The handle
    // is null until the window has been created, so call start() or startShot() first.
    QWindow *window() const { return m_shot->windowHandle(); }

    // Looks a button up by its exact label and gives null if there is none. The tests use the
    // result unchecked, so a changed label must be changed here in the tests too.
    QPushButton *button(const QString &text) const
    {
        for (QPushButton *b : m_shot->findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }

    // A child widget counts as visible only while its window is shown. After the window is hidden
    // this is false whatever the buttons' own state, which is why some tests open the window again
    // before asking.
    bool anyButtonVisible() const
    {
        for (QPushButton *b : m_shot->findChildren<QPushButton *>()) {
            if (b->isVisible())
                return true;
        }
        return false;
    }

    // Starts a capture for the user and puts a known picture in place of the desktop.
    void start(const QImage &background, const QString &user = QStringLiteral("u42"))
    {
        m_shot->startShot(user);
        // The window handle and the mouse events sent through it need a window that is really on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_shot));
        m_shot->loadBackgroundPixmap(QPixmap::fromImage(background), 0, 0, 1920, 1080);
    }

    // What a drag does depends on where it starts: with no selection it draws one, inside a
    // settled selection it moves it, and on a handle it resizes it. Points may lie outside the
    // window.
    void drag(const QPoint &from, const QPoint &to)
    {
        QTest::mousePress(window(), Qt::LeftButton, {}, from);
        QTest::mouseMove(window(), to);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, to);
    }

private slots:
    void init()
    {
        m_dialogs.reset();
        QDir(ScreenShot::captureFolder()).removeRecursively();
        // unwritableCaptureIsReportedNotSent() leaves a plain file at the folder's path, which
        // removeRecursively() does not delete. absolutePath() drops the trailing slash, so the
        // path can name a file.
        QFile::remove(QDir(ScreenShot::captureFolder()).absolutePath());
        m_shot = new ScreenShot;
    }
    void cleanup()
    {
        delete m_shot;
        m_shot = nullptr;
    }

    // Two captures in one second get two files: the first keeps the plain name.
    void capturesOfOneSecondKeepApart()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        const QString first = ScreenShot::capturePath(folder, "1714572202");
        QCOMPARE(first, folder + "截图1714572202.jpg");
        // Opening for writing creates the file that makes the name taken. The temporary QFile
        // closes at once, but the empty file stays on disk for the next call to find.
        QVERIFY(QFile(first).open(QIODevice::WriteOnly));
        const QString second = ScreenShot::capturePath(folder, "1714572202");
        QCOMPARE(second, folder + "截图1714572202_2.jpg");
        QVERIFY(QFile(second).open(QIODevice::WriteOnly));
        // With the plain name and _2 both on disk the count goes on to _3, while a stamp not yet
        // used starts again with the plain name.
        QCOMPARE(ScreenShot::capturePath(folder, "1714572202"), folder + "截图1714572202_3.jpg");
        QCOMPARE(ScreenShot::capturePath(folder, "1714572203"), folder + "截图1714572203.jpg");
    }

    void clickWithoutDragSelectsOnePixel()
    {
        start(gradient());
        // The buttons must stay hidden until there is a selection to act on.
        QVERIFY(!anyButtonVisible());
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(400, 300));
        QCOMPARE(m_shot->selectionGeometry().selection(), QRect(400, 300, 1, 1));
        QCOMPARE(m_shot->selectionGeometry().state(), SelectionGeometry::Selected);
        QVERIFY(button("确定")->isVisible());
        QVERIFY(button("另存为")->isVisible());
        QVERIFY(button("取消")->isVisible());
        // The button's left edge is its width, 54, before the selection's last column, and its top
        // is on the last row. For one pixel at (400, 300) both are the pixel itself, giving (346,
        // 300).
        QCOMPARE(button("取消")->geometry(), QRect(400 - 54, 300, 54, 32));
        QCOMPARE(button("另存为")->toolTip(), QStringLiteral("保存为"));
    }

    void dragMovesAndResizesThroughTheWindow()
    {
        start(gradient());
        drag(QPoint(700, 500), QPoint(300, 200));
        QCOMPARE(m_shot->selectionGeometry().selection(), QRect(300, 200, 400, 300));
        // The pointer goes 500 to the left, which would put x at 300 - 500 = -200. The move stops
        // at 0 and keeps the size.
        drag(QPoint(400, 300), QPoint(-100, 300));
        QCOMPARE(m_shot->selectionGeometry().selection(), QRect(0, 200, 400, 300));
        QCOMPARE(m_shot->selectionGeometry().state(), SelectionGeometry::Moved);
        // Handle 2 (top middle) dragged below the bottom edge turns the selection over.
        drag(QPoint(200, 198), QPoint(200, 600));
        // The bottom edge stays at 200 + 300 - 1 = 499 while the top goes to 600, so the new
        // selection starts at 499 and is 600 - 499 = 101 high.
        QCOMPARE(m_shot->selectionGeometry().selection(), QRect(0, 499, 400, 101));
        QCOMPARE(m_shot->selectionGeometry().state(), SelectionGeometry::Resized);
        QVERIFY(button("确定")->isVisible());
    }

    // Both ways of backing out go one step at a time: during the drag they close the window, but
    // with a settled selection they only drop it and leave the window open for another try.
    void rightButtonAndEscape_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("settled");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("esc while dragging") << true << false << false;
        QTest::newRow("esc with a selection") << true << true << true;
        QTest::newRow("right button while dragging") << false << false << false;
        QTest::newRow("right button with a selection") << false << true << true;
    }
    void rightButtonAndEscape()
    {
        QFETCH(bool, escape);
        QFETCH(bool, settled);
        QFETCH(bool, staysOpen);
        start(gradient());
        QTest::mousePress(window(), Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(window(), QPoint(300, 300));
        // Without this release the left button is still down, so the key or right click arrives in
        // the middle of the drag.
        if (settled)
            QTest::mouseRelease(window(), Qt::LeftButton, {}, QPoint(300, 300));
        if (escape)
            QTest::keyClick(m_shot, Qt::Key_Escape);
        else
            QTest::mouseClick(window(), Qt::RightButton, {}, QPoint(900, 900));
        QCOMPARE(m_shot->isVisible(), staysOpen);
        // The buttons are gone in every row, either with the window or because the selection they
        // belong to was dropped.
        QVERIFY(!anyButtonVisible());
        if (staysOpen)
            QCOMPARE(m_shot->selectionGeometry().state(), SelectionGeometry::Idle);
    }

    void otherKeysAreIgnored()
    {
        start(gradient());
        drag(QPoint(100, 100), QPoint(300, 300));
        QTest::keyClick(m_shot, Qt::Key_A);
        // Return is no shortcut for the confirm button: the selection stays and the window remains
        // open.
        QTest::keyClick(m_shot, Qt::Key_Return);
        QCOMPARE(m_shot->selectionGeometry().state(), SelectionGeometry::Selected);
        QVERIFY(m_shot->isVisible());
    }

    // The box is 60 high. A selection at y 61 leaves room for it above, at 61 - 60 = 1; at y 40 it
    // does not fit, so it starts at the selection's own top.
    void sizeBoxAboveOrInside_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("boxTop");
        QTest::newRow("room above") << 61 << 1;
        QTest::newRow("inside the top") << 40 << 40;
    }
    void sizeBoxAboveOrInside()
    {
        QFETCH(int, y);
        QFETCH(int, boxTop);
        QImage black(1920, 1080, QImage::Format_RGB32);
        // Over black, a half-transparent fill is simply its colour times alpha / 255, so the
        // expected pixel can be worked out: 239 * 200 / 255 = 187 for red.
        black.fill(Qt::black);
        start(black);
        drag(QPoint(20, y), QPoint(320, y + 200));
        const QImage painted = m_shot->grab().toImage();
        // The box's fill over black, at its top right where no text reaches.
        const QRgb boxColour = qRgb(239 * 200 / 255, 234 * 200 / 255, 228 * 200 / 255);
        // The box begins 5 right of the selection and is 100 wide, columns 25 to 124, so 123 is
        // just inside its right edge. The second probe, 65 rows below the box's top, is past its
        // 60 rows.
        QVERIFY(near(painted.pixel(123, boxTop + 1), boxColour, 3));
        QVERIFY(near(painted.pixel(123, boxTop + 65), qRgb(0, 0, 0), 3));
    }

    void cursorBoxFollowsThePointer()
    {
        QImage black(1920, 1080, QImage::Format_RGB32);
        black.fill(Qt::black);
        start(black);
        // No button is down here: the box is shown while the pointer only hovers, before there is
        // any selection.
        QTest::mouseMove(window(), QPoint(500, 400));
        const QImage painted = m_shot->grab().toImage();
        const QRgb boxColour = qRgb(100 * 200 / 255, 100 * 200 / 255, 100 * 200 / 255);
        // The box starts 3 right of and 3 below the pointer. These probes close in on its edges:
        // 298 columns along is still inside, while 302 columns along or 101 rows down is already
        // bare background.
        QVERIFY(near(painted.pixel(503 + 298, 403 + 1), boxColour, 3));
        QVERIFY(near(painted.pixel(503 + 302, 403 + 1), qRgb(0, 0, 0), 3));
        QVERIFY(near(painted.pixel(503 + 298, 403 + 101), qRgb(0, 0, 0), 3));
    }

    void cursorFollowsTheHandles_data()
    {
        QTest::addColumn<bool>("withImage");
        QTest::newRow("image cursor beside the program") << true;
        QTest::newRow("image missing") << false;
    }
    void cursorFollowsTheHandles()
    {
        QFETCH(bool, withImage);
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        // The image is looked for by a relative path, so the working directory decides whether it
        // is found. It has to be changed before the new ScreenShot is made.
        QDir::setCurrent(dir.path());
        if (withImage) {
            QVERIFY(QDir().mkpath(QStringLiteral("qss/screenshot")));
            QImage arrow(20, 16, QImage::Format_ARGB32);
            arrow.fill(Qt::green);
            QVERIFY(arrow.save(QStringLiteral("qss/screenshot/cursor_03.png")));
        }
        // The window from init() was built in the other directory and knows nothing of this image.
        delete m_shot;
        m_shot = new ScreenShot;
        // Restored before the capture starts, so the image has to be picked up during
        // construction.
        QDir::setCurrent(previous);

        start(gradient());
        QCOMPARE(m_shot->cursor().shape(), Qt::CrossCursor);
        drag(QPoint(100, 100), QPoint(300, 300));
        // Handle 2 of the selection (100, 100, 200, 200) covers x 197 to 202 and y 97 to 102.
        QTest::mouseMove(window(), QPoint(200, 98));
        QCOMPARE(m_shot->cursor().shape(), Qt::SizeVerCursor);
        QTest::mouseMove(window(), QPoint(200, 200));
        QCOMPARE(m_shot->cursor().shape(), Qt::OpenHandCursor);
        QTest::mouseMove(window(), QPoint(900, 900));
        // Away from selection and handles the image serves as the cursor, with its hot spot in the
        // middle: 20 / 2 and 16 / 2. Without the image the plain arrow takes its place.
        if (withImage) {
            QCOMPARE(m_shot->cursor().shape(), Qt::BitmapCursor);
            QCOMPARE(m_shot->cursor().hotSpot(), QPoint(10, 8));
        } else {
            QCOMPARE(m_shot->cursor().shape(), Qt::ArrowCursor);
        }
    }

    void confirmSavesTheSelectedPart()
    {
        const QImage background = gradient();
        start(background);
        QSignalSpy finished(m_shot, &ScreenShot::finishPixmap);
        drag(QPoint(300, 200), QPoint(700, 500));
        // init() removed the folder, so saving has to create it.
        QVERIFY(!QFileInfo(ScreenShot::captureFolder()).exists());
        QTest::mouseClick(button("确定"), Qt::LeftButton);

        QCOMPARE(finished.count(), 1);
        const QString path = finished.at(0).at(0).toString();
        QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("u42"));
        // The confirm button puts 14 digits in the name, the double click only 10.
        QVERIFY(QRegularExpression(QStringLiteral("^截图\\d{14}\\.jpg$"))
                    .match(QFileInfo(path).fileName())
                    .hasMatch());
        QCOMPARE(QFileInfo(path).absolutePath() + "/", ScreenShot::captureFolder());
        QImage saved(path, "JPG");
        QCOMPARE(saved.size(), QSize(400, 300));
        // Samples a coarse grid instead of all 120000 pixels. Saved pixel (x, y) must match the
        // background at (300 + x, 200 + y), within 12 per channel for the loss in JPEG.
        for (int y = 0; y < saved.height(); y += 37) {
            for (int x = 0; x < saved.width(); x += 41)
                QVERIFY2(near(saved.pixel(x, y), background.pixel(300 + x, 200 + y), 12),
                         qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
        }
        QVERIFY(!m_shot->isVisible());
        QVERIFY(m_dialogs.boxes.isEmpty());

        // A second capture in the same window must start clean. It is opened again because a
        // hidden window would hide the buttons anyway.
        m_shot->startShot(QStringLiteral("u43"));
        QVERIFY(QTest::qWaitForWindowExposed(m_shot));
        QCOMPARE(m_shot->selectionGeometry().state(), SelectionGeometry::Idle);
        QVERIFY(!anyButtonVisible());
    }

    void doubleClickSendsWithSecondsInTheName()
    {
        start(gradient(), QStringLiteral("u7"));
        QSignalSpy finished(m_shot, &ScreenShot::finishPixmap);
        drag(QPoint(10, 10), QPoint(110, 60));
        // A double click includes an ordinary click inside the selection first, which must neither
        // change the size nor send anything, so one signal is expected in all.
        QTest::mouseDClick(window(), Qt::LeftButton, {}, QPoint(50, 30));
        QCOMPARE(finished.count(), 1);
        const QString path = finished.at(0).at(0).toString();
        QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("u7"));
        QVERIFY(QRegularExpression(QStringLiteral("^截图\\d{10}\\.jpg$"))
                    .match(QFileInfo(path).fileName())
                    .hasMatch());
        QCOMPARE(QImage(path).size(), QSize(100, 50));
    }

    void unwritableCaptureIsReportedNotSent()
    {
        // A plain file where the capture folder belongs.
        const QString folder = QDir(ScreenShot::captureFolder()).absolutePath();
        // The parent folder must exist, or the blocking file could not be created.
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        start(gradient());
        QSignalSpy finished(m_shot, &ScreenShot::finishPixmap);
        drag(QPoint(300, 200), QPoint(700, 500));
        QTest::mouseClick(button("确定"), Qt::LeftButton);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(m_dialogs.boxes.size(), 1);
        // Only the part up to the bar is compared, so the rest of the message may change freely.
        QVERIFY(m_dialogs.boxes.first().startsWith(QStringLiteral("错误提示|")));
        QVERIFY(m_shot->isVisible());
    }

    void saveAs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("staysOpen");
        // PNG and BMP lose nothing, so these rows can be compared pixel for pixel, unlike the JPEG
        // captures.
        QTest::newRow("png") << "part.png" << true << false;
        QTest::newRow("bmp") << "part.bmp" << true << false;
        QTest::newRow("dialog cancelled") << "" << false << true;
        QTest::newRow("into a missing folder") << "no/such/part.png" << false << true;
    }
    void saveAs()
    {
        QFETCH(QString, name);
        QFETCH(bool, written);
        QFETCH(bool, staysOpen);
        QTemporaryDir dir;
        // An empty name must give an empty answer, as from a cancelled dialog. dir.filePath()
        // would return the folder itself, which exists and would upset the check below.
        const QString path = name.isEmpty() ? QString() : dir.filePath(name);
        m_dialogs.saveAnswer = path;
        const QImage background = gradient();
        start(background);
        QSignalSpy finished(m_shot, &ScreenShot::finishPixmap);
        drag(QPoint(100, 100), QPoint(164, 132));
        QTest::mouseClick(button("另存为"), Qt::LeftButton);

        // Saving under a chosen name is not sending, so no row emits finishPixmap.
        QCOMPARE(finished.count(), 0);
        QCOMPARE(m_shot->isVisible(), staysOpen);
        QCOMPARE(QFileInfo::exists(path), written);
        // The image may load in another pixel format, and QImage's comparison takes the format
        // into account.
        if (written)
            QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32),
                     background.copy(100, 100, 64, 32));
        // A box is due only when a path was chosen and could not be written; cancelling is no
        // error.
        QCOMPARE(m_dialogs.boxes.size(), !written && !name.isEmpty() ? 1 : 0);
    }

    // Unlike Escape with a settled selection, the cancel button closes the window at once.
    void cancelHidesWithoutSending()
    {
        start(gradient());
        QSignalSpy finished(m_shot, &ScreenShot::finishPixmap);
        drag(QPoint(100, 100), QPoint(300, 300));
        QTest::mouseClick(button("取消"), Qt::LeftButton);
        QVERIFY(!m_shot->isVisible());
        QVERIFY(!anyButtonVisible());
        QCOMPARE(finished.count(), 0);
    }

    void closedWindowServesTheNextCapture()
    {
        start(gradient());
        drag(QPoint(100, 100), QPoint(300, 300));
        // Closing must hide the window without destroying it, since the same object serves the
        // next startShot().
        QVERIFY(m_shot->close());
        QVERIFY(!m_shot->isVisible());
        m_shot->startShot(QStringLiteral("u9"));
        QVERIFY(QTest::qWaitForWindowExposed(m_shot));
        QVERIFY(!anyButtonVisible());
        QCOMPARE(m_shot->selectionGeometry().state(), SelectionGeometry::Idle);
    }

    void grabsWhatIsOnTheScreen()
    {
        QWidget red;
        // Without a frame the red area is exactly the geometry set below, x 200 to 499 and y 150
        // to 349.
        red.setWindowFlags(Qt::FramelessWindowHint);
        red.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::red);
        red.setPalette(palette);
        red.setGeometry(200, 150, 300, 200);
        red.show();
        QVERIFY(QTest::qWaitForWindowExposed(&red));
        // An exposed window may not have reached the screen yet, so its centre is polled until it
        // is exactly red. Only then can the capture see it.
        QTRY_VERIFY(near(QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixel(350, 250),
                         qRgb(255, 0, 0), 0));

        // start() is not used here, because it would replace the very picture that is being
        // tested.
        m_shot->startShot(QStringLiteral("u1"));
        QVERIFY(QTest::qWaitForWindowExposed(m_shot));
        // The window covers the whole screen, so this test needs a 1920 x 1080 screen.
        QCOMPARE(m_shot->geometry(), QRect(0, 0, 1920, 1080));
        QSignalSpy finished(m_shot, &ScreenShot::finishPixmap);
        drag(QPoint(250, 200), QPoint(450, 300));
        QTest::mouseClick(button("确定"), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        const QImage saved(finished.at(0).at(0).toString());
        QCOMPARE(saved.size(), QSize(200, 100));
        QVERIFY(near(saved.pixel(100, 50), qRgb(255, 0, 0), 12));
    }
};

QTEST_MAIN(TestScreenShot)
#include "tst_screenshot.moc"
