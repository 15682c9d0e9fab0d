/*
 * Fetches chat files and pictures over HTTP into staged files, and opens received files or their
 * folders. Chat files go through a queue: begin() opens the folder and the staged file, a
 * StreamedGet on a worker thread writes the body, and onFinished() or fail() settles the file,
 * sets m_bIdle and starts the next request. Pictures and files for the folder view go through
 * fetchInto(), which runs beside the queue and reports only to the log. A get is built by
 * prepare(), connected by its caller and then started by launch(), in that order.
 */
#include "media/downloadmanager.h"

#include "platform/desktopopen.h"

#include "oaclient/sessioncookie.h"
#include "oaclient/streamedget.h"
#include "platform/folderbrowser.h"
#include "platform/stagedfile.h"
#include "shell/cachelayout.h"
#include "shell/chatfilename.h"
#include "shell/datawrite.h"
#include "shell/fileio.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

DownLoadManager *g_pDownLoadManager = nullptr;
const qint64 kSmallFileLimit = 2097152;
// A temporary file nobody has written to for this long is no running download's: a
// download ends as stalled after a minute without a byte.
const qint64 kLeftoverAgeSecs = 3600;

// Maps the scene's type string to a cache kind. An unknown or empty string counts as File, so no
// type is refused here.
int kindOfType(const QString &strFileType)
{
    if (strFileType == QLatin1String("2"))
        return CacheLayout::Picture;
    if (strFileType == QLatin1String("3"))
        return CacheLayout::Voice;
    return CacheLayout::File;
}

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

QString nameOf(const QString &strPath)
{
    return strPath.mid(strPath.lastIndexOf(QLatin1Char('/')) + 1);
}

// The result has no trailing slash: "/a/b.png" gives "/a". The path must contain a slash, since
// left(-1) returns the whole string.
QString folderOf(const QString &strPath)
{
    return strPath.left(strPath.lastIndexOf(QLatin1Char('/')));
}

} // namespace

DownLoadManager::DownLoadManager(QObject *parent) : QObject(parent), m_pProcess(new QProcess(this))
{
}

DownLoadManager::~DownLoadManager()
{
    stopThread();
}

// Called by the destructor and by the post routine of instance(); the null check makes a second
// call do nothing. wait() has to come before delete, because destroying a QThread that still runs
// aborts the program.
void DownLoadManager::stopThread()
{
    // Ending the thread's loop deletes the gets still running there.
    if (m_pThread) {
        m_pThread->quit();
        m_pThread->wait();
        delete m_pThread;
        m_pThread = nullptr;
    }
}

StreamedGet *DownLoadManager::prepare(const QUrl &url,
                                      const std::shared_ptr<Platform::StagedFile> &file)
{
    if (!m_pThread) {
        m_pThread = new QThread(this);
        m_pThread->setObjectName(QStringLiteral("downloads"));
        m_pThread->start();
    }
    // The callback holds its own reference to the staged file, so the file object lives as long as
    // the get, even after m_target has been reset. The get is given no parent here, because an
    // object with a parent cannot be moved to another thread.
    auto *get = new StreamedGet(
        url, [file](const char *data, qint64 size) { return file->write(data, size); });
    get->moveToThread(m_pThread);
    // Covers gets that have not finished: those still alive when the loop ends are deleted with
    // the thread instead of leaking.
    connect(m_pThread, &QThread::finished, get, &QObject::deleteLater);
    return get;
}

void DownLoadManager::launch(StreamedGet *get)
{
    connect(get, &StreamedGet::finished, get, &QObject::deleteLater);
    // Queued, because start() has to run on the thread the get lives on, not on the caller's.
    QMetaObject::invokeMethod(get, &StreamedGet::start, Qt::QueuedConnection);
}

// Borrows the folder descriptor: both callers close it right after the return, while the get may
// still be running. No signal tells the scene of a failure.
void DownLoadManager::fetchInto(const QString &url, int iFolder, const QString &strFolder,
                                const QString &strName)
{
    auto file = std::make_shared<Platform::StagedFile>();
    QString error;
    if (!file->open(iFolder, strName, &error)) {
        qDebug() << "写入文件失败" << strFolder << strName << error;
        return;
    }
    const QString logged = SessionCookie::logSafeUrl(url);
    StreamedGet *get = prepare(QUrl(url), file);
    // With this as the context the lambda runs on the manager's thread. It uses no member, so
    // several such fetches can run side by side without disturbing the queue's state.
    connect(get, &StreamedGet::finished, this,
            [file, logged](int status, qint64 bytes, const QString &why) {
                // commit() stands last in the chain, so it is reached only for an error-free,
                // non-empty 2xx answer; a commit that fails falls through to discard() like the
                // other failures.
                if (why.isEmpty() && isSuccess(status) && bytes > 0 && file->commit())
                    return;
                qDebug() << "下载失败" << logged << status << why;
                file->discard();
            });
    launch(get);
}

// Goes down from the file root by descriptor, opening each level relative to the one above. A
// level that cannot be opened gives -1, which is carried down so that the kinds are skipped and
// the count stays 0.
int DownLoadManager::removeLeftovers()
{
    // Opens one folder below another without following a link in its place.
    const auto openBelow = [](int parent, const QByteArray &name) {
        int fd;
        do {
            fd =
                ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        return fd;
    };
    const int root = ::open(QFile::encodeName(FileIo::fileRoot()).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return 0;
    int removed = 0;
    const int data = openBelow(root, "lumora_kvt");
    const int cache = data < 0 ? -1 : openBelow(data, "Cache");
    for (const int kind : {CacheLayout::File, CacheLayout::Picture, CacheLayout::Voice}) {
        const int kindFolder =
            cache < 0 ? -1 : openBelow(cache, QFile::encodeName(CacheLayout::kindFolderName(kind)));
        if (kindFolder < 0)
            continue;
        // Listing through /proc/self/fd reads the very folder that was opened, even if its path
        // has been renamed or replaced since. Links are left out of the list, and openBelow()
        // refuses one that takes a month's place after the listing.
        const QStringList months =
            QDir(QStringLiteral("/proc/self/fd/%1").arg(kindFolder))
                .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QString &month : months) {
            const int monthFolder = openBelow(kindFolder, QFile::encodeName(month));
            if (monthFolder < 0)
                continue;
            removed += Platform::StagedFile::removeLeftovers(monthFolder, kLeftoverAgeSecs);
            ::close(monthFolder);
        }
        ::close(kindFolder);
    }
    for (const int fd : {cache, data, root}) {
        if (fd >= 0)
            ::close(fd);
    }
    if (removed > 0)
        qDebug() << "下载中断留下的临时文件已删除:" << removed;
    return removed;
}

DownLoadManager *DownLoadManager::instance()
{
    if (!g_pDownLoadManager) {
        // Done before the instance exists, so none of its own downloads can be under way during
        // the sweep.
        removeLeftovers();
        g_pDownLoadManager = new DownLoadManager;
        // The instance is never destroyed; its thread must not outlive the application.
        qAddPostRoutine([] { g_pDownLoadManager->stopThread(); });
    }
    return g_pDownLoadManager;
}

// Checked in this order: missing file, voice, size. A voice file gives 666 at any size. For other
// files the limit is inclusive: 2097152 bytes give 300, while 2097153 bytes fetched with status
// 200 give 200.
int DownLoadManager::completionCode(bool bVoice, bool bFileExists, qint64 iFileSize,
                                    int iHttpStatus)
{
    if (!bFileExists)
        return iHttpStatus;
    if (bVoice)
        return 666;
    return iFileSize <= kSmallFileLimit ? 300 : iHttpStatus;
}

void DownLoadManager::downloadFile(QString url, QString fileName, QString fileType,
                                   QString fileSendtime, QString jid, QString uuid)
{
    qDebug() << "downloadFile - url" << SessionCookie::logSafeUrl(url) << fileName << fileType
             << fileSendtime;
    m_queue.append(Request{url, fileName, fileType, fileSendtime, jid, uuid});
    startNext();
}

// Loops because begin() can return with no get running, when the folder, the name or the file is
// refused; m_bIdle is then true again and the next request gets its turn. Once a get runs, the
// loop stops until onFinished() or fail() calls this again.
void DownLoadManager::startNext()
{
    while (m_bIdle && !m_queue.isEmpty())
        begin(m_queue.takeFirst());
}

void DownLoadManager::begin(const Request &request)
{
    m_bIdle = false;
    m_strJid = request.jid;
    m_strUuid = request.uuid;
    m_url = QUrl(request.url);
    m_bVoice = request.fileType == QLatin1String("3");
    m_iBytesReceived = 0;
    m_iBytesTotal = 0;
    m_strLastFailure.clear();

    const QString folder = CacheLayout::monthFolder(kindOfType(request.fileType));
    QString error;
    // Walked from the cache's own folder down without following a link, so a link at
    // Cache, at the kind's folder or at the month folder leads nothing elsewhere.
    const int dir = DataWrite::openFolder(folder, true, &error);
    if (dir < 0) {
        // Nothing is written anywhere else instead: the scene learns the download failed.
        qDebug() << "创建文件夹失败" << folder << error;
        m_strLastFailure = QStringLiteral("文件夹无法写入：") + folder;
        // Idle before the signal, so a slot that asks for another download is served from within
        // it; the loop in startNext() then finds m_bIdle false and stops.
        m_bIdle = true;
        emit signalDownloadError();
        return;
    }

    const QString name = ChatFileName::oneComponent(request.fileName);
    if (name.isEmpty()) {
        qDebug() << "文件名无效" << request.fileName;
        ::close(dir);
        m_bIdle = true;
        return;
    }
    // The name as received, not the checked one: the record and signalReplyFinished carry this
    // form.
    m_strFileName = request.fileName;
    m_strSendTime = request.sendTime;
    m_strTargetPath = folder + name;
    // Any entry counts, a link whose target is missing included.
    if (Platform::StagedFile::entryExistsIn(dir, name)) {
        // If the name is taken, a file or picture goes to a path stamped with its send time. A
        // voice message keeps the plain path, so its commit replaces the entry there.
        if (!m_bVoice) {
            m_strTargetPath = ChatFileName::stampedPath(m_strTargetPath, m_strSendTime);
            qDebug() << "revcer realName " << m_strTargetPath;
        } else {
            qDebug() << "music file exists " << m_strTargetPath;
        }
    } else {
        qDebug() << "revcer m_strfileName " << m_strTargetPath;
    }

    m_target = std::make_shared<Platform::StagedFile>();
    const bool opened = m_target->open(dir, nameOf(m_strTargetPath), &error);
    ::close(dir);
    if (!opened) {
        qDebug() << "写入文件失败" << m_strTargetPath << error;
        m_strLastFailure = QStringLiteral("文件无法写入：") + m_strTargetPath;
        m_target.reset();
        m_bIdle = true;
        emit signalDownloadError();
        return;
    }
    // The get may be gone by the time its queued signals arrive: they carry its address
    // only to be told apart from a later get's.
    StreamedGet *get = prepare(m_url, m_target);
    // Set before launch(), since both slots compare against it and drop signals of a get they do
    // not know.
    m_pFileGet = get;
    connect(get, &StreamedGet::downloadProgress, this, [this, get](qint64 received, qint64 total) {
        onDownloadProgress(get, received, total);
    });
    connect(get, &StreamedGet::finished, this,
            [this, get](int status, qint64 bytes, const QString &error) {
                onFinished(get, status, bytes, error);
            });
    launch(get);
}

void DownLoadManager::onDownloadProgress(StreamedGet *get, qint64 bytesReceived, qint64 bytesTotal)
{
    if (m_bIdle || get != m_pFileGet)
        return;
    m_iBytesReceived = bytesReceived;
    m_iBytesTotal = bytesTotal;
    emit signalDownloadProcess(bytesReceived, bytesTotal);
}

void DownLoadManager::onFinished(StreamedGet *get, int status, qint64 bodyBytes,
                                 const QString &error)
{
    if (!m_pFileGet || get != m_pFileGet)
        return;
    // Cleared first, so that fail() does not try to cancel a get that has already ended.
    m_pFileGet = nullptr;
    if (!error.isEmpty() || !isSuccess(status)) {
        // A redirect or an error page is not the file.
        qDebug() << "__________" << error << status;
        fail();
        return;
    }
    if (bodyBytes == 0) {
        // An empty answer leaves no file, as an empty body always did.
        m_target->discard(true);
    } else if (!m_target->commit()) {
        qDebug() << "写入文件失败" << m_strTargetPath;
        fail();
        return;
    }
    m_target.reset();
    m_bIdle = true;

    FileIo io;
    // startExe() looks files up in this record by name, send time and uuid, so it is written
    // before the signal tells the scene that the file has come.
    io.writeiniRevfilenotes(m_strTargetPath, m_strFileName, m_strSendTime, m_strUuid);
    const QFileInfo info(m_strTargetPath);
    const bool exists = info.isFile() && !info.isSymLink();
    const int code = completionCode(m_bVoice, exists, exists ? info.size() : 0, status);
    emit signalReplyFinished(code, m_strFileName, m_strJid);
    startNext();
}

// Looks at the running request only; requests for the same address that still wait in the queue
// stay there.
bool DownLoadManager::cancelRunning(const QString &url)
{
    if (m_bIdle || !m_pFileGet || m_url != QUrl(url))
        return false;
    qDebug() << "下载已取消" << SessionCookie::logSafeUrl(url);
    fail();
    return true;
}

void DownLoadManager::fail()
{
    if (m_pFileGet) {
        // Queued, since cancel() has to run on the worker thread. The disconnect removes only the
        // connections to the manager; the one from launch() that deletes the get when it finishes
        // stays in place.
        QMetaObject::invokeMethod(m_pFileGet, &StreamedGet::cancel, Qt::QueuedConnection);
        m_pFileGet->disconnect(this);
        m_pFileGet = nullptr;
    }
    // The old file, if any, is left as it was; only the unfinished copy goes.
    if (m_target)
        m_target->discard();
    m_target.reset();
    m_bIdle = true;
    m_iBytesReceived = 0;
    m_iBytesTotal = 0;
    // Sent before the next request begins, so the error is heard ahead of that request's own
    // signals.
    emit signalDownloadError();
    startNext();
}

void DownLoadManager::downloadPicture(QString url, QString pictureName)
{
    m_strPicturePath = pictureName;
    // A folder of the scene's own choice outside the client's folders may be reached through
    // a link; in them, none is followed.
    QString error;
    const QString folder = folderOf(pictureName);
    const int dir = DataWrite::openFolder(folder, false, &error);
    if (dir < 0) {
        qDebug() << "写入文件失败" << pictureName << error;
        return;
    }
    fetchInto(url, dir, folder, nameOf(pictureName));
    ::close(dir);
}

bool DownLoadManager::isDirExist(QString fullPath)
{
    return CacheLayout::ensureFolder(fullPath);
}

QString DownLoadManager::strGetFilePath(QString strFileType)
{
    return CacheLayout::monthFolder(kindOfType(strFileType));
}

QString DownLoadManager::getDownloadPath(QString strfileSendtime)
{
    qDebug() << "strPath" << strfileSendtime << strfileSendtime.left(10);
    // The month folder follows the day of sending in local time, so a message sent around midnight
    // at the end of a month is filed by the local date.
    const QDateTime sent =
        QDateTime::fromSecsSinceEpoch(ChatFileName::sendTimeSeconds(strfileSendtime));
    return CacheLayout::monthFolder(CacheLayout::File, sent.toLocalTime().date());
}

void DownLoadManager::open(const QString &strPath, bool bFolder)
{
    const QString target = bFolder ? QFileInfo(strPath).absolutePath() : strPath;
    Platform::DesktopOpen::open(target, QCoreApplication::instance(), nullptr);
}

// Tries three paths and opens the first that fits: the one in the receive record, then the given
// path stamped with the send time if it exists, and last the given path itself, without checking
// for it. With bIsfilepath the folder around the file is opened instead.
void DownLoadManager::startExe(QString strExe, QString strFilePath, QString strfileSendtime,
                               bool bIsfilepath, QString uuid)
{
    Q_UNUSED(strExe)
    const QString name = strFilePath.mid(strFilePath.lastIndexOf('/') + 1);
    qDebug() << "DownLoadManager::startExe- strFilePath " << strFilePath << "strfileSendtime"
             << strfileSendtime;
    qDebug() << "查找接收记录中的文件" << uuid << name;

    FileIo io;
    const QString recorded = io.readiniRevfilenotes(name, strfileSendtime, uuid);
    if (!recorded.isEmpty()) {
        qDebug() << (bIsfilepath ? "接收记录中找到文件，打开文件夹" : "接收记录中找到文件,打开文件")
                 << recorded;
        open(recorded, bIsfilepath);
        return;
    }
    const QString stamped = ChatFileName::stampedPath(strFilePath, strfileSendtime);
    qDebug() << "查找加时间戳的文件" << stamped;
    if (QFileInfo::exists(stamped)) {
        qDebug() << (bIsfilepath ? "找到加时间戳的文件，打开文件夹"
                                 : "找到加时间戳的文件，打开文件")
                 << stamped;
        open(stamped, bIsfilepath);
        return;
    }
    qDebug() << (bIsfilepath ? "不存在带时间戳的文件,打开文件夹" : "不存在带时间戳的文件,打开文件")
             << strFilePath;
    open(strFilePath, bIsfilepath);
}

void DownLoadManager::startSendfileExe(QString strFilePath, bool bIsfilepath)
{
    open(strFilePath, bIsfilepath);
}

// Shows the current folder for files without waiting for the fetch it may have started. An entry
// that already has the name is not fetched again, and an unusable name still shows the folder.
void DownLoadManager::startExploreExe(QString strExe, QString strFileName, QString url)
{
    QString folder = CacheLayout::monthFolder(CacheLayout::File);
    // Drops the trailing slash, which is put back where the name is joined on.
    folder.chop(1);
    QString error;
    const int dir = DataWrite::openFolder(folder, true, &error);
    if (dir < 0) {
        qDebug() << "创建文件夹失败" << folder << error;
        return;
    }
    const QString name = ChatFileName::oneComponent(strFileName);
    if (!name.isEmpty()) {
        m_strFetchPath = folder + "/" + name;
        if (!Platform::StagedFile::entryExistsIn(dir, name))
            fetchInto(url, dir, folder, name);
    }
    ::close(dir);
    Platform::FolderBrowser::show(m_pProcess, strExe, folder);
}
