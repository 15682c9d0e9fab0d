#pragma once

#include <QAudio>
#include <QAudioFormat>
#include <QObject>
#include <QString>

class QAudioInput;
class QFile;
class QIODevice;
class WavWriter;

// Voice messages: records the default microphone as a 44.1 kHz mono 16-bit PCM WAV file in
// the voice cache of the current month, and hands received voice files to PlayVoice.
// Recording reads the samples from QAudioInput and writes the WAV container itself.
class ChatVoiceMessage : public QObject
{
    Q_OBJECT
public:
    explicit ChatVoiceMessage(QObject *parent = nullptr);
    ~ChatVoiceMessage() override;

    static ChatVoiceMessage *instance();
    static QAudioFormat recordingFormat();

    // Records into the voice folder as strTime + ".wav"; a recording still running is
    // finished first. Nothing is recorded when the folder cannot be made or no
    // microphone takes the format.
    Q_INVOKABLE void startRecorder(QString strTime);
    // Ends the recording. With isSender the file's path is returned; otherwise the file is
    // deleted. Empty when there is no file.
    Q_INVOKABLE QString stopRecorder(bool isSender);
    Q_INVOKABLE void playVoice(QString strVoiceName);

    QString recordingPath() const { return m_strRecordingPath; }

signals:
    void playVoiceFinished();

private slots:
    void readSamples();
    void inputStateChanged(QAudio::State state);

private:
    void endRecording();

    QAudioInput *m_pAudioInput = nullptr;
    QIODevice *m_pSource = nullptr;
    QFile *m_pFile = nullptr;
    WavWriter *m_pWriter = nullptr;
    bool m_bFailed = false;
    QString m_strRecordingPath;
};
