#pragma once

#include <QAudio>
#include <QString>
#include <QThread>

#include <mutex>

class QAudioOutput;

// Plays one voice file at a time on a thread of its own through a QAudioOutput, and emits
// playFinished when the output has run out of data. The single instance lives on the main
// thread; the output lives on the playing thread and is gone when the thread ends.
class PlayVoice : public QThread
{
    Q_OBJECT
public:
    static PlayVoice *instance();

    // The file to play, kept in native form.
    void setFileName(const QString &strFileName);
    QString fileName() const;

signals:
    void playFinished();

public slots:
    // Connected directly to the output's state changes, so it runs on the playing thread.
    void finishedPlaying(QAudio::State state);

protected:
    void run() override;

private:
    explicit PlayVoice(QObject *parent = nullptr);

    mutable std::mutex m_mutex;
    QString m_strFileName;
    QAudioOutput *m_pAudioOutput = nullptr;
};
