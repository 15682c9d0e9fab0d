#include "media/playvoice.h"

#include "media/wavreader.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QBuffer>
#include <QDebug>
#include <QFile>

#include <memory>

PlayVoice *PlayVoice::instance()
{
    static PlayVoice *const player = new PlayVoice;
    return player;
}

PlayVoice::PlayVoice(QObject *parent) : QThread(parent) {}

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
    QFile file(fileName());
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "playvoice: cannot open" << file.fileName();
        return;
    }
    const WavInfo info = WavReader::read(&file);
    if (!info.valid || !file.seek(info.dataOffset)) {
        qDebug() << "playvoice: not a PCM WAV file:" << file.fileName();
        return;
    }
    QByteArray samples = file.read(info.dataBytes);
    file.close();
    QBuffer buffer(&samples);
    buffer.open(QIODevice::ReadOnly);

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
    output->start(&buffer);
    if (output->error() == QAudio::NoError)
        exec();
    else
        qDebug() << "playvoice: audio output failed:" << output->error();
    std::lock_guard<std::mutex> locker(m_mutex);
    m_pAudioOutput = nullptr;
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
        emit playFinished();
        output->stop();
        exit(0);
        return;
    }
    // An output that failed ends the thread too, so the next file can be played.
    qDebug() << "playvoice: playback stopped with error" << output->error();
    exit(1);
}
