#include "ui/transfercontroller.h"

#include "media/chattransferfile.h"
#include "media/chattransferfilethread.h"
#include "media/downloadmanager.h"
#include "platform/desktopopen.h"
#include "shell/chatfilename.h"
#include "shell/dialogs.h"
#include "shell/fileio.h"
#include "ui/browserdownloadwatcher.h"
#include "ui/chatrow.h"
#include "ui/transferformat.h"
#include "ui/transferitem.h"
#include "ui/transfermodel.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <memory>

namespace {

TransferController *g_pTransferController = nullptr;

// A local path from a path or a file: URL; empty for URLs of other schemes.
QString localPathOf(const QString &pathOrUrl)
{
    const QString text = pathOrUrl.trimmed();
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(text).toLocalFile();
    if (text.contains(QLatin1String("://")))
        return QString();
    return text;
}

// Gives the reason a file cannot be sent, or an empty string when it can. Existence is asked
// first, because a missing file also fails isFile and would be reported as a folder.
QString uploadRefusal(const QFileInfo &info)
{
    if (!info.exists())
        return QStringLiteral("文件不存在");
    if (!info.isFile())
        return QStringLiteral("不能发送文件夹");
    if (!info.isReadable())
        return QStringLiteral("文件无法读取");
    return QString();
}

} // namespace

TransferController *TransferController::instance()
{
    if (!g_pTransferController)
        g_pTransferController = new TransferController;
    return g_pTransferController;
}

TransferController::TransferController(QObject *parent)
    : QObject(parent), m_model(new TransferModel(this))
{
    // Items reach QML as the results of invokables.
    qRegisterMetaType<TransferItem *>();
    qRegisterMetaType<TransferModel *>();
    m_clock.start();
    // The manager is shared and its signals are connected once, here; the handlers relate each
    // report to m_active.
    DownLoadManager *manager = DownLoadManager::instance();
    connect(manager, &DownLoadManager::signalDownloadProcess, this,
            &TransferController::onDownloadProgress);
    connect(manager, &DownLoadManager::signalReplyFinished, this,
            &TransferController::onDownloadFinished);
    connect(manager, &DownLoadManager::signalDownloadError, this,
            &TransferController::onDownloadError);
}

TransferController::~TransferController()
{
    // Running uploads stop with their workers; their end is no news to anyone any more.
    const QList<QPointer<QObject>> workers = m_uploads.values();
    // Emptied before the workers are deleted, so the map holds no entry for a worker that is going
    // away.
    m_uploads.clear();
    for (const QPointer<QObject> &worker : workers) {
        // The QPointer is null when the worker has already been destroyed.
        if (worker) {
            // Deleting a worker emits destroyed, and the handler from startUpload would mark the
            // item as failed; cutting the connection first prevents that.
            disconnect(worker, nullptr, this, nullptr);
            delete worker.data();
        }
    }
}

void TransferController::setSession(Session *session)
{
    if (m_session == session)
        return;
    // Drops the old session's connection, so its later changes can no longer clear the transfers
    // of the new one.
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    if (m_session)
        connect(m_session, &Session::changed, this, [this]() {
            // Session::changed may come for other reasons too; the transfers are cleared when the
            // session is no longer signed in. Replacing the session does not clear them by itself.
            if (!m_session->signedIn())
                clear();
        });
    emit sessionChanged();
}

// Empty without a signed-in session, which startUpload turns into a failed transfer.
QString TransferController::uploadUrl() const
{
    if (!m_session || !m_session->signedIn())
        return QString();
    return m_session->url(QStringLiteral("/oa/file/upload"));
}

TransferItem *TransferController::newItem(int direction, int kind, const QString &uuid,
                                          const QString &fileName, const QString &filePath,
                                          const QString &peer, const QString &url,
                                          const QString &sendTime)
{
    TransferItem::Origin origin;
    origin.direction = TransferItem::Direction(direction);
    origin.kind = kind;
    origin.uuid = uuid;
    origin.fileName = fileName;
    origin.filePath = filePath;
    origin.peer = peer;
    origin.url = url;
    origin.sendTime = sendTime;
    auto *item = new TransferItem(m_nextId++, origin, now(), this);
    m_items.insert(item->transferId(), item);
    if (!uuid.isEmpty()) {
        m_byUuid.insert(uuid, item);
        // A chat's row follows the steps of its transfer, not every byte of it.
        auto seen = std::make_shared<QPair<int, QString>>(item->state(), item->filePath());
        connect(item, &TransferItem::changed, this, [this, item, seen]() {
            const QPair<int, QString> now(item->state(), item->filePath());
            if (now == *seen)
                return;
            *seen = now;
            if (m_byUuid.value(item->uuid()) == item)
                emit transferChanged(item->uuid());
        });
        emit transferChanged(uuid);
    }
    return item;
}

// Adds the item at the top unless it is there already, so it can be called again on a retry, also
// after the item was removed from the model.
void TransferController::list(TransferItem *item)
{
    if (m_model->rowOf(item) < 0)
        m_model->prepend(item);
}

// Returns null when no local path can be made of the argument. A file that cannot be sent still
// gives an item, already failed and carrying the reason.
TransferItem *TransferController::sendFile(const QString &pathOrUrl, const QString &peer,
                                           const QString &uuid)
{
    const QString path = localPathOf(pathOrUrl);
    if (path.isEmpty())
        return nullptr;
    const QFileInfo info(path);
    const QString messageId =
        uuid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : uuid;
    // Sending again under a known id gives back the running or finished transfer instead of
    // posting the file twice. In another state, such as Failed, a new item is made for the id.
    if (TransferItem *existing = m_byUuid.value(messageId)) {
        if (existing->state() == TransferItem::Running || existing->state() == TransferItem::Done)
            return existing;
    }
    TransferItem *item = newItem(TransferItem::Upload, 1, messageId, info.fileName(),
                                 info.absoluteFilePath(), peer, QString(), QString());
    list(item);
    // Sent before the file is checked, so receivers also learn of an upload that fails at once.
    emit uploadStarted(item);
    const QString refusal = uploadRefusal(info);
    if (!refusal.isEmpty()) {
        item->setState(TransferItem::Failed, refusal, now());
        return item;
    }
    // Sets the total before the first worker report, so the size is known from the start.
    item->setProgress(0, info.size(), now());
    startUpload(item);
    return item;
}

// Accepts the shapes in which QML and pickers pass files and reduces them to a list of texts for
// sendFile. The result can be shorter than the input, because entries without a local path are
// skipped; refused files are included as failed items.
QVariantList TransferController::sendFiles(const QVariant &urls, const QString &peer)
{
    QStringList texts;
    const auto add = [&texts](const QVariant &value) {
        // Only a real QUrl takes this branch; canConvert alone would also be true for a plain
        // string.
        if (value.canConvert<QUrl>() && value.userType() == QMetaType::QUrl)
            texts << value.toUrl().toString();
        else
            texts << value.toString();
    };
    if (urls.userType() == QMetaType::QString) {
        // One string may hold several files, one per line: "/tmp/a.txt\r\n/tmp/b.txt" gives two
        // entries, and blank lines are dropped.
        texts = urls.toString().split(QRegExp(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    } else if (urls.userType() == QMetaType::QUrl) {
        add(urls);
    } else if (urls.userType() == qMetaTypeId<QList<QUrl>>()) {
        // A picker's list<url>.
        for (const QUrl &url : urls.value<QList<QUrl>>())
            texts << url.toString();
    } else if (urls.userType() == QMetaType::QStringList) {
        texts = urls.toStringList();
    } else if (urls.canConvert<QVariantList>()) {
        // A drop's urls, or a list of paths from the scene.
        for (const QVariant &value : urls.toList())
            add(value);
    }
    QVariantList items;
    for (const QString &text : qAsConst(texts)) {
        if (TransferItem *item = sendFile(text, peer))
            items << QVariant::fromValue(item);
    }
    return items;
}

void TransferController::startUpload(TransferItem *item)
{
    const QString url = uploadUrl();
    if (url.isEmpty()) {
        item->setState(TransferItem::Failed, QStringLiteral("未登录，无法发送"), now());
        return;
    }
    ChatTransferFile *front = ChatTransferFile::instance();
    const auto before =
        front->findChildren<ChatTransferFileThread *>(QString(), Qt::FindDirectChildrenOnly);
    const QSet<ChatTransferFileThread *> known(before.begin(), before.end());
    front->start(url, item->filePath(), m_session->sessionId(), item->peer());
    // The front object made one worker for this upload; its own signals identify it, even
    // when the same file goes to the same peer twice at once.
    ChatTransferFileThread *worker = nullptr;
    for (ChatTransferFileThread *candidate :
         front->findChildren<ChatTransferFileThread *>(QString(), Qt::FindDirectChildrenOnly))
        if (!known.contains(candidate))
            worker = candidate;
    if (!worker) {
        item->setState(TransferItem::Failed, QStringLiteral("上传没有开始"), now());
        return;
    }
    QPointer<TransferItem> guard(item);
    m_uploads.insert(item, worker);
    // The worker counts the whole request body (the form around the file); the item shows
    // the file's own size, with the progress scaled onto it.
    const qint64 fileSize = QFileInfo(item->filePath()).size();
    connect(worker, &ChatTransferFileThread::sigSendFileData, this,
            [this, guard, fileSize](qlonglong sent, qlonglong total) {
                if (guard)
                    guard->setProgress(TransferFormat::scaled(sent, total, fileSize), fileSize,
                                       now());
            });
    connect(worker, &ChatTransferFileThread::sigReplyMessage, this,
            [this, guard](int msgType, int, const QString &answer) {
                if (!guard)
                    return;
                m_uploads.remove(guard);
                if (guard->setState(TransferItem::Done, QString(), now()))
                    emit uploadFinished(guard->peer(), guard->uuid(), msgType, answer,
                                        guard->filePath());
            });
    // A worker ends without an answer when the server refused the upload or the connection
    // broke: the transfer failed.
    connect(worker, &QObject::destroyed, this, [this, guard]() {
        if (!guard)
            return;
        m_uploads.remove(guard);
        guard->setState(TransferItem::Failed, QStringLiteral("上传失败，服务器没有接收文件"),
                        now());
    });
}

// Gives the item for a received file and starts a download if one is needed. The checks run from
// cheap to costly: a known running or finished item, then a path recorded by an earlier download,
// then the queue.
TransferItem *TransferController::receive(const QString &url, const QString &fileName,
                                          const QString &fileType, const QString &sendTime,
                                          const QString &jid, const QString &uuid)
{
    if (TransferItem *existing = m_byUuid.value(uuid)) {
        if (existing->state() == TransferItem::Running)
            return existing;
        // Done is not enough by itself: if the file has been moved or deleted since, the request
        // goes on to the steps below.
        if (existing->state() == TransferItem::Done && QFileInfo(existing->filePath()).isFile())
            return existing;
    }
    // "2" and "3" keep their number; any other text, also an empty one, becomes 1.
    const int kind = fileType == QLatin1String("2") ? 2 : fileType == QLatin1String("3") ? 3 : 1;
    FileIo io;
    const QString recorded =
        uuid.isEmpty() ? QString() : io.readiniRevfilenotes(fileName, sendTime, uuid);
    // A file fetched earlier gets a Done item without a call to list(), so merely looking it up
    // adds no row to the model.
    if (!recorded.isEmpty()) {
        TransferItem *item = m_byUuid.value(uuid);
        if (!item || item->direction() != TransferItem::Download)
            item =
                newItem(TransferItem::Download, kind, uuid, fileName, recorded, jid, url, sendTime);
        item->setFilePath(recorded);
        item->setState(TransferItem::Done, QString(), now());
        return item;
    }
    // An earlier download of this message is reused and set back to Running, since pumpDownloads
    // passes over items in other states. If the uuid belongs to an upload, a new download item is
    // made.
    TransferItem *item = m_byUuid.value(uuid);
    if (!item || item->direction() != TransferItem::Download)
        item = newItem(TransferItem::Download, kind, uuid, fileName, QString(), jid, url, sendTime);
    else
        item->setState(TransferItem::Running, QString(), now());
    list(item);
    // The item is listed before this check, so an unusable name or address shows up as a failed
    // transfer.
    if (ChatFileName::oneComponent(fileName).isEmpty() || url.isEmpty()) {
        item->setState(TransferItem::Failed, QStringLiteral("文件名或地址无效"), now());
        return item;
    }
    queueDownload(item);
    return item;
}

// Opens the file at once when receive() finds it done. If it is still running, the wish is noted
// in m_openWhenDone and onDownloadFinished opens it; if it failed, nothing is opened.
TransferItem *TransferController::openReceived(const QString &url, const QString &fileName,
                                               const QString &fileType, const QString &sendTime,
                                               const QString &jid, const QString &uuid)
{
    TransferItem *item = receive(url, fileName, fileType, sendTime, jid, uuid);
    if (!item)
        return nullptr;
    if (item->state() == TransferItem::Done)
        openFile(item->transferId());
    else if (item->state() == TransferItem::Running)
        m_openWhenDone.insert(item, true);
    return item;
}

QString TransferController::thumbnailSource(const QString &path) const
{
    if (path.isEmpty())
        return QString();
    return QStringLiteral("image://thumbnail/") +
           QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

QString TransferController::fileUrl(const QString &path) const
{
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
}

bool TransferController::copyTo(const QString &path, const QString &targetPathOrUrl) const
{
    const QString target = localPathOf(targetPathOrUrl);
    QFile source(path);
    if (target.isEmpty() || !source.open(QIODevice::ReadOnly))
        return false;
    // Saving a file onto itself counts as done. Canonical paths are compared so that a link or a
    // "../" spelling of the same file is recognised.
    if (QFileInfo(target).exists() &&
        QFileInfo(target).canonicalFilePath() == QFileInfo(path).canonicalFilePath())
        return true;
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a copy that
    // breaks off leaves an existing target as it was.
    QSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly))
        return false;
    while (!source.atEnd()) {
        // Reads at most 1 MiB (1 << 20 bytes) per round to keep memory use flat for large files.
        // An empty chunk before the end means a read error.
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() || copy.write(chunk) != chunk.size()) {
            copy.cancelWriting();
            return false;
        }
    }
    return copy.commit();
}

QString TransferController::withPictureSuffix(const QString &name, const QByteArray &format)
{
    if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty() || format.isEmpty())
        return name;
    const QString suffix = format == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(format);
    return name + QLatin1Char('.') + suffix;
}

QString TransferController::pictureSaveProposal(const QString &path) const
{
    if (path.isEmpty())
        return QString();
    const QString name =
        withPictureSuffix(QFileInfo(path).fileName(), QImageReader::imageFormat(path));
    return QUrl::fromLocalFile(QDir(FileIo::fileRoot()).filePath(name)).toString();
}

QString TransferController::savePictureCopy(const QString &path,
                                            const QString &targetPathOrUrl) const
{
    const QString chosen = localPathOf(targetPathOrUrl);
    if (chosen.isEmpty())
        return QString();
    const QString target = QFileInfo(chosen).dir().filePath(
        withPictureSuffix(QFileInfo(chosen).fileName(), QImageReader::imageFormat(path)));
    return copyTo(path, target) ? QDir::toNativeSeparators(target) : QString();
}

QVariantMap TransferController::savePictureAs(const QString &path) const
{
    const QString start = QUrl(pictureSaveProposal(path)).toLocalFile();
    if (start.isEmpty())
        return {{QStringLiteral("failed"), true}};
    const QString chosen =
        Dialogs::getSaveFileName(nullptr, tr("保存图片"), start,
                                 tr("图片 (*.png *.jpg *.jpeg *.gif *.bmp *.webp);;所有文件 (*)"));
    if (chosen.isEmpty())
        return {};
    const QString saved = savePictureCopy(path, chosen);
    if (saved.isEmpty())
        return {{QStringLiteral("failed"), true}};
    return {{QStringLiteral("saved"), saved}};
}

TransferItem *TransferController::item(const QString &uuid) const
{
    // Items without a uuid are not in the map, so an empty one has no match.
    return uuid.isEmpty() ? nullptr : m_byUuid.value(uuid);
}

TransferItem *TransferController::itemById(int transferId) const
{
    return m_items.value(transferId);
}

void TransferController::queueDownload(TransferItem *item)
{
    m_downloads.enqueue(item);
    pumpDownloads();
}

void TransferController::pumpDownloads()
{
    // One request at a time is handed to the download manager, so its signals, which carry
    // no request of their own, always belong to the active item.
    if (m_active)
        return;
    DownLoadManager *manager = DownLoadManager::instance();
    // The manager may be busy with a download that did not come from this queue. Its next finished
    // or error report then finds no active item and calls this method again.
    if (!manager->isIdle())
        return;
    while (!m_downloads.isEmpty()) {
        TransferItem *next = m_downloads.dequeue();
        // An item cancelled while waiting keeps its place in the queue and is dropped here by its
        // state.
        if (!next || next->state() != TransferItem::Running)
            continue;
        // Set before downloadFile so that a report sent during that call already finds its item.
        m_active = next;
        m_activeCancelled = false;
        const QString type = QString::number(next->kind());
        manager->downloadFile(next->url(), next->fileName(), type, next->sendTime(), next->peer(),
                              next->uuid());
        return;
    }
}

void TransferController::onDownloadProgress(qlonglong done, qlonglong total)
{
    // Without an active item the progress belongs to a download started elsewhere and is ignored.
    if (m_active)
        m_active->setProgress(done, total, now());
}

// Settles the active item after the manager reports an end. The code alone does not decide: the
// file must also be recorded by FileIo and have the announced size.
void TransferController::onDownloadFinished(int code, const QString &fileName, const QString &jid)
{
    Q_UNUSED(jid)
    TransferItem *item = m_active;
    // The report is for a download that is not ours. The queue is still tried, from the event
    // loop, once the manager's signal has returned.
    if (!item || item->fileName() != fileName) {
        QTimer::singleShot(0, this, &TransferController::pumpDownloads);
        return;
    }
    FileIo io;
    // The signal carries no path, so it is looked up under the same name, time and uuid that were
    // passed to downloadFile. Empty means no file was recorded.
    const QString path = io.readiniRevfilenotes(item->fileName(), item->sendTime(), item->uuid());
    if (m_activeCancelled) {
        // The user cancelled it while it ran: what landed goes.
        if (!path.isEmpty())
            QFile::remove(path);
        endActive();
        return;
    }
    const bool good = code == 300 || code == 666 || (code >= 200 && code < 300);
    // A download reported finished with fewer bytes than the server announced is broken.
    const bool whole = item->bytesTotal() <= 0 || QFileInfo(path).size() == item->bytesTotal();
    // With 1000 bytes announced and 600 on disk, the file is removed and the item fails. A total
    // of 0 or less means the size is unknown and skips the comparison.
    if (good && !path.isEmpty() && !whole) {
        qDebug() << "下载不完整" << item->fileName() << QFileInfo(path).size()
                 << item->bytesTotal();
        QFile::remove(path);
        item->setState(TransferItem::Failed, QStringLiteral("下载失败，文件不完整"), now());
    } else if (good && !path.isEmpty()) {
        // The path is set before the state, so whoever reacts to Done can already read it.
        item->setFilePath(path);
        item->setState(TransferItem::Done, QString(), now());
        // take() gives false for an item nobody asked to open, and removes the entry of one that
        // was, so it opens once.
        if (m_openWhenDone.take(item))
            openFile(item->transferId());
    } else {
        // Code 404 is quoted in the text; code 200 without a recorded file gives the second text.
        const QString reason = code >= 400 ? QStringLiteral("下载失败（服务器回答 %1）").arg(code)
                                           : QStringLiteral("下载失败，没有收到文件");
        item->setState(TransferItem::Failed, reason, now());
    }
    endActive();
}

void TransferController::onDownloadError()
{
    TransferItem *item = m_active;
    if (!item) {
        QTimer::singleShot(0, this, &TransferController::pumpDownloads);
        return;
    }
    // A refused cache folder is no network fault: the reason says which.
    const QString refused = DownLoadManager::instance()->lastFailure();
    if (m_activeCancelled)
        item->setState(TransferItem::Cancelled, QString(), now());
    else if (!refused.isEmpty())
        item->setState(TransferItem::Failed, QStringLiteral("下载失败，") + refused, now());
    else
        item->setState(TransferItem::Failed, QStringLiteral("下载失败，网络连接中断"), now());
    endActive();
}

// Ends the turn of the active item, and each path that settles it comes through here. Without it
// m_active would stay set and pumpDownloads would start nothing more.
void TransferController::endActive()
{
    // Must come before m_active is reset, as the pointer is the key. It also drops the wish to
    // open a file that failed.
    if (m_active)
        m_openWhenDone.remove(m_active);
    m_active = nullptr;
    m_activeCancelled = false;
    // Deferred to the event loop, so the next download is not started from inside the manager's
    // own signal.
    QTimer::singleShot(0, this, &TransferController::pumpDownloads);
}

// Stops a running transfer in the way its direction needs. False means there was nothing to stop:
// the id is unknown or the item is not running.
bool TransferController::cancel(int transferId)
{
    TransferItem *item = m_items.value(transferId);
    if (!item || item->state() != TransferItem::Running)
        return false;
    switch (item->direction()) {
    case TransferItem::Upload: {
        // Destroying the worker stops its post; it then reports nothing more.
        QObject *worker = m_uploads.take(item);
        if (worker) {
            // Without this, deleting the worker would reach the destroyed handler, which would
            // mark the item as Failed before it can be set to Cancelled.
            disconnect(worker, nullptr, this, nullptr);
            delete worker;
        }
        item->setState(TransferItem::Cancelled, QString(), now());
        return true;
    }
    case TransferItem::Download:
        // A waiting download has no request yet, so the state is enough; pumpDownloads skips it
        // later.
        if (item != m_active) {
            item->setState(TransferItem::Cancelled, QString(), now());
            return true;
        }
        // Set before cancelRunning, since the manager may report during that call and the handlers
        // read this flag.
        m_activeCancelled = true;
        // Cancelling makes the manager end the download as failed, remove its partial file
        // and go on with the next one; that report ends the item.
        DownLoadManager::instance()->cancelRunning(item->url());
        // Still Running means no report has settled the item yet. It is shown as cancelled at
        // once, but m_active stays until the report comes, so no other download starts before
        // then.
        if (item->state() == TransferItem::Running)
            item->setState(TransferItem::Cancelled, QString(), now());
        return true;
    case TransferItem::BrowserDownload:
        // The state is left alone here: the request is passed on, and true means no more than
        // that.
        emit cancelRequested(item);
        return true;
    }
    return false;
}

bool TransferController::retry(int transferId)
{
    TransferItem *item = m_items.value(transferId);
    if (!item || !item->canRetry())
        return false;
    if (item->direction() == TransferItem::Upload) {
        const QString refusal = uploadRefusal(QFileInfo(item->filePath()));
        item->setState(TransferItem::Running, QString(), now());
        if (!refusal.isEmpty()) {
            item->setState(TransferItem::Failed, refusal, now());
            return false;
        }
        startUpload(item);
        return true;
    }
    if (item->direction() == TransferItem::BrowserDownload) {
        // Its watcher has the download start again, which makes the item run.
        emit retryRequested(item);
        return item->state() == TransferItem::Running;
    }
    item->setState(TransferItem::Running, QString(), now());
    list(item);
    queueDownload(item);
    return true;
}

// Takes the item out of the model, after cancelling it if it is running. The maps by id and uuid
// are not touched here, so a later receive() can still find it.
bool TransferController::remove(int transferId)
{
    TransferItem *item = m_items.value(transferId);
    if (!item)
        return false;
    if (item->state() == TransferItem::Running)
        cancel(transferId);
    return m_model->remove(item);
}

bool TransferController::openFile(int transferId)
{
    TransferItem *item = m_items.value(transferId);
    if (!item || !QFileInfo(item->filePath()).isFile())
        return false;
    openPath(item, item->filePath(), false, item->uuid());
    return true;
}

bool TransferController::openFolder(int transferId)
{
    TransferItem *item = m_items.value(transferId);
    if (!item || item->filePath().isEmpty() || !QFileInfo(item->filePath()).exists())
        return false;
    openPath(item, item->filePath(), true, item->uuid());
    return true;
}

void TransferController::fetchAttachment(const ChatRow &row, const QVariantMap &info, bool open)
{
    const QString type = row.kind == ChatRow::Image   ? QStringLiteral("2")
                         : row.kind == ChatRow::Voice ? QStringLiteral("3")
                                                      : QStringLiteral("1");
    const QString url = info.value(QStringLiteral("url")).toString();
    const QString name = info.value(QStringLiteral("name")).toString();
    const QString sendTime = QString::number(row.sendTime);
    if (open)
        openReceived(url, name, type, sendTime, QString(), row.uuid);
    else
        receive(url, name, type, sendTime, QString(), row.uuid);
}

void TransferController::openAttachment(const ChatRow &row, const QString &localPath, bool folder)
{
    TransferItem *transfer = item(row.uuid);
    if (transfer && !localPath.isEmpty() && transfer->filePath() == localPath)
        openPath(transfer, localPath, folder, row.uuid);
    else
        openLocal(localPath, folder, row.uuid);
}

bool TransferController::openLocal(const QString &path, bool folder, const QString &uuid)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        emit openFailed(path, uuid, tr("文件已不在这台电脑上"));
        return false;
    }
    openPath(nullptr, path, folder, uuid);
    return true;
}

QString TransferController::noProgramText(bool folder)
{
    return folder ? tr("没有可以打开这个文件夹的程序") : tr("没有可以打开这个文件的程序");
}

void TransferController::openPath(TransferItem *item, const QString &path, bool folder,
                                  const QString &uuid)
{
    const QString target = folder ? QFileInfo(path).absolutePath() : path;
    QPointer<TransferItem> guard(item);
    if (item)
        item->setOpenError(QString());
    Platform::DesktopOpen::open(target, this, [this, guard, path, folder, uuid]() {
        const QString text = noProgramText(folder);
        if (guard)
            guard->setOpenError(text);
        emit openFailed(path, uuid, text);
    });
}

bool TransferController::saveAs(int transferId)
{
    TransferItem *item = m_items.value(transferId);
    if (!item || !QFileInfo(item->filePath()).isFile())
        return false;
    FileIo io;
    io.saveFile(item->filePath(), item->sendTime());
    // True says that there was a file to save; the outcome of saveFile is not looked at.
    return true;
}

TransferItem *TransferController::addBrowserDownload(const QString &fileName, const QString &path,
                                                     const QString &url)
{
    // Without a uuid the item can be found by its transfer id but not through item(). The path is
    // the target, known before the file is complete.
    TransferItem *item = newItem(TransferItem::BrowserDownload, 1, QString(), fileName, path,
                                 QString(), url, QString());
    list(item);
    return item;
}

TransferItem *TransferController::trackBrowserDownload(QObject *download, const QString &path)
{
    if (!download)
        return nullptr;
    // The shown name is the last part of the target path: "/tmp/a.pdf" gives "a.pdf".
    TransferItem *item = addBrowserDownload(QFileInfo(path).fileName(), path, QString());
    new BrowserDownloadWatcher(download, item, this);
    return item;
}

// Stops what is running and forgets all items; it runs when the session signs out. The order
// matters: cancel() looks items up in m_items, so the maps are emptied last.
void TransferController::clear()
{
    for (TransferItem *item : m_items) {
        // Downloads are left out of this loop: the active one is cancelled below, and the waiting
        // ones go with the queue.
        if (item->state() == TransferItem::Running && item->direction() != TransferItem::Download)
            cancel(item->transferId());
    }
    if (m_active && m_active->state() == TransferItem::Running)
        cancel(m_active->transferId());
    m_downloads.clear();
    for (TransferItem *item : m_items) {
        m_model->remove(item);
        // Deletion waits for the event loop, so code further up the call stack that still holds an
        // item can finish with it.
        item->deleteLater();
    }
    m_items.clear();
    m_byUuid.clear();
    m_openWhenDone.clear();
}
