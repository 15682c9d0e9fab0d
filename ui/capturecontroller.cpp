/*
 * Holds at most one picture waiting to be sent, whichever way it was made. A finished capture and
 * a pasted image both end in offer, which stores the file's path and peer, and send or discard
 * then empties that place again. The picture file belongs to the offer until it is sent, so
 * replacing or discarding the offer deletes it.
 */
#include "ui/capturecontroller.h"

#include "media/screenshot.h"
#include "shell/cachelayout.h"
#include "ui/transfercontroller.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace {
CaptureController *g_pCaptureController = nullptr;
}

CaptureController *CaptureController::instance()
{
    if (!g_pCaptureController)
        g_pCaptureController = new CaptureController;
    return g_pCaptureController;
}

CaptureController::CaptureController(TransferController *transfers, QObject *parent)
    : QObject(parent), m_transfers(transfers)
{
}

// Resolved at the time of use, so the shared transfer controller is not needed when this object is
// constructed.
TransferController *CaptureController::transfers() const
{
    return m_transfers ? m_transfers : TransferController::instance();
}

ScreenShot *CaptureController::screenShot()
{
    if (!m_screenShot)
        setScreenShot(new ScreenShot);
    return m_screenShot;
}

// The previous window is disconnected but not deleted, so whoever made it keeps responsibility for
// it.
void CaptureController::setScreenShot(ScreenShot *screenShot)
{
    if (m_screenShot)
        disconnect(m_screenShot, nullptr, this, nullptr);
    m_screenShot = screenShot;
    if (m_screenShot)
        connect(m_screenShot, &ScreenShot::finishPixmap, this,
                [this](const QString &path, const QString &peer) {
                    // The capture reports a path even if nothing may have been written there, so
                    // the file is checked before it is offered; otherwise an earlier offer would
                    // be replaced by a missing picture.
                    if (QFileInfo(path).isFile()) {
                        offer(path, peer);
                    } else {
                        setError(QStringLiteral("截图没有保存成功"));
                    }
                });
}

QString CaptureController::offeredUrl() const
{
    return m_path.isEmpty() ? QString() : QUrl::fromLocalFile(m_path).toString();
}

void CaptureController::setError(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

void CaptureController::start(const QString &peer)
{
    setError(QString());
    screenShot()->startShot(peer);
}

bool CaptureController::clipboardHasImage() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // mimeData() can return null, so the pointer is tested first.
    return data && data->hasImage();
}

// Returns false for an empty clipboard without setting an error, and for a failed save with one;
// the caller can tell the two apart by errorText.
bool CaptureController::pasteImage(const QString &peer)
{
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull())
        return false;
    const QString folder = CacheLayout::monthFolder(CacheLayout::Picture);
    if (!CacheLayout::ensureFolder(folder)) {
        setError(QStringLiteral("无法保存粘贴的图片"));
        return false;
    }
    // The time down to the millisecond goes into the name, so that pictures pasted one after
    // another get files of their own.
    const QString path = QDir(folder).filePath(
        QStringLiteral("粘贴%1.png")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"))));
    if (!image.save(path, "PNG")) {
        setError(QStringLiteral("无法保存粘贴的图片"));
        return false;
    }
    offer(path, peer);
    return true;
}

// The file of the offer being replaced is deleted, unless the new offer has the same path:
// deleting then would destroy the picture just offered.
void CaptureController::offer(const QString &path, const QString &peer)
{
    if (!m_path.isEmpty() && m_path != path)
        QFile::remove(m_path);
    m_path = path;
    m_peer = peer;
    setError(QString());
    emit offerChanged();
}

bool CaptureController::send()
{
    if (m_path.isEmpty())
        return false;
    // The file is left on disk, unlike in discard, because the upload still has to read it. The
    // path is cleared afterwards so that a later offer does not delete it.
    transfers()->sendFile(m_path, m_peer);
    m_path.clear();
    m_peer.clear();
    emit offerChanged();
    return true;
}

void CaptureController::discard()
{
    if (m_path.isEmpty())
        return;
    QFile::remove(m_path);
    m_path.clear();
    m_peer.clear();
    emit offerChanged();
}
