#include "media/playvoice.h"

#include "media/filesection.h"
#include "media/wavreader.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QDebug>
#include <QFile>

#include <memory>

PlayVoice *PlayVoice::instance()
{
    static PlayVoice *const player = new PlayVoice;
    return player;
}

PlayVoice::PlayVoice(QObject *parent) : QThread(parent)
{
    // Queued to this object's thread: by then the playing thread has ended (or is ending,
    // which QThread::start() waits for), so the scene can start the next file at once.
    connect(this, &QThread::finished, this, &PlayVoice::onThreadFinished, Qt::QueuedConnection);
}

void PlayVoice::onThreadFinished()
{
    bool played = false;
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        played = m_bPlayedToEnd;
        m_bPlayedToEnd = false;
    }
    if (played)
        emit playFinished();
}

void PlayVoice::setFileName(const QString &strFileName)
{
    std::lock_guard<std::mutex> locker(m_mutex);
    m_strFileName = strFileName;
}

QString PlayVoice::fileName() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_strFileName;
}

void PlayVoice::run()
{
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_bPlayedToEnd = false;
    }
    QFile file(fileName());
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "playvoice: cannot open" << file.fileName();
        return;
    }
    const WavInfo info = WavReader::read(&file);
    file.close();
    // The samples are read from the disk while they play.
    FileSection samples(fileName(), info.dataOffset, info.dataBytes);
    if (!info.valid || !samples.open(QIODevice::ReadOnly)) {
        qDebug() << "playvoice: not a PCM WAV file:" << file.fileName();
        return;
    }

    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    if (device.isNull() || !device.isFormatSupported(info.format())) {
        qDebug() << "playvoice: no audio output for" << info.format();
        return;
    }
    auto output = std::make_unique<QAudioOutput>(device, info.format());
    connect(output.get(), &QAudioOutput::stateChanged, this, &PlayVoice::finishedPlaying,
            Qt::DirectConnection);
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_pAudioOutput = output.get();
    }
    output->start(&samples);
    if (output->error() == QAudio::NoError)
        exec();
    else
        qDebug() << "playvoice: audio output failed:" << output->error();
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_pAudioOutput = nullptr;
    }
    // A playback ended from outside is stopped here, on its own thread and before the samples
    // it reads go away, instead of being torn down while it still feeds the sound server.
    disconnect(output.get(), nullptr, this, nullptr);
    output->stop();
}

void PlayVoice::finishedPlaying(QAudio::State state)
{
    QAudioOutput *output = nullptr;
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        output = m_pAudioOutput;
        if (!output)
            return;
        if (state == QAudio::IdleState ||
            (state == QAudio::StoppedState && output->error() != QAudio::NoError))
            m_pAudioOutput = nullptr;
        else
            return;
    }
    if (state == QAudio::IdleState) {
        {
            std::lock_guard<std::mutex> locker(m_mutex);
            m_bPlayedToEnd = true;
        }
        output->stop();
        exit(0);
        return;
    }
    // An output that failed ends the thread too, so the next file can be played.
    qDebug() << "playvoice: playback stopped with error" << output->error();
    exit(1);
}
