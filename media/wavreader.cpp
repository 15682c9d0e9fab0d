/*
 * Walks the chunks of a RIFF/WAVE stream to find the sample format and where the samples lie, then
 * offers both as a QAudioFormat and a duration. read() fills one WavInfo as it goes and returns it
 * early at the first problem, so fields may be set while valid is still false; check valid before
 * using the rest.
 */
#include "media/wavreader.h"

#include <QIODevice>
#include <QtEndian>

namespace {

const quint16 kFormatPcm = 1;
const quint16 kFormatExtensible = 0xFFFE;

} // namespace

QAudioFormat WavInfo::format() const
{
    QAudioFormat result;
    result.setSampleRate(sampleRate);
    result.setChannelCount(channels);
    result.setSampleSize(bitsPerSample);
    result.setCodec(QStringLiteral("audio/pcm"));
    result.setByteOrder(QAudioFormat::LittleEndian);
    // WAV stores 8-bit samples unsigned and wider ones signed.
    result.setSampleType(bitsPerSample == 8 ? QAudioFormat::UnSignedInt : QAudioFormat::SignedInt);
    return result;
}

qint64 WavInfo::durationMs() const
{
    const qint64 bytesPerSecond = qint64(sampleRate) * channels * bitsPerSample / 8;
    // At 44100 Hz, 2 channels and 16 bits a second takes 176400 bytes, so 88200 bytes give 500 ms.
    // An empty format gives 0 instead of dividing by zero.
    return bytesPerSecond > 0 ? dataBytes * 1000 / bytesPerSecond : 0;
}

WavInfo WavReader::read(QIODevice *device)
{
    WavInfo info;
    if (!device || !device->seek(0))
        return info;
    const QByteArray riff = device->read(12);
    if (riff.size() != 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return info;
    const qint64 total = device->size();
    bool haveFormat = false;
    while (!device->atEnd()) {
        const QByteArray chunk = device->read(8);
        if (chunk.size() != 8)
            return info;
        const quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        const qint64 body = device->pos();
        if (chunk.startsWith("fmt ")) {
            // Longer format chunks are cut at 40 bytes; the seek at the loop's end starts from
            // body, so the unread remainder is still skipped.
            const QByteArray fmt = device->read(qMin<quint32>(size, 40));
            if (size < 16 || fmt.size() < 16)
                return info;
            info.audioFormat = qFromLittleEndian<quint16>(fmt.constData());
            info.channels = qFromLittleEndian<quint16>(fmt.constData() + 2);
            info.sampleRate = static_cast<int>(qFromLittleEndian<quint32>(fmt.constData() + 4));
            info.bitsPerSample = qFromLittleEndian<quint16>(fmt.constData() + 14);
            haveFormat = true;
        } else if (chunk.startsWith("data")) {
            if (!haveFormat)
                return info;
            info.dataOffset = body;
            const qint64 rest = total - body;
            info.dataBytes = size == 0 || size > rest ? rest : size;
            const bool pcm =
                info.audioFormat == kFormatPcm || info.audioFormat == kFormatExtensible;
            info.valid = pcm && info.channels > 0 && info.sampleRate > 0 &&
                         info.bitsPerSample > 0 && info.bitsPerSample % 8 == 0;
            return info;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 6.
        if (!device->seek(body + size + (size % 2)))
            return info;
    }
    return info;
}
