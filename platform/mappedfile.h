#pragma once

#include <QString>

#include <functional>

namespace Platform {

// A file of a fixed size mapped into memory that every process mapping the same file
// shares. The mapping stays until the object goes.
class MappedFile
{
public:
    // Receives the mapped bytes while no other process is in its own prepare step for the
    // file: it lays out a file met for the first time (all zero bytes) and tells whether the
    // content is usable.
    using Prepare = std::function<bool(void *data)>;

    explicit MappedFile(const QString &path) : m_path(path) {}
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    // Creates the file when missing. False when it cannot be opened, sized, mapped or
    // prepared, when the path is a link or anything but a plain file of this user, or when
    // another process stays in its prepare step for longer than a few seconds.
    bool open(size_t size, const Prepare &prepare);
    void *data() const { return m_data; }
    QString path() const { return m_path; }
    // Whether the path still names the mapped file (it may have been removed or replaced).
    bool isCurrent() const;

private:
    void close();

    QString m_path;
    int m_fd = -1;
    void *m_data = nullptr;
    size_t m_size = 0;
};

} // namespace Platform
