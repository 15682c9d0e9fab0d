/*
 * Captures the desktop, lets the user select a part of it in a full-screen window and saves that
 * part as a picture. startShot() gets the desktop directly or through the portal, and both ways
 * meet in setBackground() and showOverScreen(). Mouse events then drive m_geometry, which holds
 * the selection in window coordinates, while m_placement says where the background lies in the
 * window; toBackground() converts between the two for painting and saving. A selection is sent
 * through saveForSending() and finishPixmap, or stored by the user's choice. endCapture() only
 * hides the window, which is used again.
 */
#include "media/screenshot.h"

#include "platform/stagedfile.h"

#include "shell/cachelayout.h"
#include "shell/datawrite.h"
#include "shell/dialogs.h"
#include "shell/fileio.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>

namespace {

const QColor kFrameBlue(Qt::blue);

// Hidden explicitly, because a child that was never hidden would appear together with the window.
// The fixed size is the one SelectionGeometry defines for the buttons it places.
QPushButton *makeButton(QWidget *parent, const QString &text, const QString &toolTip)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedSize(SelectionGeometry::ButtonWidth, SelectionGeometry::ButtonHeight);
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    button->hide();
    return button;
}

} // namespace

ScreenShot::ScreenShot(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Without tracking, Qt sends move events only while a button is held, and the box at the
    // pointer and the cursor shape would not follow the mouse.
    setMouseTracking(true);

    // The path is relative to the working directory. If the image does not load, the arrow stands
    // in; otherwise the hot spot is the centre, at 16,16 for a 32 by 32 image.
    const QPixmap cursorImage(QStringLiteral("./qss/screenshot/cursor_03.png"));
    m_offHandleCursor = cursorImage.isNull() ? QCursor(Qt::ArrowCursor)
                                             : QCursor(cursorImage, cursorImage.width() / 2,
                                                       cursorImage.height() / 2);

    m_saveAsButton = makeButton(this, QStringLiteral("另存为"), QStringLiteral("保存为"));
    m_cancelButton = makeButton(this, QStringLiteral("取消"), QStringLiteral("返回重新"));
    m_confirmButton = makeButton(this, QStringLiteral("确定"), QString());
    connect(m_saveAsButton, &QPushButton::clicked, this, &ScreenShot::onclickSaveAsBtn);
    connect(m_cancelButton, &QPushButton::clicked, this, &ScreenShot::onclickCancelBtn);
    connect(m_confirmButton, &QPushButton::clicked, this, &ScreenShot::onclickConfirmBtn);

    m_portal = new Platform::ScreenshotPortal(this);
    connect(m_portal, &Platform::ScreenshotPortal::finished, this, &ScreenShot::onPortalFinished);

    clearSelection();
}

QString ScreenShot::captureFolder()
{
    return FileIo::documentsLocation() + QStringLiteral("/lumora_kvt/Cache/img/");
}

void ScreenShot::startShot(QString Userid)
{
    // One capture at a time: the desktop may still be asking the user about the last one.
    if (m_portal->isBusy())
        return;
    m_userId = Userid;
    // A direct grab is shown at once, whereas the portal answers later through onPortalFinished().
    // A missing screen or an empty grab falls through to the portal.
    if (!Platform::ScreenshotPortal::platformNeedsPortal()) {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QPixmap desktop = m_grab ? m_grab() : screen ? screen->grabWindow(0) : QPixmap();
        if (!desktop.isNull() && !desktop.size().isEmpty()) {
            // The window works in logical pixels: a grab of 3840 by 2160 at a ratio of 2 is placed
            // as 1920 by 1080.
            const QSize logical = desktop.size() / desktop.devicePixelRatio();
            setBackground(desktop, QRect(QPoint(0, 0), logical));
            showOverScreen();
            return;
        }
        qDebug() << "截屏得到空图片，改用桌面截图服务";
    }
    // The desktop's picture must not show the last capture's window.
    endCapture();
    m_portal->start();
}

void ScreenShot::onPortalFinished(Platform::ScreenshotPortal::Outcome outcome)
{
    if (outcome == Platform::ScreenshotPortal::Cancelled)
        return;
    if (outcome != Platform::ScreenshotPortal::Taken) {
        emit captureUnavailable(outcome);
        return;
    }
    QPixmap picture = QPixmap::fromImage(m_portal->image());
    // The portal's picture is in device pixels; it covers the screen the window fills.
    QScreen *screen = QGuiApplication::primaryScreen();
    // Without a usable screen geometry the picture's own size is taken, so that toBackground()
    // scales by 1.
    const QSize logical =
        screen && !screen->geometry().isEmpty() ? screen->geometry().size() : picture.size();
    setBackground(picture, QRect(QPoint(0, 0), logical));
    showOverScreen();
}

void ScreenShot::showOverScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // Read here so that the first paint puts the box at the pointer before a mouse event has
    // arrived.
    m_pointer = QCursor::pos();
    // Placed over the screen first: without a window manager full screen is only a hint.
    if (screen)
        setGeometry(screen->geometry());
    setWindowState(windowState() | Qt::WindowFullScreen | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void ScreenShot::loadBackgroundPixmap(QPixmap bgPixmap, int x, int y, int width, int height)
{
    setBackground(bgPixmap, QRect(x, y, width, height));
}

void ScreenShot::cancelSelectedRect()
{
    clearSelection();
    update();
}

void ScreenShot::savePixmap() {}

void ScreenShot::onclickSaveAsBtn()
{
    const QString path = Dialogs::getSaveFileName(this, QStringLiteral("文件另存为"), QString(),
                                                  tr("Images (*.jpg *.png *.bmp)"));
    if (path.isEmpty())
        return;
    // A null format lets the file suffix decide. If writing fails, the window stays open with its
    // selection, so another place can be chosen.
    if (writeSelection(path, nullptr))
        endCapture();
}

void ScreenShot::onclickCancelBtn()
{
    endCapture();
}

void ScreenShot::onclickConfirmBtn()
{
    saveForSending(NameTime::Stamp);
}

// Replaces the picture and drops the old selection, which was made within the former bounds. The
// placement is in window coordinates and may differ in size from the pixmap.
void ScreenShot::setBackground(const QPixmap &pixmap, const QRect &placement)
{
    m_background = pixmap;
    m_placement = placement;
    m_geometry.setBounds(placement.width(), placement.height());
    clearSelection();
    update();
}

// Does not repaint by itself; callers that keep the window visible call update().
void ScreenShot::clearSelection()
{
    m_geometry.clear();
    hideButtons();
    setCursor(Qt::CrossCursor);
}

// Does nothing until the geometry allows saving. The confirm button names the file by a
// fourteen-digit local time, a double click by the seconds since the epoch. finishPixmap is
// emitted only after the file has been written, and after a failure the window stays open for
// another try.
void ScreenShot::saveForSending(NameTime nameTime)
{
    if (!m_geometry.canSave())
        return;
    const QString time =
        nameTime == NameTime::Seconds
            ? QString::number(QDateTime::currentSecsSinceEpoch())
            : QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString folder = captureFolder();
    const QString path = capturePath(folder, time);
    qDebug() << "picName:" << path << "qrand:" << QRandomGenerator::global()->bounded(32768);
    // A path that holds no file must not reach the chat: the user is told, nothing is sent.
    if (!CacheLayout::ensureFolder(folder)) {
        reportFailure(path);
        return;
    }
    if (!writeSelection(path, "JPG"))
        return;
    emit finishPixmap(path, m_userId);
    endCapture();
}

// strFolder must end in a slash. Captures within the same second get a counter that starts at 2:
// for time T the names are 截图T.jpg, 截图T_2.jpg, 截图T_3.jpg.
QString ScreenShot::capturePath(const QString &strFolder, const QString &strTime)
{
    const QString base = strFolder + QStringLiteral("截图") + strTime;
    QString path = base + QStringLiteral(".jpg");
    for (int n = 2; Platform::StagedFile::entryExists(path); ++n)
        path = base + QLatin1Char('_') + QString::number(n) + QStringLiteral(".jpg");
    return path;
}

bool ScreenShot::writeSelection(const QString &path, const char *format)
{
    // Encoded in memory and written as DataWrite does: in the client's folders no link on
    // the way is followed, and a link at the file's own name is replaced, not written
    // through (QPixmap::save follows both).
    const QByteArray suffix = QFileInfo(path).suffix().toLatin1();
    QByteArray image;
    QBuffer buffer(&image);
    QString error;
    // The format has to be passed, because a buffer has no file name to take it from: "a.png"
    // gives "png". The checks run in order, so nothing is written to the path unless encoding
    // succeeded; error stays empty when encoding is what failed.
    if (buffer.open(QIODevice::WriteOnly) &&
        selectionPixmap().save(&buffer, format ? format : suffix.constData()) &&
        DataWrite::replaceFile(path, image, &error))
        return true;
    qDebug() << "截图保存失败:" << path << error;
    reportFailure(path);
    return false;
}

void ScreenShot::reportFailure(const QString &path)
{
    qDebug() << "截图保存失败:" << path;
    Dialogs::about(this, QStringLiteral("错误提示"), QStringLiteral("截图保存失败：") + path);
}

QPixmap ScreenShot::selectionPixmap() const
{
    if (m_background.isNull())
        return QPixmap();
    return m_background.copy(toBackground(m_geometry.selection()));
}

// Scales from window to background pixels on each axis separately. With a background 3840 wide
// placed at 0,0 and 1920 wide, and the same ratio in height, the selection 100,50 200x100 becomes
// 200,100 400x200. An empty placement gives a null rectangle instead of a division by zero.
QRect ScreenShot::toBackground(const QRect &rect) const
{
    if (m_placement.width() <= 0 || m_placement.height() <= 0)
        return QRect();
    const qreal sx = qreal(m_background.width()) / m_placement.width();
    const qreal sy = qreal(m_background.height()) / m_placement.height();
    return QRect(qRound((rect.x() - m_placement.x()) * sx),
                 qRound((rect.y() - m_placement.y()) * sy), qRound(rect.width() * sx),
                 qRound(rect.height() * sy));
}

// Dims the whole picture first; paintSelection() then draws the selected part again at full
// brightness on top.
void ScreenShot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(m_placement, m_background);
    painter.fillRect(m_placement, QColor(0, 0, 0, 100));
    if (m_geometry.state() == SelectionGeometry::Idle)
        paintCursorBox(painter);
    else
        paintSelection(painter);
}

void ScreenShot::paintCursorBox(QPainter &painter)
{
    const QPoint local = mapFromGlobal(m_pointer);
    const QRect box(local + QPoint(3, 3),
                    QSize(SelectionGeometry::CursorBoxWidth, SelectionGeometry::CursorBoxHeight));
    QString text = QStringLiteral("%1x%2").arg(m_pointer.x()).arg(m_pointer.y());
    // Only the top left corner is used, as the scaled rectangle can cover several background
    // pixels. Outside the picture the colour line is left out.
    const QRect pixel = toBackground(QRect(local, QSize(1, 1)));
    if (!m_background.isNull() && m_background.rect().contains(pixel.topLeft())) {
        // Copies out one pixel before converting, so that a repaint on each mouse move does not
        // turn the whole background into an image.
        const QColor colour =
            m_background.copy(QRect(pixel.topLeft(), QSize(1, 1))).toImage().pixelColor(0, 0);
        text += QStringLiteral("\nRGB:%1,%2,%3\n")
                    .arg(colour.red())
                    .arg(colour.green())
                    .arg(colour.blue());
    }
    text += QStringLiteral("\n点击左键开始截图");
    text += QStringLiteral("\n点击右键或Esc键取消截图");
    painter.fillRect(box, QColor(100, 100, 100, 200));
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
}

void ScreenShot::paintSelection(QPainter &painter)
{
    const QRect selection = m_geometry.selection();
    if (selection.isNull())
        return;
    QPen frame(kFrameBlue, 2, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(selection);
    // QPixmap::copy() takes an empty rectangle to mean the whole pixmap, so a selection of no
    // width or no height must not get here. The picture covers the part of the frame that lies
    // inside the selection, and the handles come after it to stay visible.
    if (selection.width() > 0 && selection.height() != 0)
        painter.drawPixmap(selection, selectionPixmap());
    for (const QRect &square : m_geometry.handleSquares())
        painter.fillRect(square, kFrameBlue);

    const QRect box = m_geometry.sizeBox();
    painter.fillRect(box, QColor(239, 234, 228, 200));
    painter.setPen(Qt::black);
    const QString text = QStringLiteral("坐标") +
                         tr(" \n x:%1 y:%2\n w:%3 h:%4\n")
                             .arg(selection.x(), 4)
                             .arg(selection.y(), 4)
                             .arg(selection.width(), 4)
                             .arg(selection.height(), 4) +
                         QStringLiteral("双击选择区域发送");
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
}

void ScreenShot::updateCursor(const QPoint &pointer)
{
    // BitmapCursor serves as a marker for the custom cursor; it is no shape that can be set
    // without an image.
    const Qt::CursorShape shape = m_geometry.cursorAt(pointer);
    if (shape == Qt::BitmapCursor)
        setCursor(m_offHandleCursor);
    else
        setCursor(shape);
}

void ScreenShot::mousePressEvent(QMouseEvent *event)
{
    m_pointer = event->globalPos();
    if (event->button() != Qt::LeftButton)
        return;
    // The buttons go when the geometry takes up the press, and come back in mouseReleaseEvent()
    // only if release() returns true.
    if (m_geometry.press(event->pos()))
        hideButtons();
}

void ScreenShot::mouseMoveEvent(QMouseEvent *event)
{
    m_pointer = event->globalPos();
    m_geometry.move(event->pos());
    update();
    updateCursor(event->pos());
}

void ScreenShot::mouseReleaseEvent(QMouseEvent *event)
{
    m_pointer = event->globalPos();
    if (event->button() != Qt::LeftButton)
        return;
    if (!m_geometry.release(event->pos()))
        return;
    update();
    showButtons();
}

// Qt delivers the second press of a double click here instead of to mousePressEvent(), so it does
// not reach m_geometry. Without a selection that can be saved, nothing happens.
void ScreenShot::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_pointer = event->globalPos();
    saveForSending(NameTime::Seconds);
}

void ScreenShot::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    backOrEnd();
}

void ScreenShot::contextMenuEvent(QContextMenuEvent *)
{
    backOrEnd();
}

void ScreenShot::closeEvent(QCloseEvent *event)
{
    // The window only hides, so the same object serves the next capture.
    hideButtons();
    event->accept();
}

// Esc and the context menu work in two steps: the first drops a settled selection and keeps the
// desktop picture for a new one, the next ends the capture.
void ScreenShot::backOrEnd()
{
    if (m_geometry.isSettled()) {
        clearSelection();
        update();
    } else {
        endCapture();
    }
}

// Placed anew each time, since the positions depend on the selection, and moved before being shown
// so they do not appear at their former place.
void ScreenShot::showButtons()
{
    m_confirmButton->move(m_geometry.buttonPosition(SelectionGeometry::Confirm));
    m_saveAsButton->move(m_geometry.buttonPosition(SelectionGeometry::SaveAs));
    m_cancelButton->move(m_geometry.buttonPosition(SelectionGeometry::Cancel));
    m_confirmButton->show();
    m_saveAsButton->show();
    m_cancelButton->show();
}

void ScreenShot::hideButtons()
{
    m_confirmButton->hide();
    m_saveAsButton->hide();
    m_cancelButton->hide();
}

// The background and the selection are kept until the next setBackground() replaces them.
void ScreenShot::endCapture()
{
    hide();
    hideButtons();
}
