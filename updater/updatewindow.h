#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class UpdateJob;

// The updater's small window: the installed and the offered version, the download's
// progress, what is happening or what went wrong, and one button that cancels while that
// is possible and closes afterwards. When the update ends the client is started again:
// the new one after an installation, the unchanged one after a failure or a cancel.
class UpdateWindow : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateWindow(UpdateJob *job, QWidget *parent = nullptr);

    // The client program started when the update ends; by default lumora_kvt beside the
    // updater.
    void setClientProgram(const QString &path) { m_clientProgram = path; }
    QString clientProgram() const { return m_clientProgram; }

    QString statusText() const;

signals:
    // The window is done: the client was started (or could not be) and the updater can end.
    void ended();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void onStateChanged();
    void onProgress(qint64 received, qint64 total);
    void onButton();
    void showOffered();
    void fitText();
    void end();
    bool startClient();

    UpdateJob *m_job;
    QLabel *m_installed;
    QLabel *m_offered;
    QLabel *m_status;
    QProgressBar *m_progress;
    QPushButton *m_button;
    QString m_clientProgram;
    bool m_ended = false;
    bool m_restartFailed = false;
};
