/*
 * Checks the WAV writer and reader byte by byte, entirely in memory. header() writes a file in two
 * pieces, compares each header field at its fixed offset and then gives the same buffer to the
 * reader, so both sides must agree. reader() feeds the reader small files put together by chunk()
 * and pcmFormat(), among them damaged ones.
 */
#include "media/wavreader.h"
#include "media/wavwriter.h"

#include <QBuffer>
#include <QtEndian>
#include <QtTest>

namespace {

quint32 le32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 le16(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// The size field counts the body without its pad byte, while the file itself stays on even
// offsets. chunk("LIST", "odd") is 4 + 4 + 3 + 1 = 12 bytes long and states a size of 3.
QByteArray chunk(const char *id, const QByteArray &body)
{
    QByteArray bytes(id, 4);
    char size[4];
    qToLittleEndian<quint32>(static_cast<quint32>(body.size()), size);
    // The explicit length matters: size bytes are often zero, and without it the append would stop
    // at the first one.
    bytes.append(size, 4).append(body);
    if (body.size() % 2)
        bytes.append('\0');
    return bytes;
}

QByteArray pcmFormat(quint16 channels, quint32 rate, quint16 bits)
{
    QByteArray fmt(16, '\0');
    qToLittleEndian<quint16>(1, fmt.data());
    qToLittleEndian<quint16>(channels, fmt.data() + 2);
    qToLittleEndian<quint32>(rate, fmt.data() + 4);
    // Bytes per second, then bytes per sample frame: mono at 44100 Hz with 16 bits gives 88200 and
    // 2.
    qToLittleEndian<quint32>(rate * channels * bits / 8, fmt.data() + 8);
    qToLittleEndian<quint16>(channels * bits / 8, fmt.data() + 12);
    qToLittleEndian<quint16>(bits, fmt.data() + 14);
    return fmt;
}

} // namespace

class TestVoiceWav : public QObject
{
    Q_OBJECT
private slots:
    void header_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("samples");
        QTest::newRow("voice") << 44100 << 1 << 16 << 44100;
        QTest::newRow("stereo") << 48000 << 2 << 16 << 1000;
        // 1001 data bytes need one pad byte, so the file has 44 + 1002 = 1046 bytes and its RIFF
        // size is 1038, while the data size stays 1001.
        QTest::newRow("8 bit, odd length") << 8000 << 1 << 8 << 1001;
        QTest::newRow("no samples") << 44100 << 1 << 16 << 0;
    }
    void header()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, bits);
        QFETCH(int, samples);
        const int dataBytes = samples * channels * bits / 8;
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        WavWriter writer(&buffer);
        QVERIFY(writer.begin(rate, channels, bits));
        // Sizes stay zero until finish().
        QCOMPARE(le32(buffer.data(), 4), 0u);
        QCOMPARE(le32(buffer.data(), 40), 0u);
        const QByteArray data(dataBytes, '\x11');
        // Two writes show that the writer adds up its lengths over calls; 1001 bytes go out as 500
        // and 501.
        const int half = dataBytes / 2;
        QVERIFY(writer.write(data.constData(), half));
        QVERIFY(writer.write(data.constData() + half, dataBytes - half));
        QVERIFY(writer.finish());

        const QByteArray file = buffer.data();
        const int padded = dataBytes + dataBytes % 2;
        QCOMPARE(file.size(), 44 + padded);
        QCOMPARE(file.left(4), QByteArray("RIFF"));
        // The RIFF size leaves out its own first 8 bytes but includes the pad byte: 44 + padded -
        // 8.
        QCOMPARE(le32(file, 4), quint32(36 + padded));
        QCOMPARE(file.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(le32(file, 16), 16u);
        QCOMPARE(le16(file, 20), quint16(1));
        QCOMPARE(le16(file, 22), quint16(channels));
        QCOMPARE(le32(file, 24), quint32(rate));
        QCOMPARE(le32(file, 28), quint32(rate * channels * bits / 8));
        QCOMPARE(le16(file, 32), quint16(channels * bits / 8));
        QCOMPARE(le16(file, 34), quint16(bits));
        QCOMPARE(file.mid(36, 4), QByteArray("data"));
        QCOMPARE(le32(file, 40), quint32(dataBytes));
        QCOMPARE(file.mid(44, dataBytes), data);
        // Filling in the sizes means going back into the header, so finish() has to return to the
        // end afterwards.
        QCOMPARE(buffer.pos(), qint64(file.size()));

        // The buffer stands at its end here, so the reader must find the start on its own.
        const WavInfo info = WavReader::read(&buffer);
        QVERIFY(info.valid);
        QCOMPARE(info.sampleRate, rate);
        QCOMPARE(info.channels, channels);
        QCOMPARE(info.bitsPerSample, bits);
        QCOMPARE(info.dataOffset, qint64(44));
        QCOMPARE(info.dataBytes, qint64(dataBytes));
    }

    void writerRefusesBadFormats()
    {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        WavWriter writer(&buffer);
        QVERIFY(!writer.begin(44100, 1, 12));
        QVERIFY(!writer.begin(0, 1, 16));
        // A refused begin() leaves the writer without a format, so writing and finishing have to
        // fail as well.
        QVERIFY(!writer.write("ab", 2));
        QVERIFY(!writer.finish());
    }

    void reader_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("bytes");
        const QByteArray fmt = chunk("fmt ", pcmFormat(1, 44100, 16));
        const QByteArray samples(100, '\x22');
        const auto riff = [](const QByteArray &chunks) {
            // The length 12 keeps the four zero size bytes in the array. With that RIFF size at
            // zero in each file built here, the reader cannot depend on it.
            return QByteArray("RIFF\0\0\0\0WAVE", 12) + chunks;
        };
        QTest::newRow("plain") << riff(fmt + chunk("data", samples)) << true << qint64(44)
                               << qint64(100);
        // The LIST chunk takes 12 bytes with its pad, which moves the data from 44 to 56. A reader
        // that forgot the pad would look for the next chunk one byte early.
        QTest::newRow("other chunk first")
            << riff(chunk("LIST", "odd") + fmt + chunk("data", samples)) << true << qint64(56)
            << qint64(100);
        // A recording that ended before finish() still says zero data bytes; the reader then takes
        // what follows up to the end of the file.
        QByteArray unpatched = riff(fmt + chunk("data", samples));
        qToLittleEndian<quint32>(0, unpatched.data() + 40);
        QTest::newRow("size never patched") << unpatched << true << qint64(44) << qint64(100);
        QByteArray cut = riff(fmt + chunk("data", samples));
        // The header still promises 100 bytes but 60 are left, and the reader reports those 60.
        cut.chop(40);
        QTest::newRow("cut short") << cut << true << qint64(44) << qint64(60);
        QTest::newRow("data before format")
            << riff(chunk("data", samples) + fmt) << false << qint64(0) << qint64(0);
        QTest::newRow("not riff") << QByteArray("RIFX\0\0\0\0WAVE", 12) + fmt << false << qint64(0)
                                  << qint64(0);
        QTest::newRow("no data") << riff(fmt) << false << qint64(0) << qint64(0);
        QTest::newRow("empty") << QByteArray() << false << qint64(0) << qint64(0);
    }
    void reader()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, valid);
        QFETCH(qint64, offset);
        QFETCH(qint64, bytes);
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        const WavInfo info = WavReader::read(&buffer);
        QCOMPARE(info.valid, valid);
        // For an invalid file the offset and byte columns are only fillers and are not compared.
        if (valid) {
            QCOMPARE(info.dataOffset, offset);
            QCOMPARE(info.dataBytes, bytes);
            QCOMPARE(info.format().sampleRate(), 44100);
        }
    }
};

QTEST_GUILESS_MAIN(TestVoiceWav)
#include "tst_voicewav.moc"
