#include "tests/support/plantedsegment.h"

#include "shell/registersegment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cstring>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace TestSupport {

namespace {

int makeSegment(key_t key, int size, const QByteArray &text, uid_t owner)
{
    const int id = ::shmget(key, size_t(size), IPC_CREAT | IPC_EXCL | 0600);
    if (id < 0)
        return -1;
    void *data = ::shmat(id, nullptr, 0);
    if (data == reinterpret_cast<void *>(-1))
        return -1;
    std::memset(data, 0, size_t(size));
    std::memcpy(data, text.constData(), size_t(qMin(text.size() + 1, size)));
    ::shmdt(data);
    struct shmid_ds info;
    if (::shmctl(id, IPC_STAT, &info) != 0)
        return -1;
    info.shm_perm.uid = owner;
    if (::shmctl(id, IPC_SET, &info) != 0)
        return -1;
    return id;
}

} // namespace

int plantSegment(const QString &keyFile, int size, const QByteArray &text, uid_t owner,
                 uid_t creator)
{
    // The folder as the register makes it: this user's only.
    ::mkdir(QFile::encodeName(QFileInfo(keyFile).absolutePath()).constData(), 0700);
    const QByteArray path = QFile::encodeName(keyFile);
    // An empty key file, as a client built on QSharedMemory leaves it: its key keeps only
    // part of the file's identity, so when a segment of some other program already sits on
    // it, the key file is made anew, for another key. The file whose key is taken stays (under
    // another name) until the end: removed, its inode would come straight back for the new
    // file, with the same key.
    std::vector<QByteArray> taken;
    const auto removeTaken = qScopeGuard([&taken]() {
        for (const QByteArray &file : taken)
            ::unlink(file.constData());
    });
    ::unlink(path.constData());
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;
        ::close(fd);
        const key_t key = RegisterSegment::keyOf(keyFile);
        if (key == -1)
            return -1;
        if (::shmget(key, 0, 0) >= 0) {
            taken.push_back(path + ".taken-" + QByteArray::number(attempt));
            if (::rename(path.constData(), taken.back().constData()) != 0)
                return -1;
            continue;
        }
        if (creator == ::geteuid())
            return makeSegment(key, size, text, owner);
        const pid_t child = ::fork();
        if (child < 0)
            return -1;
        if (child == 0) {
            if (::setuid(creator) != 0)
                ::_exit(1);
            ::_exit(makeSegment(key, size, text, owner) >= 0 ? 0 : 1);
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return -1;
        return ::shmget(key, 0, 0);
    }
    return -1;
}

bool segmentExists(int id)
{
    struct shmid_ds info;
    return id >= 0 && ::shmctl(id, IPC_STAT, &info) == 0;
}

void removeSegment(int id)
{
    if (id >= 0)
        ::shmctl(id, IPC_RMID, nullptr);
}

} // namespace TestSupport
