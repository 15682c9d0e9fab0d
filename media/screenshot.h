#pragma once

#include "media/selectiongeometry.h"
#include "platform/screenshotportal.h"

#include <QCursor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

// The screen-capture window: the frozen desktop shown full screen and dimmed, on which
// the user drags out, moves and resizes a rectangle, then sends it to a chat as a JPEG,
// saves it elsewhere or cancels. One window serves every capture; it hides in between.
class ScreenShot : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenShot(QWidget *parent = nullptr);

    const SelectionGeometry &selectionGeometry() const { return m_geometry; }
    // Where captures for sending are written (Documents + "/lumora_kvt/Cache/img/").
    static QString captureFolder();
    // The path of a capture for sending named with the time text: "截图" + time + ".jpg",
    // or, when that is taken by an earlier capture of the same second, with "_2", "_3" ...
    // before ".jpg".
    static QString capturePath(const QString &strFolder, const QString &strTime);

    // The desktop portal that takes the picture where the screen cannot be read directly.
    Platform::ScreenshotPortal *portal() const { return m_portal; }
    // Replaces the grab of the screen (tests: a desktop whose grab gives nothing).
    void setScreenGrab(std::function<QPixmap()> grab) { m_grab = std::move(grab); }
    // Whether a capture waits for the desktop's answer.
    bool isWaiting() const { return m_portal->isBusy(); }

public slots:
    void startShot(QString Userid);
    void loadBackgroundPixmap(QPixmap bgPixmap, int x, int y, int width, int height);
    void cancelSelectedRect();
    // Kept for the scene; a capture is saved through the buttons or a double-click.
    void savePixmap();
    void onclickSaveAsBtn();
    void onclickCancelBtn();
    void onclickConfirmBtn();

signals:
    void finishPixmap(QString strshotfilepath, QString Userid);
    // A capture through the desktop portal ended without a picture (not for a cancel by the
    // user in the desktop's own dialog).
    void captureUnavailable(Platform::ScreenshotPortal::Outcome outcome);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    enum class NameTime { Seconds, Stamp };

    void setBackground(const QPixmap &pixmap, const QRect &placement);
    void showOverScreen();
    void onPortalFinished(Platform::ScreenshotPortal::Outcome outcome);
    void clearSelection();
    void saveForSending(NameTime nameTime);
    bool writeSelection(const QString &path, const char *format);
    void reportFailure(const QString &path);
    QPixmap selectionPixmap() const;
    QRect toBackground(const QRect &rect) const;
    void paintCursorBox(QPainter &painter);
    void paintSelection(QPainter &painter);
    void updateCursor(const QPoint &pointer);
    void showButtons();
    void hideButtons();
    void endCapture();
    void backOrEnd();

    SelectionGeometry m_geometry;
    Platform::ScreenshotPortal *m_portal = nullptr;
    std::function<QPixmap()> m_grab;
    QPixmap m_background;
    QRect m_placement;
    QString m_userId;
    QPoint m_pointer;
    QCursor m_offHandleCursor;
    QPushButton *m_saveAsButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_confirmButton = nullptr;
};
