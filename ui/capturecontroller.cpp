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

void CaptureController::setScreenShot(ScreenShot *screenShot)
{
    if (m_screenShot)
        disconnect(m_screenShot, nullptr, this, nullptr);
    m_screenShot = screenShot;
    if (m_screenShot)
        connect(m_screenShot, &ScreenShot::finishPixmap, this,
                [this](const QString &path, const QString &peer) {
                    if (QFileInfo(path).isFile()) {
                        offer(path, peer);
                    } else {
                        setError(QStringLiteral("截图没有保存成功"), peer);
                    }
                });
    if (m_screenShot) {
        connect(m_screenShot, &ScreenShot::captureUnavailable, this,
                [this](Platform::ScreenshotPortal::Outcome outcome) {
                    setError(unavailableText(outcome), m_capturePeer);
                });
        connect(m_screenShot->portal(), &Platform::ScreenshotPortal::finished, this,
                [this]() { setWaiting(false); });
    }
}

QString CaptureController::unavailableText(Platform::ScreenshotPortal::Outcome outcome)
{
    switch (outcome) {
    case Platform::ScreenshotPortal::Refused:
        return tr("桌面不允许截图");
    case Platform::ScreenshotPortal::NoService:
        return tr("没有可用的截图服务");
    case Platform::ScreenshotPortal::NoAnswer:
        return tr("截图服务没有回应，请稍后再试");
    case Platform::ScreenshotPortal::Unreadable:
        return tr("无法读取桌面给出的截图");
    default:
        return QString();
    }
}

void CaptureController::setWaiting(bool waiting)
{
    if (m_waiting == waiting)
        return;
    m_waiting = waiting;
    emit waitingChanged();
}

QString CaptureController::offeredUrl() const
{
    return m_path.isEmpty() ? QString() : QUrl::fromLocalFile(m_path).toString();
}

void CaptureController::setError(const QString &text, const QString &peer)
{
    const QString errorPeer = text.isEmpty() ? QString() : peer;
    if (m_errorText == text && m_errorPeer == errorPeer)
        return;
    m_errorText = text;
    m_errorPeer = errorPeer;
    emit errorTextChanged();
}

void CaptureController::start(const QString &peer)
{
    if (screenShot()->isWaiting())
        return;
    setError(QString());
    m_capturePeer = peer;
    screenShot()->startShot(peer);
    setWaiting(screenShot()->isWaiting());
}

bool CaptureController::clipboardHasImage() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // mimeData() can return null, so the pointer is tested first.
    return data && data->hasImage();
}

bool CaptureController::pasteImage(const QString &peer)
{
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull())
        return false;
    const QString folder = CacheLayout::monthFolder(CacheLayout::Picture);
    if (!CacheLayout::ensureFolder(folder)) {
        setError(QStringLiteral("无法保存粘贴的图片"), peer);
        return false;
    }
    const QString path = QDir(folder).filePath(
        QStringLiteral("粘贴%1.png")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"))));
    if (!image.save(path, "PNG")) {
        setError(QStringLiteral("无法保存粘贴的图片"), peer);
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
