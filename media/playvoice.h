#pragma once

#include <QAudio>
#include <QString>
#include <QThread>

#include <mutex>

class QAudioOutput;

// Plays one voice file at a time on a thread of its own through a QAudioOutput, reading the
// samples from the disk as they play. When the output has run out of data the thread ends,
// and then playFinished is emitted on the main thread, once the player can take the next
// file. The single instance lives on the main thread; the output lives on the playing
// thread and is gone when the thread ends.
class PlayVoice : public QThread
{
    Q_OBJECT
public:
    static PlayVoice *instance();

    // The file to play, kept in native form.
    void setFileName(const QString &strFileName);
    QString fileName() const;

signals:
    // Playback of the current file reached its end and the player is ready for the next.
    void playFinished();

public slots:
    // Connected directly to the output's state changes, so it runs on the playing thread;
    // the end of the data ends the thread.
    void finishedPlaying(QAudio::State state);

protected:
    void run() override;

private:
    explicit PlayVoice(QObject *parent = nullptr);
    void onThreadFinished();

    mutable std::mutex m_mutex;
    QString m_strFileName;
    QAudioOutput *m_pAudioOutput = nullptr;
    bool m_bPlayedToEnd = false;
};
