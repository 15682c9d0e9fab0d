/*
 * Remembers where files went and came from in small ini files, and handles saving, copying and
 * path texts around those records. The callback flags and the send and receive records go through
 * RecordStore, so a read already sees a value that still waits for its file's lock. A send or
 * receive lookup yields a path only while something exists there. The save methods start their
 * dialog from the last remembered path and store the user's choice for the next one, and
 * findfilepathissame asks the receive records before it looks on disk.
 */
#include "platform/stagedfile.h"
#include "shell/chatfilename.h"
#include "shell/datawrite.h"
#include "shell/dialogs.h"
#include "shell/fileio.h"
#include "shell/recordstore.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

namespace {

// These are section names inside the record files; changing one leaves the entries already stored
// under it unreachable.
const char kCallbackGroup[] = "FILECALLBACK";
const char kSendGroup[] = "Sendfilenotes";
const char kReceiveGroup[] = "Receivedfilenotes";
const char kUrlPrefix[] = "file:///";

QString readValue(const QString &file, const QString &group, const QString &key)
{
    return RecordStore::value(file, group, key);
}

// Returns within a moment even when another process holds the file's lock: the value then waits in
// memory and a timer writes it later.
void writeValue(const QString &file, const QString &group, const QString &key, const QString &value)
{
    RecordStore::setValue(file, group, key, value);
}

// A record outlives its file, so a path whose file was moved or deleted reads as no record.
QString existingOrEmpty(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
}

// The save dialog's proposal: the last dialog path with its last component replaced.
QString proposal(FileIo &io, const QString &fileName)
{
    QString last = io.readinifilepath();
    if (last.startsWith(QLatin1String(kUrlPrefix)))
        last.remove(0, int(qstrlen(kUrlPrefix)));
    return last.left(last.lastIndexOf('/') + 1) + fileName;
}

// Copies strFrom over strTo, replacing it only once the whole copy is written.
bool copyReplacing(const QString &strFrom, const QString &strTo)
{
    QFile in(strFrom);
    QSaveFile out(strTo);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    // Reads 1 MiB at a time, so a large file is never held whole in memory. An empty chunk means
    // either the end or a read error, which is why in.error() is checked after the loop.
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            // After cancelWriting the commit below returns false and the old target stays as it
            // was.
            out.cancelWriting();
            break;
        }
    }
    if (in.error() != QFileDevice::NoError)
        out.cancelWriting();
    return out.commit();
}

} // namespace

QString FileIo::callbackFilePath()
{
    return dataFolder() + QStringLiteral("/filecallback.log");
}

QString FileIo::sendRecordsFilePath()
{
    return dataFolder() + QStringLiteral("/SendfileNote.ini");
}

QString FileIo::receiveRecordsFilePath()
{
    return dataFolder() + QStringLiteral("/ReceivedfileNote.ini");
}

bool FileIo::readCallBackIniFile(QString strKey)
{
    // A key that was never written reads as an empty string and so counts as false.
    return readValue(callbackFilePath(), kCallbackGroup, strKey) == QLatin1String("1");
}

bool FileIo::writeCallBackIniFile(QString strKey, QString vle)
{
    writeValue(callbackFilePath(), kCallbackGroup, strKey, vle);
    return true;
}

void FileIo::writeiniSendfilenotes(QString strfilepath, QString strfilename, QString strSendTime)
{
    qDebug() << "发送文件记录并保存到ini文件" << strfilepath << strfilename << strSendTime;
    // The key is the send time directly followed by the name; readiniSendfilenotes must join them
    // in the same order. Writing the same pair again supersedes the earlier path.
    writeValue(sendRecordsFilePath(), kSendGroup, strSendTime + strfilename, strfilepath);
}

QString FileIo::readiniSendfilenotes(QString strfilename, QString strSendTime)
{
    qDebug() << "读取发送文件记录ini文件:" << strfilename << strSendTime;
    const QString path =
        existingOrEmpty(readValue(sendRecordsFilePath(), kSendGroup, strSendTime + strfilename));
    if (!path.isEmpty())
        qDebug() << "读取发送文件记录ini文件:" << path;
    return path;
}

void FileIo::writeiniRevfilenotes(QString strfilepath, QString strfilename, QString strSendTime,
                                  QString struuid)
{
    qDebug() << "接收文件记录并保存到ini文件" << strfilepath << strfilename << strSendTime
             << struuid;
    // Receive records are keyed by struuid and name; the send time is only logged. An empty
    // struuid gives a key of the bare name, a form findfilepathissame also looks up.
    writeValue(receiveRecordsFilePath(), kReceiveGroup, struuid + strfilename, strfilepath);
}

QString FileIo::readiniRevfilenotes(QString strfilename, QString strSendTime, QString struuid)
{
    Q_UNUSED(strSendTime)
    return existingOrEmpty(
        readValue(receiveRecordsFilePath(), kReceiveGroup, struuid + strfilename));
}

void FileIo::writeinifilepath(QString strfirepath)
{
    qDebug() << "打开文件对话框选择目录，并保存到ini文件" << strfirepath;
    writeIniFile(QStringLiteral("openfiledialog"), QStringLiteral("filepath"), strfirepath);
}

QString FileIo::readinifilepath()
{
    const QString stored =
        readIniFile(QStringLiteral("openfiledialog"), QStringLiteral("filepath"));
    const QString folder = QFileInfo(stored).path();
    // Nothing stored is not found: the folder of an empty path is the working directory. A
    // place inside the client's own data folder (its settings, logs and cache, where earlier
    // versions started) is no place the user chose for files.
    const QString data = QDir::cleanPath(dataFolder());
    // Both sides are cleaned so that "." or ".." parts cannot hide a match, and the added "/"
    // keeps a sibling apart: with data "/u/app", "/u/app/logs" is inside but "/u/app2" is not.
    const QString cleanFolder = QDir::cleanPath(folder);
    const bool inData = cleanFolder == data || cleanFolder.startsWith(data + QLatin1Char('/'));
    if (!stored.isEmpty() && QDir(folder).exists() && !inData) {
        qDebug() << "上次打开文件对话框选择目录，读取ini文件记录1" << folder << stored;
        return QLatin1String(kUrlPrefix) + stored;
    }
    // The folder of the "file save location" setting, with a trailing "/" so the proposal
    // is that folder and the file's name.
    const QString fallback = fileRoot() + QLatin1Char('/');
    qDebug() << "上次打开文件对话框选择目录，读取ini文件记录2" << fallback;
    return QLatin1String(kUrlPrefix) + fallback;
}

// Only asks for a place and remembers it; no picture is written here. A cancelled dialog gives an
// empty string and leaves the remembered path alone.
QString FileIo::savePicture(QString strPath)
{
    const QString start = proposal(*this, strPath);
    qDebug() << "拼接的新的图片保存路径20190314：" << start;
    const QString chosen = Dialogs::getSaveFileName(nullptr, QStringLiteral("保存图片"), start,
                                                    tr("Images (*.jpg *.png  *.bmp *.gif *jpeg)"));
    if (!chosen.isEmpty())
        writeinifilepath(chosen);
    return chosen;
}

QString FileIo::saveFile(QString strPath, QString strSendtime)
{
    Q_UNUSED(strSendtime)
    const QString start = proposal(*this, strPath.split('/').last());
    qDebug() << "拼接的新的文件保存路径20190314：" << start;
    const QString chosen =
        Dialogs::getSaveFileName(nullptr, QStringLiteral("保存文件"), start, tr("All Files(*.*)"));
    if (chosen.isEmpty()) {
        qDebug() << "失败拷贝文件到:" << chosen;
        return QString();
    }
    // Stored before the copy, so the next dialog starts here even if the copy fails.
    writeinifilepath(chosen);

    // The dialog had the user confirm replacing an existing file, so replace it; the copy
    // goes to a temporary file of a unique name first, so a failed copy leaves the old file
    // in place and no other file of that folder is touched.
    bool copied = false;
    const QFileInfo source(strPath);
    const QFileInfo target(chosen);
    // Canonical paths resolve links, so choosing the source itself under another spelling counts
    // as copied without rewriting it.
    if (source.isFile() && target.exists() &&
        source.canonicalFilePath() == target.canonicalFilePath()) {
        copied = true;
    } else if (source.isFile() && !target.isDir()) {
        copied = copyReplacing(strPath, chosen);
    }
    qDebug() << (copied ? "成功拷贝文件到:" : "失败拷贝文件到:") << chosen;
    return QString();
}

bool FileIo::copyFile(QString strFile, QString strNewFile, QString strNewFilePath)
{
    // The plain route is taken only when neither the folder nor the file is confined; one confined
    // path is enough for the route below.
    if (!DataWrite::isConfined(strNewFilePath) && !DataWrite::isConfined(strNewFile)) {
        if (!QDir(strNewFilePath).exists())
            QDir().mkpath(strNewFilePath);
        return QFile::copy(strFile, strNewFile);
    }
    // In the client's own folders no link is followed on the way, and, as QFile::copy, an
    // existing entry is never replaced.
    QString error;
    // Opened just to have the folder in place, so the descriptor is closed at once. A failure here
    // is not final: opening the folder of strNewFile below decides.
    const int folder = DataWrite::openFolder(strNewFilePath, true, &error);
    if (folder >= 0)
        ::close(folder);
    QFile from(strFile);
    const int target = DataWrite::openFolder(DataWrite::folderOf(strNewFile), false, &error);
    // Either of the two may have failed, so the folder is closed only if it was opened.
    if (target < 0 || !from.open(QIODevice::ReadOnly)) {
        if (target >= 0)
            ::close(target);
        return false;
    }
    Platform::StagedFile copy;
    // The existence check comes first, and && then skips the open, so a present entry ends the
    // copy before anything is staged.
    bool copied = !Platform::StagedFile::entryExistsIn(target, DataWrite::nameOf(strNewFile)) &&
                  copy.open(target, DataWrite::nameOf(strNewFile), &error);
    ::close(target);
    while (copied && !from.atEnd()) {
        const QByteArray chunk = from.read(1 << 20);
        // An empty chunk before the end is a read error and must stop the loop, which would
        // otherwise never finish. An empty source skips the loop and is committed as an empty
        // file.
        copied = !chunk.isEmpty() && copy.write(chunk.constData(), chunk.size());
    }
    // The commit comes last in the chain, so the new name appears only after a complete read and
    // write; otherwise the staged copy is discarded.
    copied = copied && from.error() == QFileDevice::NoError && copy.commit();
    if (!copied)
        copy.discard();
    return copied;
}

// Tells whether a received file is already here, trying the record under struuid, then the name
// stamped with the send time, then the plain name.
bool FileIo::findfilepathissame(QString strPath, QString strSendtime, QString struuid)
{
    if (!readiniRevfilenotes(strPath, strSendtime, struuid).isEmpty())
        return true;
    const QString name = ChatFileName::oneComponent(strPath);
    if (name.isEmpty())
        return false;
    // The folder is that of the current month, so a file kept under an earlier month is found only
    // through its record.
    const QString plain = fileRoot() + QStringLiteral("/lumora_kvt/Cache/file/") +
                          QDate::currentDate().toString(QStringLiteral("yyyy-MM")) + "/" + name;
    if (QFileInfo(ChatFileName::stampedPath(plain, strSendtime)).isFile())
        return true;
    // The plain name alone does not show which message the file came from: if a record without
    // struuid leads to an existing path, the answer is false.
    if (QFileInfo(plain).isFile())
        return readiniRevfilenotes(strPath, strSendtime, QString()).isEmpty();
    return false;
}

qint64 FileIo::getfilesize(QString strfirepath)
{
    const QFileInfo info(strfirepath);
    // A folder or a missing file gives 0, the same as an empty file.
    return info.isFile() ? info.size() : 0;
}

QString FileIo::strGetFilePath(QString strPath)
{
    return QFileInfo(strPath).absoluteFilePath();
}

QString FileIo::filepathtouppath(QString strfilename)
{
    // A bare file name has the folder ".", so the result is then the working directory.
    const QString folder = QFileInfo(strfilename).path();
    return QFileInfo(folder).isDir() ? folder : QString();
}

QString FileIo::findfilepathUseRegExp(QString str)
{
    if (!str.contains(QLatin1String(kUrlPrefix)))
        return QString();
    const QStringList parts = str.split(QLatin1String(kUrlPrefix));
    QString result;
    // Part 0 is the text before the first prefix and holds no path.
    for (int i = 1; i < parts.size(); ++i) {
        // "file:///" ends with the root of an absolute path: a Windows path begins with its
        // drive after it, any other path keeps its leading "/".
        const QString &part = parts.at(i);
        const bool drive = part.size() >= 2 && part.at(1) == QLatin1Char(':') &&
                           part.at(0).isLetter() && part.at(0).unicode() < 0x80;
        if (!drive)
            result += QLatin1Char('/');
        result += part;
        // The comma is tested before the line break, so an ending of a line break followed by a
        // comma is removed whole.
        if (result.endsWith(','))
            result.chop(1);
        if (result.endsWith('\n'))
            result.chop(1);
        result += QStringLiteral("---");
    }
    return result;
}

QString FileIo::removeSubstr(QString Str)
{
    if (Str.endsWith(QLatin1String("http://")))
        return Str;
    while (Str.endsWith('/') || Str.endsWith('\\'))
        Str.chop(1);
    return Str;
}

bool FileIo::objTostring(QString str)
{
    Q_UNUSED(str)
    return false;
}

bool FileIo::checkcallbackMSG(QString str)
{
    Q_UNUSED(str)
    return false;
}
