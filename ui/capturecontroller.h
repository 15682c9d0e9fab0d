#pragma once

#include "platform/screenshotportal.h"

#include <QObject>
#include <QPointer>
#include <QString>

class ScreenShot;
class TransferController;

// Pictures offered to the chat input before they are sent: a screen capture (through the
// one ScreenShot window) or a picture pasted from the clipboard. The scene shows the offer
// and sends it or throws it away.
class CaptureController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool offered READ offered NOTIFY offerChanged)
    Q_PROPERTY(QString offeredPath READ offeredPath NOTIFY offerChanged)
    Q_PROPERTY(QString offeredUrl READ offeredUrl NOTIFY offerChanged)
    Q_PROPERTY(QString offeredPeer READ offeredPeer NOTIFY offerChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    // The conversation whose capture the error is about.
    Q_PROPERTY(QString errorPeer READ errorPeer NOTIFY errorTextChanged)
    // A capture waits for the desktop's answer (it may be asking the user).
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)

public:
    static CaptureController *instance();
    explicit CaptureController(TransferController *transfers = nullptr, QObject *parent = nullptr);

    // The capture window, made on first use; the scene's context property "screenshot".
    ScreenShot *screenShot();
    // Uses a capture window made elsewhere (tests).
    void setScreenShot(ScreenShot *screenShot);

    bool offered() const { return !m_path.isEmpty(); }
    QString offeredPath() const { return m_path; }
    QString offeredUrl() const;
    QString offeredPeer() const { return m_peer; }
    QString errorText() const { return m_errorText; }
    QString errorPeer() const { return m_errorPeer; }
    bool waiting() const { return m_waiting; }

    // Starts a capture for the conversation peer.
    Q_INVOKABLE void start(const QString &peer);
    // Offers the clipboard's picture for the peer; false when the clipboard holds none.
    Q_INVOKABLE bool pasteImage(const QString &peer);
    // Whether the clipboard holds a picture now.
    Q_INVOKABLE bool clipboardHasImage() const;
    // Sends the offered picture as an upload of the chat.
    Q_INVOKABLE bool send();
    // Throws the offered picture away (its file too: it was made for this offer).
    Q_INVOKABLE void discard();
    // The person has read errorText: it goes.
    Q_INVOKABLE void dismissError() { setError(QString()); }

    // What the chat says when the desktop gave no picture.
    static QString unavailableText(Platform::ScreenshotPortal::Outcome outcome);

    // Offers a picture file made for the peer.
    void offer(const QString &path, const QString &peer);

signals:
    void offerChanged();
    void errorTextChanged();
    void waitingChanged();

private:
    void setError(const QString &text, const QString &peer = QString());
    void setWaiting(bool waiting);
    TransferController *transfers() const;

    TransferController *m_transfers = nullptr;
    QPointer<ScreenShot> m_screenShot;
    QString m_path;
    QString m_peer;
    QString m_errorText;
    QString m_errorPeer;
    QString m_capturePeer;
    bool m_waiting = false;
};
