#include "shell/registersegment.h"

#include <QDebug>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Whether a segment may hold this user's register: owned and made by this user, and closed
// to everyone else.
bool isOwnSegment(const struct shmid_ds &info)
{
    const uid_t self = ::geteuid();
    return info.shm_perm.uid == self && info.shm_perm.cuid == self &&
           (info.shm_perm.mode & 077) == 0;
}

QString ownerText(const struct shmid_ds &info)
{
    return QStringLiteral("owner %1, creator %2, mode %3")
        .arg(info.shm_perm.uid)
        .arg(info.shm_perm.cuid)
        .arg(info.shm_perm.mode & 0777, 3, 8, QLatin1Char('0'));
}

} // namespace

key_t RegisterSegment::keyOf(const QString &strKeyFile)
{
    const QByteArray path = QFile::encodeName(strKeyFile);
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[16];
    const ssize_t length = ::read(fd, text, sizeof text);
    ::close(fd);
    if (length < 0)
        return -1;
    // An empty key file is QSharedMemory's (an older client's): its key is ftok's.
    if (length == 0)
        return ::ftok(path.constData(), 'Q');
    QByteArray number(text, int(length));
    if (number.endsWith('\n'))
        number.chop(1);
    if (number.isEmpty() || number.size() > 10)
        return -1;
    for (const char c : number) {
        if (c < '0' || c > '9')
            return -1;
    }
    const qint64 key = number.toLongLong();
    return key > 0 && key <= INT_MAX ? key_t(key) : -1;
}

RegisterSegment::~RegisterSegment()
{
    detach();
}

void RegisterSegment::setKeyFile(const QString &strPath)
{
    if (strPath == m_keyFile)
        return;
    detach();
    m_keyFile = strPath;
}

RegisterSegment::Result RegisterSegment::attach(bool bCreate, int size, bool *bCreated)
{
    if (bCreated)
        *bCreated = false;
    if (m_data)
        return Result::Attached;
    const QByteArray path = QFile::encodeName(m_keyFile);
    // Each pass looks again after something changed under it: a key file made, a segment
    // removed or made by someone else meanwhile.
    for (int pass = 0; pass < 4; ++pass) {
        struct stat file;
        if (::lstat(path.constData(), &file) != 0) {
            if (errno != ENOENT) {
                m_error = QStringLiteral("key file: ") + systemError();
                return Result::Failed;
            }
            if (!bCreate)
                return Result::Missing;
            const int fd = ::open(path.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST) {
                m_error = QStringLiteral("key file not made: ") + systemError();
                return Result::Failed;
            }
            if (fd >= 0) {
                const QByteArray key =
                    QByteArray::number(1 + QRandomGenerator::system()->bounded(INT_MAX - 1)) + '\n';
                const bool written = ::write(fd, key.constData(), size_t(key.size())) == key.size();
                ::close(fd);
                if (!written) {
                    m_error = QStringLiteral("key file not written: ") + systemError();
                    ::unlink(path.constData());
                    return Result::Failed;
                }
            }
            continue;
        }
        if (!S_ISREG(file.st_mode) || file.st_uid != ::geteuid()) {
            m_error = QStringLiteral("key file is not a plain file of this user");
            return Result::Failed;
        }
        const key_t key = keyOf(m_keyFile);
        if (key == -1) {
            m_error = QStringLiteral("no key in the key file");
            return Result::Failed;
        }
        int id = ::shmget(key, 0, 0);
        if (id < 0) {
            if (errno == EACCES) {
                m_error = QStringLiteral("a segment on the key may not be looked at");
                return Result::Foreign;
            }
            if (errno != ENOENT) {
                m_error = systemError();
                return Result::Failed;
            }
            if (!bCreate)
                return Result::Missing;
            id = ::shmget(key, size_t(size), 0600 | IPC_CREAT | IPC_EXCL);
            if (id < 0) {
                if (errno == EEXIST)
                    continue;
                m_error = QStringLiteral("segment not made: ") + systemError();
                return Result::Failed;
            }
            void *data = ::shmat(id, nullptr, 0);
            if (data == reinterpret_cast<void *>(-1)) {
                m_error = QStringLiteral("segment not attached: ") + systemError();
                ::shmctl(id, IPC_RMID, nullptr);
                return Result::Failed;
            }
            std::memset(data, 0, size_t(size));
            m_id = id;
            m_data = data;
            m_size = size;
            if (bCreated)
                *bCreated = true;
            return Result::Attached;
        }
        struct shmid_ds info;
        if (::shmctl(id, IPC_STAT, &info) != 0) {
            if (errno == EINVAL || errno == EIDRM)
                continue;
            m_error = QStringLiteral("a segment on the key may not be looked at: ") + systemError();
            return errno == EACCES ? Result::Foreign : Result::Failed;
        }
        if (!isOwnSegment(info)) {
            m_error =
                QStringLiteral("the segment on the key is not this user's: ") + ownerText(info);
            return Result::Foreign;
        }
        if (info.shm_nattch == 0) {
            // Every client that wrote to the register keeps it attached while it runs: a
            // segment nobody holds was left by clients that ended without detaching.
            qDebug() << "fileio: register segment left by ended clients removed:" << id;
            if (::shmctl(id, IPC_RMID, nullptr) != 0 && errno != EINVAL && errno != EIDRM) {
                m_error = QStringLiteral("left segment not removed: ") + systemError();
                return Result::Failed;
            }
            continue;
        }
        void *data = ::shmat(id, nullptr, 0);
        if (data == reinterpret_cast<void *>(-1)) {
            if (errno == EINVAL || errno == EIDRM)
                continue;
            m_error = QStringLiteral("segment not attached: ") + systemError();
            return errno == EACCES ? Result::Foreign : Result::Failed;
        }
        // The id may have gone and been given to another segment between the look and the
        // attach: what is attached is looked at once more.
        if (::shmctl(id, IPC_STAT, &info) != 0 || info.shm_perm.__key != key ||
            !isOwnSegment(info)) {
            ::shmdt(data);
            continue;
        }
        m_id = id;
        m_data = data;
        m_size = int(std::min<size_t>(info.shm_segsz, INT_MAX));
        return Result::Attached;
    }
    m_error = QStringLiteral("the segment on the key kept changing");
    return Result::Failed;
}

void RegisterSegment::detach()
{
    if (!m_data)
        return;
    ::shmdt(m_data);
    m_data = nullptr;
    m_size = 0;
    struct shmid_ds info;
    if (::shmctl(m_id, IPC_STAT, &info) == 0 && info.shm_nattch == 0 && isOwnSegment(info)) {
        ::shmctl(m_id, IPC_RMID, nullptr);
        ::unlink(QFile::encodeName(m_keyFile).constData());
    }
    m_id = -1;
}
