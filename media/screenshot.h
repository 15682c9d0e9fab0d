#pragma once

#include "media/selectiongeometry.h"

#include <QCursor>
#include <QPixmap>
#include <QString>
#include <QWidget>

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
    QPixmap m_background;
    QRect m_placement;
    QString m_userId;
    QPoint m_pointer;
    QCursor m_offHandleCursor;
    QPushButton *m_saveAsButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_confirmButton = nullptr;
};
