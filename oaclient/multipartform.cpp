/*
 * Presents a multipart body as one seekable device made of three stretches: a preamble in memory,
 * the file's content on disk, and an epilogue in memory. The constructors build the two memory
 * stretches, open() measures the file, and readData() maps m_pos to the stretch it falls in.
 * size() therefore counts the file's content only once open() has succeeded; without a file the
 * middle stretch is empty.
 */
#include "oaclient/multipartform.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

const char kCrlf[] = "\r\n";

QByteArray partHead()
{
    return QByteArrayLiteral("--") + MultipartForm::boundary() + kCrlf;
}

QByteArray disposition(const QByteArray &name)
{
    return QByteArrayLiteral("Content-Disposition: form-data; name=\"") + name + "\"" + kCrlf;
}

// The three fixed form fields, in ascending key order.
QByteArray fields()
{
    static const QPair<QByteArray, QByteArray> table[] = {
        {"DEST_UID", "1"}, {"DURATION", "0"}, {"UPLOAD_MODE", "0"}};
    QByteArray out;
    // disposition() already ends its own line, so the extra kCrlf is the blank line that separates
    // a part's headers from its value.
    for (const auto &field : table)
        out += partHead() + disposition(field.first) + kCrlf + field.second + kCrlf;
    return out;
}

QByteArray closing()
{
    return QByteArrayLiteral("--") + MultipartForm::boundary() + "--" + kCrlf;
}

} // namespace

MultipartForm::MultipartForm(QObject *parent) : QIODevice(parent)
{
    buildParts();
}

MultipartForm::MultipartForm(const QString &filePath, QObject *parent)
    : QIODevice(parent), m_withFile(true), m_filePath(filePath), m_file(filePath)
{
    buildParts();
}

MultipartForm::~MultipartForm()
{
    close();
}

QByteArray MultipartForm::boundary()
{
    return QByteArray(38, '-') + "adf70as00sd0fsf";
}

QByteArray MultipartForm::contentType()
{
    return QByteArrayLiteral("multipart/form-data; boundary=") + boundary();
}

QByteArray MultipartForm::bodyWithoutFile()
{
    // Nothing has to be opened here: the constructor has already built both pieces.
    MultipartForm form;
    return form.m_preamble + form.m_epilogue;
}

void MultipartForm::buildParts()
{
    m_preamble = fields() + partHead();
    if (m_withFile) {
        m_preamble +=
            QByteArrayLiteral("Content-Disposition: form-data; name=\"file\"; filename=\"") +
            m_filePath.toUtf8() + "\"" + kCrlf;
        m_preamble += QByteArrayLiteral("Content-Type: multipart/form-data") + kCrlf + kCrlf;
        // The leading line break ends the file's content, so that the next boundary starts on a
        // line of its own.
        m_epilogue = QByteArray(kCrlf) + partHead() + disposition("upload") + kCrlf + "1" + kCrlf +
                     closing();
    } else {
        m_preamble += QByteArrayLiteral("Content-Type: multipart/form-data") + kCrlf + kCrlf;
        m_epilogue = disposition("upload") + kCrlf + "1" + kCrlf + closing();
    }
}

bool MultipartForm::open(OpenMode mode)
{
    if ((mode & WriteOnly) || isOpen())
        return false;
    if (m_withFile) {
        if (QFileInfo(m_filePath).isDir() ||
            !m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return false;
        // The length is fixed here. If the file grows afterwards, the added bytes are not sent,
        // because readData() stops at this count.
        m_fileSize = m_file.size();
    }
    m_pos = 0;
    // Unbuffered keeps QIODevice from reading ahead, so m_pos stays in step with what the reader
    // has received.
    return QIODevice::open(ReadOnly | Unbuffered);
}

void MultipartForm::close()
{
    if (m_file.isOpen())
        m_file.close();
    QIODevice::close();
}

qint64 MultipartForm::size() const
{
    return m_preamble.size() + m_fileSize + m_epilogue.size();
}

bool MultipartForm::seek(qint64 pos)
{
    if (pos < 0 || pos > size())
        return false;
    // The base class keeps its own position, so it has to move together with m_pos. The file
    // itself is moved later, in readData().
    QIODevice::seek(pos);
    m_pos = pos;
    return true;
}

qint64 MultipartForm::readData(char *data, qint64 maxSize)
{
    qint64 done = 0;
    const qint64 fileStart = m_preamble.size();
    const qint64 fileEnd = fileStart + m_fileSize;
    // With a preamble of 500 bytes, a file of 1000 and an epilogue of 100, a read of 2000 from the
    // start takes one round per stretch and returns 1600. A short read from the file only costs
    // another round.
    while (done < maxSize && m_pos < size()) {
        const qint64 want = maxSize - done;
        qint64 got = 0;
        if (m_pos < fileStart) {
            got = std::min(want, fileStart - m_pos);
            std::memcpy(data + done, m_preamble.constData() + m_pos, size_t(got));
        } else if (m_pos < fileEnd) {
            // After a seek() the file may stand elsewhere; sequential reads skip this step.
            if (m_file.pos() != m_pos - fileStart && !m_file.seek(m_pos - fileStart))
                return done > 0 ? done : -1;
            got = m_file.read(data + done, std::min(want, fileEnd - m_pos));
            // A file that shrank or failed while being sent cannot fill the length
            // already announced; end the body with an error rather than send other bytes.
            if (got <= 0)
                return done > 0 ? done : -1;
        } else {
            got = std::min(want, size() - m_pos);
            std::memcpy(data + done, m_epilogue.constData() + (m_pos - fileEnd), size_t(got));
        }
        done += got;
        m_pos += got;
    }
    return done;
}

qint64 MultipartForm::writeData(const char *, qint64)
{
    return -1;
}
