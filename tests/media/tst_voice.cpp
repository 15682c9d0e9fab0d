/*
 * Records and plays voice messages against a PulseAudio server that is started once for all tests.
 * Recordings land in the month folder of the voice cache and are read back with WavReader to check
 * header and sound. Playback goes through the single PlayVoice::instance(), which outlives each
 * ChatVoiceMessage. Tests that play therefore wait for isFinished() before they return, or the
 * next one would meet a busy player.
 */
#include "media/chatvoicemessage.h"
#include "media/playvoice.h"
#include "media/wavreader.h"
#include "media/wavwriter.h"
#include "shell/cachelayout.h"
#include "shell/fileio.h"
#include "tests/support/pulseaudio.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtMath>
#include <QtTest>

namespace {

// A mono 16-bit sine tone of the given length.
QString writeTone(const QString &path, int milliseconds)
{
    // The file closes when this function returns, so the tone is complete on disk before it is
    // played. An empty result means it could not be opened.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    WavWriter writer(&file);
    writer.begin(44100, 1, 16);
    // 1500 ms give 66150 samples, or 132300 bytes at two bytes each. The product fits an int up to
    // 48695 ms.
    const int count = 44100 * milliseconds / 1000;
    QByteArray samples(count * 2, '\0');
    for (int i = 0; i < count; ++i)
        qToLittleEndian<qint16>(static_cast<qint16>(8000 * qSin(2 * M_PI * 440 * i / 44100.0)),
                                samples.data() + 2 * i);
    writer.write(samples.constData(), samples.size());
    // A wave header states the length of its data, which is known only after the samples are
    // written.
    writer.finish();
    return path;
}

// The loudest sample, or 0 for empty data. An odd last byte is skipped, and widening to int first
// lets -32768 become 32768.
int peak(const QByteArray &samples)
{
    int result = 0;
    for (int i = 0; i + 1 < samples.size(); i += 2)
        result = qMax(result, qAbs(int(qFromLittleEndian<qint16>(samples.constData() + i))));
    return result;
}

} // namespace

class TestVoice : public QObject
{
    Q_OBJECT
private slots:
    // The server must run before any test opens a recorder or player, and a failure here stops the
    // whole run.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_pulse.start(&error), qPrintable(error));
        QVERIFY(QDir().mkpath(FileIo::dataFolder()));
    }

    void recordsAPcmWaveIntoTheMonthFolder()
    {
        ChatVoiceMessage voice;
        QElapsedTimer clock;
        clock.start();
        voice.startRecorder("memo");
        QTest::qWait(1500);
        const QString path = voice.stopRecorder(true);
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(path, QDir::toNativeSeparators(CacheLayout::monthFolder(CacheLayout::Voice) +
                                                "memo.wav"));
        // Spells the folder out in full, so a change in CacheLayout itself is noticed too.
        QVERIFY(path.startsWith(FileIo::documentsLocation() + "/lumora_kvt/Cache/voice/" +
                                QDate::currentDate().toString("yyyy-MM") + "/"));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const WavInfo info = WavReader::read(&file);
        QVERIFY(info.valid);
        QCOMPARE(info.audioFormat, 1);
        QCOMPARE(info.sampleRate, 44100);
        QCOMPARE(info.channels, 1);
        QCOMPARE(info.bitsPerSample, 16);
        // The data must end exactly where the file does, which shows that the header was completed
        // when recording stopped.
        QCOMPARE(info.dataOffset + info.dataBytes, file.size());
        // About as long as it ran: not less, bar the sound server's start, and not more than
        // the test's sine source hands out ahead (it gives samples in blocks of two seconds).
        QVERIFY2(info.durationMs() >= elapsed - 700 && info.durationMs() <= elapsed + 2100,
                 qPrintable(QStringLiteral("%1 ms of %2 ms").arg(info.durationMs()).arg(elapsed)));
        // The sine source was heard, not silence.
        file.seek(info.dataOffset);
        QVERIFY(peak(file.read(info.dataBytes)) > 1000);
    }

    void discardedRecordingIsDeleted()
    {
        ChatVoiceMessage voice;
        voice.startRecorder("discarded");
        QTest::qWait(300);
        // The path is built by hand because stopRecorder(false) returns none.
        const QString path = CacheLayout::monthFolder(CacheLayout::Voice) + "discarded.wav";
        // The file exists while recording is still going on, so discarding has something to
        // delete.
        QVERIFY(QFile::exists(path));
        QCOMPARE(voice.stopRecorder(false), QString());
        QVERIFY(!QFile::exists(path));
        // The recorder is idle again, so asking to keep the recording yields nothing.
        QCOMPARE(voice.stopRecorder(true), QString());
    }

    void stopWithoutRecording()
    {
        ChatVoiceMessage voice;
        QCOMPARE(voice.stopRecorder(true), QString());
    }

    void newRecordingFinishesThePrevious()
    {
        ChatVoiceMessage voice;
        voice.startRecorder("first");
        QTest::qWait(300);
        // Starting again without a stop must complete the first file, header included, rather than
        // abandon it.
        voice.startRecorder("second");
        QTest::qWait(300);
        const QString second = voice.stopRecorder(true);
        QVERIFY(second.endsWith("second.wav"));
        QFile first(CacheLayout::monthFolder(CacheLayout::Voice) + "first.wav");
        QVERIFY(first.open(QIODevice::ReadOnly));
        const WavInfo info = WavReader::read(&first);
        QVERIFY(info.valid);
        QCOMPARE(info.dataOffset + info.dataBytes, first.size());
    }

    void noFolderNoRecording()
    {
        QTemporaryDir dir;
        const QString blocker = dir.filePath("blocker");
        QFile plain(blocker);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        FileIo io;
        // The cache is placed below a plain file, so no month folder can be created. This must be
        // set before the recorder starts.
        io.writeIniFile("openfiledialog", "savepath", blocker);
        ChatVoiceMessage voice;
        voice.startRecorder("memo");
        QTest::qWait(200);
        QCOMPARE(voice.stopRecorder(true), QString());
        // The setting is kept in a file and outlasts this test, so it is put back for the
        // recordings that follow.
        io.writeIniFile("openfiledialog", "savepath", QString());
    }

    void playbackFinishesOnceAfterTheFile()
    {
        QTemporaryDir dir;
        const QString path = writeTone(dir.filePath("tone.wav"), 1500);
        QVERIFY(!path.isEmpty());
        ChatVoiceMessage voice;
        QSignalSpy finished(&voice, &ChatVoiceMessage::playVoiceFinished);
        QElapsedTimer clock;
        clock.start();
        voice.playVoice(path);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
        // The tone lasts 1500 ms, so a signal before 1000 ms would mean that it came at the start
        // and not at the end.
        QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
        // The signal may arrive shortly before the player thread has ended.
        QTRY_VERIFY_WITH_TIMEOUT(PlayVoice::instance()->isFinished(), 5000);
        // Leaves time for a second signal, which would be wrong, to show up.
        QTest::qWait(300);
        QCOMPARE(finished.count(), 1);

        // The player thread has ended, so the next file plays as well.
        voice.playVoice(path);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(PlayVoice::instance()->isFinished(), 5000);
    }

    // The scene plays the next voice message as soon as it hears the end of the last one.
    void nextMessagePlaysRightAfterTheEnd()
    {
        QTemporaryDir dir;
        const QString first = writeTone(dir.filePath("first.wav"), 400);
        const QString second = writeTone(dir.filePath("second.wav"), 400);
        ChatVoiceMessage voice;
        QStringList started;
        connect(&voice, &ChatVoiceMessage::playVoiceFinished, &voice, [&]() {
            // Only the end of the first file starts another. When the second ends the list has two
            // entries, so the chain stops.
            if (started.size() == 1) {
                voice.playVoice(second);
                started << second;
            }
        });
        QSignalSpy finished(&voice, &ChatVoiceMessage::playVoiceFinished);
        voice.playVoice(first);
        started << first;
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 15000);
        QCOMPARE(started, (QStringList{first, second}));
        // The player must hold the second file, so the request made from within the signal was not
        // lost.
        QCOMPARE(PlayVoice::instance()->fileName(), QDir::toNativeSeparators(second));
        QTRY_VERIFY_WITH_TIMEOUT(PlayVoice::instance()->isFinished(), 5000);
    }

    // Joins both halves: what the recorder writes must be something the player accepts.
    void recordingPlaysBack()
    {
        ChatVoiceMessage voice;
        voice.startRecorder("echo");
        QTest::qWait(500);
        const QString path = voice.stopRecorder(true);
        QVERIFY(!path.isEmpty());
        QSignalSpy finished(&voice, &ChatVoiceMessage::playVoiceFinished);
        voice.playVoice(path);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(PlayVoice::instance()->isFinished(), 5000);
    }

    void unreadableFileEndsQuietly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "/no/such/folder/b.wav";
        // A file that can be opened but has no wave header, so it fails later than the missing
        // one.
        QTest::newRow("not a wave") << QString(LUMORA_SOURCE_DIR "/CMakeLists.txt");
    }
    void unreadableFileEndsQuietly()
    {
        QFETCH(QString, name);
        ChatVoiceMessage voice;
        QSignalSpy finished(&voice, &ChatVoiceMessage::playVoiceFinished);
        voice.playVoice(name);
        // The name is taken over even when the file turns out to be unplayable.
        QCOMPARE(PlayVoice::instance()->fileName(), QDir::toNativeSeparators(name));
        QTRY_VERIFY_WITH_TIMEOUT(PlayVoice::instance()->isFinished(), 5000);
        QTest::qWait(100);
        // playVoiceFinished reports a message played to its end, so a file that never played must
        // not emit it.
        QCOMPARE(finished.count(), 0);
    }

private:
    // A member and not a local of initTestCase(), so that the server object lives as long as the
    // tests.
    TestSupport::PulseAudio m_pulse;
};

QTEST_GUILESS_MAIN(TestVoice)
#include "tst_voice.moc"
