/*
 * Records a voice message and plays voice files, with a shared 200 ms timer that reports the
 * progress of both. A recording ends in stopRecording, which hands the file to the transfer
 * controller, or in cancelRecording, which drops it. Playback passes through a pending slot: play
 * fills it, startPending moves it to the playing state, and playerEnded clears that state and
 * starts whatever is pending by then.
 */
#include "ui/voicecontroller.h"

#include "media/chatvoicemessage.h"
#include "media/playvoice.h"
#include "media/wavreader.h"
#include "ui/transfercontroller.h"

#include <QAudioDeviceInfo>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {
VoiceController *g_pVoiceController = nullptr;
// Serves twice: a shorter recording is discarded, and setMaximumMs raises a lower limit to this
// value. So a recording that runs to its maximum is always long enough to be sent.
const int kShortestMs = 1000;
} // namespace

VoiceController *VoiceController::instance()
{
    if (!g_pVoiceController)
        g_pVoiceController = new VoiceController;
    return g_pVoiceController;
}

VoiceController::VoiceController(TransferController *transfers, QObject *parent)
    : QObject(parent), m_transfers(transfers)
{
    m_tick.setInterval(200);
    connect(&m_tick, &QTimer::timeout, this, &VoiceController::tick);
    connect(ChatVoiceMessage::instance(), &ChatVoiceMessage::playVoiceFinished, this,
            &VoiceController::playerEnded);
    // The player's thread also ends without playFinished: a file it cannot play, or stop().
    connect(PlayVoice::instance(), &QThread::finished, this, &VoiceController::playerEnded);
}

TransferController *VoiceController::transfers() const
{
    // Looked up at the time of use, so that constructing this object without a transfer controller
    // does not yet need the shared one.
    return m_transfers ? m_transfers : TransferController::instance();
}

int VoiceController::elapsedMs() const
{
    // Capped because the timer notices the end a little late: 60100 ms with a maximum of 60000
    // still reads 60000, shown as "1:00".
    return m_recording ? int(qMin<qint64>(m_recordClock.elapsed(), m_maximumMs)) : 0;
}

QString VoiceController::elapsedText() const
{
    return clockText(elapsedMs());
}

void VoiceController::setMaximumMs(int ms)
{
    ms = qMax(kShortestMs, ms);
    if (ms == m_maximumMs)
        return;
    m_maximumMs = ms;
    emit maximumMsChanged();
}

int VoiceController::playedMs() const
{
    if (m_playingUuid.isEmpty())
        return 0;
    // The position is the time since startPending, not a value asked from the player, hence the
    // cap. A file that could not be opened has duration 0 and stays at 0.
    return int(qMin<qint64>(m_playClock.elapsed(), m_playDurationMs));
}

QString VoiceController::clockText(int ms)
{
    // Part seconds are cut off and negative times count as 0: 61999 ms gives 61 seconds, so
    // "1:01". Minutes are not carried into hours.
    const int seconds = qMax(0, ms) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool VoiceController::hasInput()
{
    return !QAudioDeviceInfo::defaultInputDevice().isNull() &&
           !QAudioDeviceInfo::availableDevices(QAudio::AudioInput).isEmpty();
}

bool VoiceController::hasOutput()
{
    return !QAudioDeviceInfo::defaultOutputDevice().isNull() &&
           !QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty();
}

void VoiceController::setError(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

bool VoiceController::startRecording(const QString &peer)
{
    if (m_recording)
        return true;
    if (!hasInput()) {
        setError(QStringLiteral("没有找到麦克风，无法录音"));
        return false;
    }
    setError(QString());
    const QString name =
        QStringLiteral("voice_%1")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")));
    ChatVoiceMessage::instance()->startRecorder(name);
    // An empty recording path is the sign that the recorder did not start. This is checked before
    // any state changes, so a failed start leaves the controller idle.
    if (ChatVoiceMessage::instance()->recordingPath().isEmpty()) {
        setError(QStringLiteral("无法录音：麦克风不可用"));
        return false;
    }
    // Kept from the start, so the message goes to this peer whatever conversation is shown when
    // the recording ends.
    m_peer = peer;
    m_recording = true;
    m_recordClock.start();
    m_tick.start();
    emit recordingChanged();
    emit elapsedChanged();
    return true;
}

bool VoiceController::stopRecording()
{
    if (!m_recording)
        return false;
    // Taken first, so that the work of the listeners and of stopping the recorder does not count
    // towards the length.
    const qint64 length = m_recordClock.elapsed();
    m_recording = false;
    m_tick.stop();
    emit recordingChanged();
    emit elapsedChanged();
    if (length < kShortestMs) {
        ChatVoiceMessage::instance()->stopRecorder(false);
        setError(QStringLiteral("录音时间太短"));
        return false;
    }
    const QString path = ChatVoiceMessage::instance()->stopRecorder(true);
    // A plain WAV header takes 44 bytes, so a file of that size or less holds no sound. It is
    // removed because nothing will send it.
    if (path.isEmpty() || QFileInfo(path).size() <= 44) {
        if (!path.isEmpty())
            QFile::remove(path);
        setError(QStringLiteral("没有录到声音，请检查麦克风"));
        return false;
    }
    transfers()->sendFile(path, m_peer);
    emit recorded(m_peer, path);
    return true;
}

void VoiceController::cancelRecording()
{
    if (!m_recording)
        return;
    m_recording = false;
    m_tick.stop();
    ChatVoiceMessage::instance()->stopRecorder(false);
    emit recordingChanged();
    emit elapsedChanged();
}

void VoiceController::tick()
{
    if (m_recording) {
        emit elapsedChanged();
        // The maximum is enforced here, so a recording can run past it until the next tick. It is
        // then sent just as if the user had stopped it.
        if (m_recordClock.elapsed() >= m_maximumMs)
            stopRecording();
    }
    if (!m_playingUuid.isEmpty())
        emit playedChanged();
    if (!m_recording && m_playingUuid.isEmpty())
        m_tick.stop();
}

bool VoiceController::play(const QString &uuid, const QString &path)
{
    // The empty check keeps an empty uuid from matching the idle state, in which m_playingUuid is
    // empty too.
    if (!m_playingUuid.isEmpty() && m_playingUuid == uuid) {
        stop();
        return true;
    }
    if (!QFileInfo(path).isFile()) {
        setError(QStringLiteral("语音文件不存在"));
        return false;
    }
    if (!hasOutput()) {
        setError(QStringLiteral("没有找到扬声器或耳机，无法播放"));
        return false;
    }
    setError(QString());
    // There is a single slot, so a further call before the player has ended replaces the file that
    // was waiting.
    m_pendingUuid = uuid;
    m_pendingPath = path;
    if (PlayVoice::instance()->isRunning()) {
        // The next one starts when the player's thread has ended.
        PlayVoice::instance()->exit(0);
        return true;
    }
    startPending();
    return true;
}

void VoiceController::startPending()
{
    if (m_pendingPath.isEmpty())
        return;
    QFile file(m_pendingPath);
    m_playDurationMs = 0;
    if (file.open(QIODevice::ReadOnly))
        m_playDurationMs = int(WavReader::read(&file).durationMs());
    m_playingUuid = m_pendingUuid;
    // Copied so that the slot is already empty when the player starts and the signals go out; a
    // listener that calls play again can then fill it anew.
    const QString path = m_pendingPath;
    m_pendingUuid.clear();
    m_pendingPath.clear();
    m_playClock.start();
    m_tick.start();
    ChatVoiceMessage::instance()->playVoice(path);
    emit playingChanged();
    emit playedChanged();
}

void VoiceController::stop()
{
    // Cleared before the player is told to end, since playerEnded would otherwise start the
    // waiting file.
    m_pendingUuid.clear();
    m_pendingPath.clear();
    // With no thread running, no signal will come to reset the playing state, so playerEnded is
    // called directly.
    if (PlayVoice::instance()->isRunning())
        PlayVoice::instance()->exit(0);
    else
        playerEnded();
}

void VoiceController::playerEnded()
{
    if (!m_playingUuid.isEmpty()) {
        // Copied and cleared before the signals, so listeners find nothing playing. Two signals
        // lead here, and a second call for the same end stays silent unless another playback has
        // started.
        const QString uuid = m_playingUuid;
        m_playingUuid.clear();
        emit playingChanged();
        emit playbackFinished(uuid);
    }
    if (m_pendingPath.isEmpty())
        return;
    // The player was told to end (or has just played to the end): let its thread finish so
    // that the next file really starts.
    if (PlayVoice::instance()->isRunning())
        PlayVoice::instance()->wait(2000);
    startPending();
}
