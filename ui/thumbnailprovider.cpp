#include "ui/thumbnailprovider.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QRunnable>
#include <QThread>
#include <QUrl>

namespace {

std::atomic<int> g_decoded{0};
std::atomic<int> g_decodedOnGui{0};

class ThumbnailResponse : public QQuickImageResponse, public QRunnable
{
public:
    ThumbnailResponse(const QString &path, const QSize &requestedSize)
        : m_path(path), m_requestedSize(requestedSize)
    {
        setAutoDelete(false);
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }

    QString errorString() const override { return m_error; }

    void run() override
    {
        decode();
        emit finished();
    }

private:
    void decode()
    {
        if (m_path.isEmpty()) {
            m_error = QStringLiteral("not a local picture");
            return;
        }
        QImageReader reader(m_path);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (size.isValid())
            reader.setScaledSize(ThumbnailProvider::scaledSize(size, m_requestedSize));
        QImage image = reader.read();
        ++g_decoded;
        if (QCoreApplication::instance() &&
            QThread::currentThread() == QCoreApplication::instance()->thread())
            ++g_decodedOnGui;
        if (image.isNull()) {
            m_error = reader.errorString();
            return;
        }
        if (!size.isValid()) {
            const QSize target = ThumbnailProvider::scaledSize(image.size(), m_requestedSize);
            if (target != image.size())
                image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        m_image = image;
    }

    QString m_path;
    QSize m_requestedSize;
    QImage m_image;
    QString m_error;
};

} // namespace

ThumbnailProvider::ThumbnailProvider()
{
    m_pool.setMaxThreadCount(qBound(1, QThread::idealThreadCount(), 4));
}

ThumbnailProvider::~ThumbnailProvider()
{
    m_pool.clear();
    m_pool.waitForDone();
}

QQuickImageResponse *ThumbnailProvider::requestImageResponse(const QString &id,
                                                             const QSize &requestedSize)
{
    auto *response = new ThumbnailResponse(localFile(id), requestedSize);
    m_pool.start(response);
    return response;
}

QSize ThumbnailProvider::scaledSize(const QSize &imageSize, const QSize &requestedSize)
{
    if (imageSize.isEmpty())
        return imageSize;
    QSize box(requestedSize.width() > 0 ? requestedSize.width() : 0,
              requestedSize.height() > 0 ? requestedSize.height() : 0);
    if (box.width() == 0 && box.height() == 0)
        box = QSize(kDefaultSide, kDefaultSide);
    if (box.width() == 0)
        box.setWidth(imageSize.width());
    if (box.height() == 0)
        box.setHeight(imageSize.height());
    if (imageSize.width() <= box.width() && imageSize.height() <= box.height())
        return imageSize;
    QSize scaled = imageSize.scaled(box, Qt::KeepAspectRatio);
    return scaled.expandedTo(QSize(1, 1));
}

QString ThumbnailProvider::localFile(const QString &id)
{
    QString path;
    if (id.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(id).toLocalFile();
    else
        path = QUrl::fromPercentEncoding(id.toUtf8());
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return QString();
    return path;
}

int ThumbnailProvider::decodedCount()
{
    return g_decoded.load();
}

int ThumbnailProvider::decodedOnGuiThreadCount()
{
    return g_decodedOnGui.load();
}
