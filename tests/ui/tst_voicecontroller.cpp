/*
 * Records, uploads and plays voice messages through a VoiceController that hands its recordings to
 * a TransferController. The sound helper, the OA test server and the signed-in session are started
 * once and shared, while both controllers are made anew for each test, so the row counts in the
 * transfer model speak of one test alone. The tests let the event loop run until the elapsed time,
 * the recording state or the playing uuid reaches the wanted value, then compare signals, model
 * rows and error texts.
 */
#include "media/chatvoicemessage.h"
#include "shell/fileio.h"
#include "tests/support/oaserver.h"
#include "tests/support/pulseaudio.h"
#include "ui/session.h"
#include "ui/transfercontroller.h"
#include "ui/transferitem.h"
#include "ui/transfermodel.h"
#include "ui/voicecontroller.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

class TestVoiceController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void recordedVoiceIsSent();
    void tooShortIsNotSent();
    void longestRecordingEndsByItself();
    void cancelledRecordingLeavesNothing();
    void playbackOneAtATime();

private:
    TestSupport::PulseAudio m_pulse;
    TestSupport::OaServer m_oa;
    Session m_session;
    // Owned by hand: init() makes both controllers and cleanup() deletes them, also after a failed
    // test.
    TransferController *m_transfers = nullptr;
    VoiceController *m_voice = nullptr;
};

void TestVoiceController::initTestCase()
{
    QString error;
    QVERIFY2(m_pulse.start(&error), qPrintable(error));
    QVERIFY(QDir().mkpath(FileIo::dataFolder()));
    QVERIFY2(m_oa.start(), qPrintable(m_oa.errorText()));
    // The session takes the server's address and a sign-in from it, so the server has to be
    // running by now.
    m_session.begin(QStringLiteral("zhangsan"), m_oa.baseUrl(), m_oa.signIn(),
                    QJsonObject{{"userId", "1"}, {"orgId", "1001"}});
}

void TestVoiceController::init()
{
    m_transfers = new TransferController;
    m_transfers->setSession(&m_session);
    m_voice = new VoiceController(m_transfers);
}

void TestVoiceController::cleanup()
{
    // The voice controller was built on the transfer controller's pointer, so it goes first.
    delete m_voice;
    delete m_transfers;
}

void TestVoiceController::recordedVoiceIsSent()
{
    QSignalSpy sent(m_transfers, &TransferController::uploadFinished);
    QVERIFY(VoiceController::hasInput());
    QVERIFY(m_voice->startRecording(QStringLiteral("1001pq2")));
    QVERIFY(m_voice->recording());
    // The text counts full seconds: 1500 ms must read 0:01, where rounding would give 0:02. The
    // next check has to come before 2000 ms.
    QVERIFY(QTest::qWaitFor([this]() { return m_voice->elapsedMs() >= 1500; }, 10000));
    QCOMPARE(m_voice->elapsedText(), QStringLiteral("0:01"));
    QVERIFY(m_voice->stopRecording());
    QVERIFY(!m_voice->recording());
    // The transfer row is there as soon as stopRecording() returns, before the upload has
    // finished.
    QCOMPARE(m_transfers->model()->rowCount(), 1);
    QVERIFY(sent.wait(20000));
    // The OA server took it as a voice recording.
    QCOMPARE(sent.first().at(2).toInt(), 3);
    QVERIFY(sent.first().at(4).toString().endsWith(".wav"));
}

void TestVoiceController::tooShortIsNotSent()
{
    QVERIFY(m_voice->startRecording(QStringLiteral("1001pq2")));
    // No event loop runs between start and stop, so hardly any time is recorded and the stop is
    // refused.
    QVERIFY(!m_voice->stopRecording());
    QCOMPARE(m_voice->errorText(), QStringLiteral("录音时间太短"));
    QCOMPARE(m_transfers->model()->rowCount(), 0);
}

void TestVoiceController::longestRecordingEndsByItself()
{
    // The limit is set before recording starts. Nobody calls stopRecording() here, yet the ended
    // recording must be queued like a stopped one.
    m_voice->setMaximumMs(1200);
    QVERIFY(m_voice->startRecording(QStringLiteral("1001pq2")));
    QVERIFY(QTest::qWaitFor([this]() { return !m_voice->recording(); }, 10000));
    QCOMPARE(m_transfers->model()->rowCount(), 1);
}

void TestVoiceController::cancelledRecordingLeavesNothing()
{
    QSignalSpy recorded(m_voice, &VoiceController::recorded);
    QVERIFY(m_voice->startRecording(QStringLiteral("1001pq2")));
    QVERIFY(QTest::qWaitFor([this]() { return m_voice->elapsedMs() >= 1200; }, 10000));
    m_voice->cancelRecording();
    QVERIFY(!m_voice->recording());
    QCOMPARE(recorded.count(), 0);
    QCOMPARE(m_transfers->model()->rowCount(), 0);
    QVERIFY(!QFileInfo::exists(ChatVoiceMessage::instance()->recordingPath()));
}

void TestVoiceController::playbackOneAtATime()
{
    // A short recording to play.
    QSignalSpy recorded(m_voice, &VoiceController::recorded);
    QVERIFY(m_voice->startRecording(QStringLiteral("1001pq2")));
    QVERIFY(QTest::qWaitFor([this]() { return m_voice->elapsedMs() >= 1200; }, 10000));
    QVERIFY(m_voice->stopRecording());
    // The recorded signal must have come before stopRecording() returned, as nothing waits for it
    // here.
    const QString path = recorded.first().at(1).toString();

    QSignalSpy finished(m_voice, &VoiceController::playbackFinished);
    QVERIFY(m_voice->play(QStringLiteral("first"), path));
    QCOMPARE(m_voice->playingUuid(), QStringLiteral("first"));
    QVERIFY(m_voice->playDurationMs() >= 1000);
    // Another voice stops the first and plays at once.
    QVERIFY(m_voice->play(QStringLiteral("second"), path));
    QVERIFY(QTest::qWaitFor([this]() { return m_voice->playingUuid() == "second"; }, 5000));
    // value() yields an invalid variant when no signal came, so the comparison fails instead of
    // reading past the list.
    QCOMPARE(finished.value(0).value(0).toString(), QStringLiteral("first"));
    // It plays to its end, and the next one is playable right after.
    QVERIFY(QTest::qWaitFor([this]() { return m_voice->playingUuid().isEmpty(); }, 10000));
    QCOMPARE(finished.last().at(0).toString(), QStringLiteral("second"));
    QVERIFY(m_voice->play(QStringLiteral("third"), path));
    QCOMPARE(m_voice->playingUuid(), QStringLiteral("third"));
    m_voice->stop();
    QVERIFY(QTest::qWaitFor([this]() { return m_voice->playingUuid().isEmpty(); }, 5000));
    QVERIFY(!m_voice->play(QStringLiteral("gone"), QDir::temp().filePath("none.wav")));
    QCOMPARE(m_voice->errorText(), QStringLiteral("语音文件不存在"));
}

// The class with Q_OBJECT lives in this source file, so its moc output is included below.
QTEST_MAIN(TestVoiceController)
#include "tst_voicecontroller.moc"
