/*
 * Presents one stretch of a file as a device of its own by adding m_offset to each position;
 * open() has to succeed first, as it trims the length to what the file holds.
 */
#include "media/filesection.h"

FileSection::FileSection(const QString &strPath, qint64 offset, qint64 length, QObject *parent)
    : QIODevice(parent), m_file(strPath), m_offset(offset), m_length(length)
{
}

bool FileSection::open(OpenMode mode)
{
    if ((mode & WriteOnly) || !m_file.open(QIODevice::ReadOnly))
        return false;
    // In a file of 100 bytes, an offset of 44 cuts a length of 80 to 56.
    m_length = qBound<qint64>(0, m_length, m_file.size() - m_offset);
    if (!m_file.seek(m_offset)) {
        m_file.close();
        return false;
    }
    // Unbuffered prevents read-ahead, with which pos() would lag behind m_file in readData().
    return QIODevice::open(mode | Unbuffered);
}

void FileSection::close()
{
    m_file.close();
    QIODevice::close();
}

bool FileSection::seek(qint64 pos)
{
    if (pos < 0 || pos > m_length || !m_file.seek(m_offset + pos))
        return false;
    return QIODevice::seek(pos);
}

qint64 FileSection::readData(char *data, qint64 maxSize)
{
    const qint64 left = m_length - pos();
    if (left <= 0)
        return -1;
    return m_file.read(data, qMin(left, maxSize));
}

qint64 FileSection::writeData(const char *data, qint64 maxSize)
{
    Q_UNUSED(data)
    Q_UNUSED(maxSize)
    return -1;
}
