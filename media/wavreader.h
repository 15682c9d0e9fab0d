#pragma once

#include <QAudioFormat>
#include <QtGlobal>

class QIODevice;

// The format and the place of the samples of a PCM WAV file.
struct WavInfo
{
    bool valid = false;
    int audioFormat = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    qint64 dataOffset = 0;
    qint64 dataBytes = 0;

    QAudioFormat format() const;
    qint64 durationMs() const;
};

class WavReader
{
public:
    // Reads the chunks from the device's start. A data size of zero (a file whose writer
    // never patched it) or one past the end stands for the rest of the file.
    static WavInfo read(QIODevice *device);
};
