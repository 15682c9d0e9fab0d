#include "media/downloadmanager.h"

#include "oaclient/lazynetworkmanager.h"
#include "oaclient/sessioncookie.h"
#include "platform/folderbrowser.h"
#include "shell/cachelayout.h"
#include "shell/chatfilename.h"
#include "shell/fileio.h"

#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>

#include <memory>

namespace {

DownLoadManager *g_pDownLoadManager = nullptr;
const qint64 kSmallFileLimit = 2097152;
const qint64 kReadBufferSize = 4 << 20;

int kindOfType(const QString &strFileType)
{
    if (strFileType == QLatin1String("2"))
        return CacheLayout::Picture;
    if (strFileType == QLatin1String("3"))
        return CacheLayout::Voice;
    return CacheLayout::File;
}

// Writes every chunk of a reply to its own file, which is replaced by the first chunk
// (nothing is touched when nothing arrives, or when the server answers with an error).
void saveReplyTo(QNetworkReply *reply, const QString &strPath)
{
    reply->setReadBufferSize(kReadBufferSize);
    auto file = std::make_shared<QFile>(strPath);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, file]() {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 400) {
            reply->readAll();
            return;
        }
        if (!file->isOpen() && !file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            reply->readAll();
            return;
        }
        file->write(reply->readAll());
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, file]() {
        file->close();
        reply->deleteLater();
    });
}

} // namespace

DownLoadManager::DownLoadManager(QObject *parent) : QObject(parent), m_pProcess(new QProcess(this))
{
}

DownLoadManager::~DownLoadManager() = default;

DownLoadManager *DownLoadManager::instance()
{
    if (!g_pDownLoadManager)
        g_pDownLoadManager = new DownLoadManager;
    return g_pDownLoadManager;
}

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

    const QString folder = CacheLayout::monthFolder(kindOfType(request.fileType));
    if (!isDirExist(folder)) {
        // Nothing is written anywhere else instead: the scene learns the download failed.
        qDebug() << "创建文件夹失败" << folder;
        m_bIdle = true;
        emit signalDownloadError();
        return;
    }

    const QString name = ChatFileName::oneComponent(request.fileName);
    if (name.isEmpty()) {
        qDebug() << "文件名无效" << request.fileName;
        m_bIdle = true;
        return;
    }
    m_strFileName = request.fileName;
    m_strSendTime = request.sendTime;
    m_strTargetPath = folder + name;
    if (QFileInfo::exists(m_strTargetPath)) {
        if (!m_bVoice) {
            m_strTargetPath = ChatFileName::stampedPath(m_strTargetPath, m_strSendTime);
            qDebug() << "revcer realName " << m_strTargetPath;
        } else {
            qDebug() << "music file exists " << m_strTargetPath;
        }
    } else {
        qDebug() << "revcer m_strfileName " << m_strTargetPath;
    }
    if (QFileInfo::exists(m_strTargetPath))
        QFile::remove(m_strTargetPath);
    m_target.setFileName(m_strTargetPath);

    m_pFileReply = lazyNetworkManager(m_pManager, this)->get(QNetworkRequest(m_url));
    // Without a bound the network thread queues the whole body in memory whenever the
    // disk is slower than the network.
    m_pFileReply->setReadBufferSize(kReadBufferSize);
    connect(m_pFileReply, &QNetworkReply::downloadProgress, this,
            &DownLoadManager::onDownloadProgress);
    connect(m_pFileReply, &QNetworkReply::readyRead, this, &DownLoadManager::onReadyRead);
    connect(m_pFileReply, &QNetworkReply::finished, this, &DownLoadManager::onFinished);
    connect(m_pFileReply, &QNetworkReply::errorOccurred, this,
            [this](QNetworkReply::NetworkError code) { onError(int(code)); });
}

void DownLoadManager::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    if (m_bIdle)
        return;
    m_iBytesReceived = bytesReceived;
    m_iBytesTotal = bytesTotal;
    emit signalDownloadProcess(bytesReceived, bytesTotal);
}

void DownLoadManager::onReadyRead()
{
    if (m_bIdle || !m_pFileReply)
        return;
    if (!m_target.isOpen() && !m_target.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qDebug() << "写入文件失败" << m_strTargetPath;
        fail();
        return;
    }
    const QByteArray chunk = m_pFileReply->readAll();
    if (m_target.write(chunk) != chunk.size()) {
        qDebug() << "写入文件失败" << m_strTargetPath;
        fail();
    }
}

void DownLoadManager::onFinished()
{
    QNetworkReply *reply = m_pFileReply;
    if (!reply)
        return;
    if (reply->bytesAvailable() > 0)
        onReadyRead();
    if (!m_pFileReply)
        return;
    m_target.close();
    m_bIdle = true;
    m_pFileReply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

    FileIo io;
    io.writeiniRevfilenotes(m_strTargetPath, m_strFileName, m_strSendTime, m_strUuid);
    const QFileInfo info(m_strTargetPath);
    const bool exists = reply->error() == QNetworkReply::NoError && info.isFile();
    const int code = completionCode(m_bVoice, exists, exists ? info.size() : 0, status);
    emit signalReplyFinished(code, m_strFileName, m_strJid);
    startNext();
}

void DownLoadManager::onError(int code)
{
    if (!m_pFileReply)
        return;
    qDebug() << "__________" << m_pFileReply->errorString() << code;
    fail();
}

void DownLoadManager::stopReply()
{
    QNetworkReply *reply = m_pFileReply;
    m_pFileReply = nullptr;
    m_bIdle = true;
    if (!reply)
        return;
    disconnect(reply, nullptr, this, nullptr);
    // A reply that already failed is ending by itself; aborting it again would report a
    // second error.
    if (reply->error() == QNetworkReply::NoError)
        reply->abort();
    reply->deleteLater();
}

void DownLoadManager::fail()
{
    stopReply();
    m_target.close();
    m_iBytesReceived = 0;
    m_iBytesTotal = 0;
    if (QFileInfo::exists(m_strTargetPath))
        QFile::remove(m_strTargetPath);
    emit signalDownloadError();
    startNext();
}

void DownLoadManager::downloadPicture(QString url, QString pictureName)
{
    m_strPicturePath = pictureName;
    m_pPictureReply = lazyNetworkManager(m_pManager, this)->get(QNetworkRequest(QUrl(url)));
    saveReplyTo(m_pPictureReply, pictureName);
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
    const QDateTime sent =
        QDateTime::fromSecsSinceEpoch(ChatFileName::sendTimeSeconds(strfileSendtime));
    return CacheLayout::monthFolder(CacheLayout::File, sent.toLocalTime().date());
}

void DownLoadManager::open(const QString &strPath, bool bFolder)
{
    const QString target = bFolder ? QFileInfo(strPath).absolutePath() : strPath;
    QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}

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

void DownLoadManager::startExploreExe(QString strExe, QString strFileName, QString url)
{
    QString folder = CacheLayout::monthFolder(CacheLayout::File);
    folder.chop(1);
    if (!isDirExist(folder)) {
        qDebug() << "创建文件夹失败" << folder;
        return;
    }
    const QString name = ChatFileName::oneComponent(strFileName);
    if (!name.isEmpty()) {
        m_strFetchPath = folder + "/" + name;
        if (!QFileInfo::exists(m_strFetchPath)) {
            m_pFetchReply = lazyNetworkManager(m_pManager, this)->get(QNetworkRequest(QUrl(url)));
            saveReplyTo(m_pFetchReply, m_strFetchPath);
        }
    }
    Platform::FolderBrowser::show(m_pProcess, strExe, folder);
}
