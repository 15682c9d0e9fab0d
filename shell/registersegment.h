#pragma once

#include <QString>

#include <sys/types.h>

// The System V shared memory segment of the register of signed-in users, found through its
// key file as QSharedMemory finds a segment with a native key (created with mode 0600, the
// key file made first and removed with the segment when the last handle detaches). The
// key is not ftok's, which keeps only 16 bits of the key file's inode, so that registers
// of other users (or of other runtime folders) meet on the same key by chance, and another
// user can plant segments on every key the register may get: a key file made here holds a
// random key of 31 bits, which nobody else can read. An empty key file, made by a client
// built on QSharedMemory, stands for ftok's key, so such a client's register is shared.
// Unlike QSharedMemory it looks at the segment it finds before it uses it, and attaches by
// the segment's id, so the segment checked is the segment used: a segment of another user
// (owner or creator, or one open to others) is never used, and one of this user that no
// process holds any more (left by a client that was killed) is removed and made anew.
class RegisterSegment
{
public:
    enum class Result {
        Attached,
        // No segment on the key (and none made).
        Missing,
        // A segment on the key belongs to another user, or cannot be looked at.
        Foreign,
        // The key file is not usable, or the system refused.
        Failed
    };

    // The key a key file names: the number it holds, or ftok's key for an empty one; -1
    // when it names none.
    static key_t keyOf(const QString &strKeyFile);

    RegisterSegment() = default;
    ~RegisterSegment();
    RegisterSegment(const RegisterSegment &) = delete;
    RegisterSegment &operator=(const RegisterSegment &) = delete;

    // The key file; a handle attached for another key file is detached first.
    void setKeyFile(const QString &strPath);
    QString keyFile() const { return m_keyFile; }

    // Attaches to the segment on the key file's key. Without one, bCreate makes it (size
    // bytes, all zero, the key file created when missing); *bCreated tells which happened.
    // Already attached: Attached at once.
    Result attach(bool bCreate, int size, bool *bCreated = nullptr);
    // Detaches; the last handle of any process removes the segment and its key file.
    void detach();
    bool isAttached() const { return m_data != nullptr; }
    char *data() const { return static_cast<char *>(m_data); }
    int size() const { return m_size; }
    // The last failure, for the log.
    QString errorText() const { return m_error; }

private:
    QString m_keyFile;
    int m_id = -1;
    void *m_data = nullptr;
    int m_size = 0;
    QString m_error;
};
