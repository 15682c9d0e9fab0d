/*
 * Writes a WAV stream in three steps: a header with zero sizes, the samples, then a return to the
 * header to fill in the sizes. begin() must succeed before write() and finish() do anything, and a
 * finish() that gets as far as the sizes ends the run, so more samples need a new begin().
 * m_dataBytes links the steps.
 */
#include "media/wavwriter.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>

namespace {

void putLe32(char *at, quint32 value)
{
    qToLittleEndian<quint32>(value, at);
}

void putLe16(char *at, quint16 value)
{
    qToLittleEndian<quint16>(value, at);
}

// The largest data size whose RIFF size still fits 32 bits.
const qint64 kMaxDataBytes = Q_INT64_C(0xFFFFFFFF) - (WavWriter::kHeaderBytes - 8) - 1;

} // namespace

WavWriter::WavWriter(QIODevice *device) : m_device(device) {}

bool WavWriter::begin(int sampleRate, int channels, int bitsPerSample)
{
    if (!m_device || sampleRate <= 0 || channels <= 0 || bitsPerSample <= 0 ||
        bitsPerSample % 8 != 0)
        return false;
    const int blockAlign = channels * bitsPerSample / 8;
    char header[kHeaderBytes];
    std::memcpy(header, "RIFF", 4);
    putLe32(header + 4, 0);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    putLe32(header + 16, 16);
    putLe16(header + 20, 1);
    putLe16(header + 22, static_cast<quint16>(channels));
    putLe32(header + 24, static_cast<quint32>(sampleRate));
    putLe32(header + 28, static_cast<quint32>(sampleRate * blockAlign));
    putLe16(header + 32, static_cast<quint16>(blockAlign));
    putLe16(header + 34, static_cast<quint16>(bitsPerSample));
    std::memcpy(header + 36, "data", 4);
    putLe32(header + 40, 0);
    // The header may start anywhere in the device, so finish() seeks relative to this position.
    m_start = m_device->pos();
    m_dataBytes = 0;
    m_begun = m_device->write(header, kHeaderBytes) == kHeaderBytes;
    return m_begun;
}

bool WavWriter::write(const char *data, qint64 size)
{
    if (!m_begun || size < 0 || m_dataBytes + size > kMaxDataBytes)
        return false;
    const qint64 written = m_device->write(data, size);
    // A short write returns false but still counts, so the sizes match what the device took.
    if (written > 0)
        m_dataBytes += written;
    return written == size;
}

bool WavWriter::finish()
{
    if (!m_begun)
        return false;
    if (m_dataBytes % 2 != 0 && m_device->write("\0", 1) != 1)
        return false;
    const qint64 end = m_device->pos();
    char size[4];
    // The pad byte belongs to the RIFF size but not to the data size: 5 sample bytes give 36 + 5 +
    // 1 = 42 here and 5 below.
    putLe32(size, static_cast<quint32>(kHeaderBytes - 8 + m_dataBytes + m_dataBytes % 2));
    bool ok = m_device->seek(m_start + 4) && m_device->write(size, 4) == 4;
    putLe32(size, static_cast<quint32>(m_dataBytes));
    ok = ok && m_device->seek(m_start + 40) && m_device->write(size, 4) == 4;
    // The seek comes first in the condition so that the device returns to the end even when a
    // patch failed.
    ok = m_device->seek(end) && ok;
    m_begun = false;
    return ok;
}
