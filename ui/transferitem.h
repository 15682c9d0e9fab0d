#pragma once

#include <QObject>
#include <QString>

// One upload or download as the scene sees it: the transfer centre's row and the chat's file
// bubble bind to the same object. Its state only moves along the allowed steps (see
// canMove), so a late progress report never revives a cancelled or finished transfer.
class TransferItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int transferId READ transferId CONSTANT)
    Q_PROPERTY(QString uuid READ uuid CONSTANT)
    Q_PROPERTY(int direction READ direction CONSTANT)
    Q_PROPERTY(int kind READ kind CONSTANT)
    Q_PROPERTY(QString fileName READ fileName CONSTANT)
    Q_PROPERTY(QString filePath READ filePath NOTIFY changed)
    Q_PROPERTY(int state READ state NOTIFY changed)
    Q_PROPERTY(QString stateText READ stateText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(qint64 bytesDone READ bytesDone NOTIFY changed)
    Q_PROPERTY(qint64 bytesTotal READ bytesTotal NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
    Q_PROPERTY(QString speedText READ speedText NOTIFY changed)
    Q_PROPERTY(bool canCancel READ canCancel NOTIFY changed)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
    Q_PROPERTY(bool canOpen READ canOpen NOTIFY changed)
    // Why the last "open file" or "open folder" did nothing, in plain words; empty otherwise.
    Q_PROPERTY(QString openError READ openError NOTIFY changed)

public:
    enum State { Running, Done, Cancelled, Failed };
    Q_ENUM(State)
    enum Direction { Upload, Download, BrowserDownload };
    Q_ENUM(Direction)

    struct Origin
    {
        Direction direction = Upload;
        int kind = 1; // 1 file, 2 picture, 3 voice
        QString uuid; // the chat message the transfer belongs to
        QString fileName;
        QString filePath;
        QString peer; // the conversation (upload) or the sender's jid (download)
        QString url;
        QString sendTime;
    };

    // A new transfer is running from startMs on the caller's clock.
    TransferItem(int id, const Origin &origin, qint64 startMs, QObject *parent = nullptr);

    // Whether a transfer may go from one state to another: a running one ends once; a
    // cancelled or failed one may run again; a finished one stays finished.
    static bool canMove(State from, State to);
    // "进行中", "已完成", "已取消", "失败".
    static QString textOf(State state);

    int transferId() const { return m_id; }
    QString uuid() const { return m_origin.uuid; }
    int direction() const { return m_origin.direction; }
    int kind() const { return m_origin.kind; }
    QString fileName() const { return m_origin.fileName; }
    QString filePath() const { return m_origin.filePath; }
    QString peer() const { return m_origin.peer; }
    QString url() const { return m_origin.url; }
    QString sendTime() const { return m_origin.sendTime; }
    const Origin &origin() const { return m_origin; }
    int state() const { return m_state; }
    QString stateText() const { return textOf(m_state); }
    QString errorText() const { return m_errorText; }
    qint64 bytesDone() const { return m_done; }
    qint64 bytesTotal() const { return m_total; }
    double fraction() const;
    QString sizeText() const;
    QString speedText() const;
    double bytesPerSecond() const { return m_speed; }
    bool canCancel() const { return m_state == Running; }
    bool canRetry() const;
    bool canOpen() const;
    QString openError() const { return m_openError; }
    void setOpenError(const QString &text);

    // Progress at a time in milliseconds on the caller's clock; ignored unless running.
    bool setProgress(qint64 done, qint64 total, qint64 nowMs);
    // Moves to a state (see canMove); returns false when the step is not allowed.
    // Running again starts the progress and the speed afresh at nowMs.
    bool setState(State state, const QString &errorText = QString(), qint64 nowMs = 0);
    void setFilePath(const QString &path);
    // Whether a failed or cancelled browser download can be started again from here (its
    // download object is there and can retry).
    void setRetryable(bool retryable);

signals:
    void changed();

private:
    int m_id;
    Origin m_origin;
    State m_state = Running;
    QString m_errorText;
    qint64 m_done = 0;
    qint64 m_total = 0;
    qint64 m_startMs = 0;
    double m_speed = 0.0;
    bool m_retryable = false;
    QString m_openError;
};
