#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

class QDBusPendingCallWatcher;

namespace Platform {

// A picture of the screen through the desktop portal (org.freedesktop.portal.Screenshot on
// the session bus), for desktops where a program cannot read the screen itself (Wayland).
// The portal may first ask the user, so the answer comes later as the Response signal of a
// request object; the wait for it is bounded. One request at a time; start() while one runs
// is ignored.
class ScreenshotPortal : public QObject
{
    Q_OBJECT
public:
    enum Outcome {
        Taken,      // the picture is in image()
        Cancelled,  // the user closed the desktop's own dialog
        Refused,    // the desktop does not allow it
        NoService,  // no portal, or one without a screenshot service
        NoAnswer,   // nothing came back within the wait
        Unreadable, // the portal named a picture that cannot be read
    };
    Q_ENUM(Outcome)

    static constexpr int DefaultWaitMs = 60000;

    explicit ScreenshotPortal(QObject *parent = nullptr);

    // Whether this desktop needs the portal for a picture of the screen.
    static bool platformNeedsPortal();

    void setWaitMs(int ms) { m_waitMs = ms; }
    int waitMs() const { return m_waitMs; }
    bool isBusy() const { return m_busy; }
    QImage image() const { return m_image; }

    // The request object path the portal will use for this connection and token.
    static QString requestPath(const QString &uniqueName, const QString &token);

public slots:
    void start();

signals:
    void finished(Platform::ScreenshotPortal::Outcome outcome);

private slots:
    void onResponse(uint response, const QVariantMap &results);

private:
    void watchRequest(const QString &path);
    void unwatchRequest();
    void onCallFinished(QDBusPendingCallWatcher *watcher);
    void onTimeout();
    void finish(Outcome outcome);

    QDBusConnection m_bus;
    QString m_requestPath;
    QTimer m_wait;
    QImage m_image;
    int m_waitMs = DefaultWaitMs;
    int m_serial = 0;
    bool m_busy = false;
};

} // namespace Platform
