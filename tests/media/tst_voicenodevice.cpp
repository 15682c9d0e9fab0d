/*
 * Runs the voice recorder and the voice player with the PulseAudio client pointed at a server
 * socket that is not there. main() sets this up through the environment, which has to happen
 * before a test creates its first voice object. The tests then check that the missing device
 * leaves neither a file nor a finished signal behind.
 */
#include "media/chatvoicemessage.h"
#include "media/playvoice.h"
#include "shell/cachelayout.h"
#include "shell/fileio.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

// No sound server at all: nothing is recorded and nothing is reported as played.
class TestVoiceNoDevice : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(QDir().mkpath(FileIo::dataFolder())); }

    void noMicrophoneNoFile()
    {
        ChatVoiceMessage voice;
        voice.startRecorder("memo");
        QTest::qWait(200);
        QCOMPARE(voice.stopRecorder(true), QString());
        QVERIFY(!QFile::exists(CacheLayout::monthFolder(CacheLayout::Voice) + "memo.wav"));
    }

    void noOutputEndsThePlayer()
    {
        ChatVoiceMessage voice;
        QSignalSpy finished(&voice, &ChatVoiceMessage::playVoiceFinished);
        voice.playVoice(QString(LUMORA_SOURCE_DIR "/CMakeLists.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(PlayVoice::instance()->isFinished(), 5000);
        // The player object comes to its end, but the signal for a finished voice stays silent,
        // since nothing was heard.
        QCOMPARE(finished.count(), 0);
    }
};

int main(int argc, char *argv[])
{
    // Point the sound library at a server that does not exist, and never start one.
    const QByteArray folder = qgetenv("TMPDIR").isEmpty() ? QByteArray("/tmp") : qgetenv("TMPDIR");
    QFile config(QString::fromLocal8Bit(folder) + "/no-pulse-client.conf");
    if (config.open(QIODevice::WriteOnly)) {
        config.write("autospawn = no\n");
        config.close();
    }
    qputenv("PULSE_CLIENTCONFIG", config.fileName().toLocal8Bit());
    qputenv("PULSE_SERVER", "unix:" + folder + "/no-pulse-server");
    QCoreApplication app(argc, argv);
    TestVoiceNoDevice test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_voicenodevice.moc"
