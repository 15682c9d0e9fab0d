#pragma once

#include <QtGlobal>

class QIODevice;

// Writes a PCM WAV file: the 44-byte RIFF header, then the samples as given. The header's
// RIFF and data sizes are zero until finish() writes the real ones, so the device must be
// seekable. The device is not owned and stays open.
class WavWriter
{
public:
    static constexpr int kHeaderBytes = 44;

    explicit WavWriter(QIODevice *device);

    // Writes the header for the format; false when the device refuses it.
    bool begin(int sampleRate, int channels, int bitsPerSample);
    // Appends samples; false when the device refuses them or the file would pass 4 GiB.
    bool write(const char *data, qint64 size);
    // Patches the sizes into the header (and pads the data to an even length).
    bool finish();

    qint64 dataBytes() const { return m_dataBytes; }

private:
    QIODevice *m_device;
    qint64 m_start = 0;
    qint64 m_dataBytes = 0;
    bool m_begun = false;
};
