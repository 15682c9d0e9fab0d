/*
 * Reads a file's metadata, never its content, into a stamp that compares by value; a path that
 * cannot be read gives the default stamp, with exists false.
 */
#include "platform/filestamp.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace Platform {

FileStamp fileStamp(const QString &path)
{
    FileStamp stamp;
#ifdef Q_OS_UNIX
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = qint64(info.st_size);
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    // The device number goes into the top 16 bits: inode 5 on device 1 gives 0x0001000000000005.
    stamp.identity = quint64(info.st_ino) ^ (quint64(info.st_dev) << 48);
#else
    QFileInfo info(path);
    if (!info.exists())
        return stamp;
    stamp.exists = true;
    stamp.size = info.size();
    stamp.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    stamp.identity = quint64(info.birthTime().toMSecsSinceEpoch());
#endif
    return stamp;
}

} // namespace Platform
