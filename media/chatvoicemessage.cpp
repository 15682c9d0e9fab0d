/*
 * Records the microphone into a WAV file and passes playback requests to PlayVoice.
 * startRecorder() opens the file, writes a header and starts the input; readSamples() then moves
 * the sound to the file whenever some is ready. Every way of ending goes through endRecording(),
 * which completes the file or, if m_bFailed was set on the way, removes it. stopRecorder() then
 * returns the path or an empty string.
 */
#include "media/chatvoicemessage.h"

#include "media/playvoice.h"
#include "media/wavwriter.h"
#include "shell/cachelayout.h"
#include "shell/datawrite.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QDebug>
#include <QDir>
#include <QFile>

ChatVoiceMessage::ChatVoiceMessage(QObject *parent) : QObject(parent)
{
    connect(PlayVoice::instance(), &PlayVoice::playFinished, this,
            &ChatVoiceMessage::playVoiceFinished);
}

ChatVoiceMessage::~ChatVoiceMessage()
{
    endRecording();
}

ChatVoiceMessage *ChatVoiceMessage::instance()
{
    static ChatVoiceMessage *const voice = new ChatVoiceMessage;
    return voice;
}

QAudioFormat ChatVoiceMessage::recordingFormat()
{
    QAudioFormat format;
    // One channel of 16-bit samples at 44100 Hz makes 88200 bytes for each second recorded.
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    return format;
}

void ChatVoiceMessage::startRecorder(QString strTime)
{
    // A recording still running is finished first. The path and the failure flag may be reset only
    // afterwards, because endRecording() uses both to decide whether to remove the old file.
    endRecording();
    m_strRecordingPath.clear();
    m_bFailed = false;

    const QString folder = CacheLayout::monthFolder(CacheLayout::Voice);
    if (!CacheLayout::ensureFolder(folder)) {
        qDebug() << "chatvoicemessage: voice folder cannot be made:" << folder;
        return;
    }
    const QAudioFormat format = recordingFormat();
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultInputDevice();
    if (device.isNull() || !device.isFormatSupported(format)) {
        qDebug() << "chatvoicemessage: no microphone for" << format;
        return;
    }
    const QString path = folder + strTime + QStringLiteral(".wav");
    m_pFile = new QFile(this);
    m_pWriter = new WavWriter(m_pFile);
    // Never through a link at the recording's name or on the way to it.
    QString error;
    if (!DataWrite::openForWriting(*m_pFile, path, &error) ||
        !m_pWriter->begin(format.sampleRate(), format.channelCount(), format.sampleSize())) {
        qDebug() << "chatvoicemessage: cannot write" << path << error;
        m_bFailed = true;
        // The path is set before the call so that endRecording() can remove a file that was only
        // partly written.
        m_strRecordingPath = path;
        endRecording();
        return;
    }
    m_strRecordingPath = path;
    m_pAudioInput = new QAudioInput(device, format, this);
    connect(m_pAudioInput, &QAudioInput::stateChanged, this, &ChatVoiceMessage::inputStateChanged);
    // Started without a target, the input returns a device to read from. That device belongs to
    // the input and goes away with it, so m_pSource must never be deleted separately.
    m_pSource = m_pAudioInput->start();
    if (!m_pSource || m_pAudioInput->error() != QAudio::NoError) {
        qDebug() << "chatvoicemessage: microphone did not start:" << m_pAudioInput->error();
        m_bFailed = true;
        endRecording();
        return;
    }
    connect(m_pSource, &QIODevice::readyRead, this, &ChatVoiceMessage::readSamples);
}

QString ChatVoiceMessage::stopRecorder(bool isSender)
{
    // The file has to be complete before its path is given out. A failed recording has been
    // removed by now, so the check below turns it into an empty string; with isSender false a good
    // one is discarded too.
    endRecording();
    if (m_strRecordingPath.isEmpty() || !QFile::exists(m_strRecordingPath))
        return QString();
    if (isSender)
        return QDir::toNativeSeparators(m_strRecordingPath);
    if (QFile::remove(m_strRecordingPath))
        qDebug() << "remove tmp voice file";
    return QString();
}

void ChatVoiceMessage::playVoice(QString strVoiceName)
{
    if (strVoiceName.isEmpty())
        return;
    PlayVoice *player = PlayVoice::instance();
    // One voice plays at a time; a request made during playback is dropped, not queued.
    if (player->isRunning())
        return;
    player->setFileName(QDir::toNativeSeparators(strVoiceName));
    player->start(QThread::InheritPriority);
}

void ChatVoiceMessage::readSamples()
{
    if (!m_pSource || !m_pWriter)
        return;
    const QByteArray samples = m_pSource->readAll();
    // A failed write does not stop the input. It marks the recording, and endRecording() later
    // removes the file.
    if (!samples.isEmpty() && !m_pWriter->write(samples.constData(), samples.size())) {
        qDebug() << "chatvoicemessage: writing the recording failed:" << m_strRecordingPath;
        m_bFailed = true;
    }
}

void ChatVoiceMessage::inputStateChanged(QAudio::State state)
{
    // A normal stop reaches the same state without an error, so only a stop with an error spoils
    // the recording.
    if (state == QAudio::StoppedState && m_pAudioInput &&
        m_pAudioInput->error() != QAudio::NoError) {
        qDebug() << "chatvoicemessage: recording error:" << m_pAudioInput->error();
        m_bFailed = true;
    }
}

// Finishes the file being written: the last samples, the header's sizes. A recording that
// failed leaves no file behind.
void ChatVoiceMessage::endRecording()
{
    // The remaining samples are read before the input is stopped and deleted, as they would be
    // lost with it. Disconnecting first keeps stop() from calling inputStateChanged(). With
    // nothing running all three pointers are null, so a repeated call does nothing.
    if (m_pAudioInput) {
        readSamples();
        m_pAudioInput->disconnect(this);
        m_pAudioInput->stop();
        delete m_pAudioInput;
        m_pAudioInput = nullptr;
        m_pSource = nullptr;
    }
    if (m_pWriter) {
        // finish() needs the file still open, so the writer is completed and deleted before the
        // file is closed. If it fails, the recording counts as failed and is removed below.
        if (!m_bFailed && !m_pWriter->finish())
            m_bFailed = true;
        delete m_pWriter;
        m_pWriter = nullptr;
    }
    if (m_pFile) {
        m_pFile->close();
        delete m_pFile;
        m_pFile = nullptr;
        if (m_bFailed && !m_strRecordingPath.isEmpty())
            QFile::remove(m_strRecordingPath);
    }
}
