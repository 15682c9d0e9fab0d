#pragma once

#include <QQuickAsyncImageProvider>
#include <QThreadPool>
#include <atomic>

// Pictures of the chat for the scene as "image://thumbnail/<file URL or path>": read from the
// local cache and scaled to the requested source size while they are decoded, on a pool of
// its own, never on the GUI thread. A missing or broken file gives an empty image with an
// error text, which the delegate shows in its place.
class ThumbnailProvider : public QQuickAsyncImageProvider
{
public:
    static const char *name() { return "thumbnail"; }
    // The longest side of a thumbnail when the scene asks for no size.
    static const int kDefaultSide = 240;

    ThumbnailProvider();
    ~ThumbnailProvider() override;

    QQuickImageResponse *requestImageResponse(const QString &id,
                                              const QSize &requestedSize) override;

    // The size a picture of imageSize is decoded at for a requested size: within the
    // requested box (a 0 side leaves that side free), keeping the aspect ratio, never larger
    // than the picture itself.
    static QSize scaledSize(const QSize &imageSize, const QSize &requestedSize);
    // The local file an image id names: a file URL or an absolute path; empty otherwise.
    static QString localFile(const QString &id);

    // How many pictures were decoded and how many of them on the GUI thread (should stay 0).
    static int decodedCount();
    static int decodedOnGuiThreadCount();

private:
    QThreadPool m_pool;
};
