/*
 * Decodes pictures on a small thread pool and hands them to Qt Quick as texture factories. Each
 * request makes a response and a job that hold one Shared block between them. The job stores its
 * image or error there under the mutex and queues deliver() on the response, which copies the
 * result and emits finished. Either side may end first, because the block lives until both have
 * let go of it.
 */
#include "ui/thumbnailprovider.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QRunnable>
#include <QThread>
#include <QUrl>

#include <memory>
#include <mutex>

namespace {

// Atomic because several pool threads may count at the same moment.
std::atomic<int> g_decoded{0};
std::atomic<int> g_decodedOnGui{0};

class ThumbnailResponse;

// What a decode and its response share; the response may be gone before the decode ends.
struct Shared
{
    // Guards the three fields below once the job has been started.
    std::mutex mutex;
    ThumbnailResponse *response = nullptr;
    QImage image;
    QString error;
};

class ThumbnailResponse : public QQuickImageResponse
{
    Q_OBJECT
public:
    explicit ThumbnailResponse(std::shared_ptr<Shared> shared) : m_shared(std::move(shared))
    {
        // Needs no lock: the job that shares the block is started after this constructor has
        // returned.
        m_shared->response = this;
    }
    ~ThumbnailResponse() override
    {
        // Waits for a job that is just posting deliver(); a job that comes later finds null and
        // posts nothing. Qt drops an event already posted when the object is destroyed.
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->response = nullptr;
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

public slots:
    // Runs on the response's own thread, after whoever asked for it has connected.
    void deliver()
    {
        {
            // The copies let textureFactory and errorString work without the lock. It is released
            // before finished goes out, since a receiver that deletes the response there would
            // lock the same mutex in the destructor.
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            m_image = m_shared->image;
            m_error = m_shared->error;
        }
        emit finished();
    }

private:
    std::shared_ptr<Shared> m_shared;
    QImage m_image;
    QString m_error;
};

class ThumbnailJob : public QRunnable
{
public:
    ThumbnailJob(const QString &path, const QSize &requestedSize, std::shared_ptr<Shared> shared)
        : m_path(path), m_requestedSize(requestedSize), m_shared(std::move(shared))
    {
    }

    void run() override
    {
        QString error;
        // Decoding happens before the lock is taken, so a response being destroyed does not wait
        // for a slow picture.
        const QImage image = decode(&error);
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->image = image;
        m_shared->error = error;
        if (m_shared->response)
            QMetaObject::invokeMethod(m_shared->response, "deliver", Qt::QueuedConnection);
    }

private:
    QImage decode(QString *error) const
    {
        if (m_path.isEmpty()) {
            *error = QStringLiteral("not a local picture");
            return QImage();
        }
        QImageReader reader(m_path);
        reader.setAutoTransform(true);
        // Asks for the size before the pixels are read, so the reader can scale during decoding;
        // it is invalid when the format cannot tell.
        const QSize size = reader.size();
        if (size.isValid())
            reader.setScaledSize(ThumbnailProvider::scaledSize(size, m_requestedSize));
        QImage image = reader.read();
        // Counts attempts, so a broken file is included, but an empty path has returned earlier.
        ++g_decoded;
        if (QCoreApplication::instance() &&
            QThread::currentThread() == QCoreApplication::instance()->thread())
            ++g_decodedOnGui;
        if (image.isNull()) {
            *error = reader.errorString();
            return QImage();
        }
        // The size was unknown beforehand, so the picture was read in full and is scaled now.
        if (!size.isValid()) {
            const QSize target = ThumbnailProvider::scaledSize(image.size(), m_requestedSize);
            if (target != image.size())
                image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        return image;
    }

    QString m_path;
    QSize m_requestedSize;
    std::shared_ptr<Shared> m_shared;
};

} // namespace

ThumbnailProvider::ThumbnailProvider()
{
    // An idealThreadCount of -1 (unknown) gives 1 thread, 2 gives 2, and 16 gives 4.
    m_pool.setMaxThreadCount(qBound(1, QThread::idealThreadCount(), 4));
}

ThumbnailProvider::~ThumbnailProvider()
{
    // Drops the jobs not yet started, so the wait below covers just the running ones.
    m_pool.clear();
    m_pool.waitForDone();
}

QQuickImageResponse *ThumbnailProvider::requestImageResponse(const QString &id,
                                                             const QSize &requestedSize)
{
    auto shared = std::make_shared<Shared>();
    auto *response = new ThumbnailResponse(shared);
    m_pool.start(new ThumbnailJob(localFile(id), requestedSize, shared));
    return response;
}

QSize ThumbnailProvider::scaledSize(const QSize &imageSize, const QSize &requestedSize)
{
    if (imageSize.isEmpty())
        return imageSize;
    // Negative sides, as in an unset QSize(-1, -1), count as 0, meaning free.
    QSize box(requestedSize.width() > 0 ? requestedSize.width() : 0,
              requestedSize.height() > 0 ? requestedSize.height() : 0);
    // With no size asked for, a 1200x800 picture gets a 240x240 box and comes out as 240x160.
    if (box.width() == 0 && box.height() == 0)
        box = QSize(kDefaultSide, kDefaultSide);
    // A free side takes the picture's own length and so does not limit: 300x0 for 1200x800 makes a
    // 300x800 box and gives 300x200.
    if (box.width() == 0)
        box.setWidth(imageSize.width());
    if (box.height() == 0)
        box.setHeight(imageSize.height());
    if (imageSize.width() <= box.width() && imageSize.height() <= box.height())
        return imageSize;
    QSize scaled = imageSize.scaled(box, Qt::KeepAspectRatio);
    // A very flat picture can round to nothing: 5000x10 in 240x240 gives 240x0, lifted here to
    // 240x1.
    return scaled.expandedTo(QSize(1, 1));
}

QString ThumbnailProvider::localFile(const QString &id)
{
    QString path;
    if (id.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(id).toLocalFile();
    else
        path = QUrl::fromPercentEncoding(id.toUtf8());
    // A relative path is turned down instead of being resolved against the working directory.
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

#include "thumbnailprovider.moc"
