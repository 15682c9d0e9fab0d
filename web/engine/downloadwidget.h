#pragma once

#include <QElapsedTimer>
#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;
class DownloadJob;

// One row of the download list: name, source, progress and a stop or remove button, and a
// retry button while the download is broken off or cancelled.
class DownloadWidget : public QFrame
{
    Q_OBJECT
public:
    explicit DownloadWidget(DownloadJob *download, QWidget *parent = nullptr);

    QProgressBar *progressBar() const { return m_progressBar; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *retryButton() const { return m_retryButton; }
    DownloadJob *download() const { return m_download; }
    // Where the download is saved.
    QString path() const;

signals:
    void removeClicked(DownloadWidget *self);

public slots:
    void updateWidget();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QLabel *m_dstName;
    QPushButton *m_cancelButton;
    QPushButton *m_retryButton;
    QLabel *m_srcUrl;
    QProgressBar *m_progressBar;
    DownloadJob *m_download;
    QElapsedTimer m_timeAdded;
};
