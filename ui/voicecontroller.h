#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class TransferController;

// Voice messages for the chat: records through ChatVoiceMessage with the elapsed time and a
// maximum length, sends the recording as an upload of the chat, and plays received voice
// one at a time with its progress. A missing microphone or output is said in plain words.
class VoiceController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(int elapsedMs READ elapsedMs NOTIFY elapsedChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedChanged)
    Q_PROPERTY(int maximumMs READ maximumMs WRITE setMaximumMs NOTIFY maximumMsChanged)
    Q_PROPERTY(QString playingUuid READ playingUuid NOTIFY playingChanged)
    Q_PROPERTY(int playedMs READ playedMs NOTIFY playedChanged)
    Q_PROPERTY(int playDurationMs READ playDurationMs NOTIFY playingChanged)
    // The last failure in plain words; empty after a good start.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    static VoiceController *instance();
    explicit VoiceController(TransferController *transfers = nullptr, QObject *parent = nullptr);

    bool recording() const { return m_recording; }
    int elapsedMs() const;
    QString elapsedText() const;
    int maximumMs() const { return m_maximumMs; }
    void setMaximumMs(int ms);
    QString playingUuid() const { return m_playingUuid; }
    int playedMs() const;
    int playDurationMs() const { return m_playDurationMs; }
    QString errorText() const { return m_errorText; }

    // "0:07" for 7 seconds, "1:00" for a minute.
    static QString clockText(int ms);

    // Starts recording a voice message for the conversation peer; false when no microphone
    // can record (errorText says so).
    Q_INVOKABLE bool startRecording(const QString &peer);
    // Ends the recording and sends it; false when nothing was recorded.
    Q_INVOKABLE bool stopRecording();
    // Ends the recording and throws it away.
    Q_INVOKABLE void cancelRecording();

    // Plays a received (or sent) voice file of a message; a voice already playing is
    // stopped first. Playing the message that plays stops it.
    Q_INVOKABLE bool play(const QString &uuid, const QString &path);
    Q_INVOKABLE void stop();

    // The microphone and the output as the audio system lists them.
    static bool hasInput();
    static bool hasOutput();

signals:
    void recordingChanged();
    void elapsedChanged();
    void maximumMsChanged();
    void playingChanged();
    void playedChanged();
    void errorTextChanged();
    // A recording went out as an upload for the peer.
    void recorded(const QString &peer, const QString &path);
    void playbackFinished(const QString &uuid);

private:
    void setError(const QString &text);
    void tick();
    void playerEnded();
    void startPending();
    TransferController *transfers() const;

    TransferController *m_transfers = nullptr;
    bool m_recording = false;
    QString m_peer;
    QElapsedTimer m_recordClock;
    QTimer m_tick;
    int m_maximumMs = 60000;
    QString m_errorText;
    QString m_playingUuid;
    QString m_pendingUuid;
    QString m_pendingPath;
    QElapsedTimer m_playClock;
    int m_playDurationMs = 0;
};
