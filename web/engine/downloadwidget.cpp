#include "web/engine/downloadwidget.h"

#include "web/rules/downloadtext.h"
#include "web/rules/sessiontext.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QWebEngineDownloadItem>

namespace {

const QIcon &buttonIcon(bool running)
{
    static const QIcon stop(QStringLiteral(":/resource/images/browser/process-stop.png"));
    static const QIcon clear(QStringLiteral(":/resource/images/browser/edit-clear.png"));
    return running ? stop : clear;
}

DownloadText::State stateOf(QWebEngineDownloadItem::DownloadState state)
{
    switch (state) {
    case QWebEngineDownloadItem::DownloadRequested:
    case QWebEngineDownloadItem::DownloadInProgress:
        return DownloadText::State::InProgress;
    case QWebEngineDownloadItem::DownloadCompleted:
        return DownloadText::State::Completed;
    case QWebEngineDownloadItem::DownloadCancelled:
        return DownloadText::State::Cancelled;
    case QWebEngineDownloadItem::DownloadInterrupted:
        break;
    }
    return DownloadText::State::Interrupted;
}

} // namespace

DownloadWidget::DownloadWidget(QWebEngineDownloadItem *download, QWidget *parent)
    : QFrame(parent), m_dstName(new QLabel(this)), m_cancelButton(new QPushButton(this)),
      m_srcUrl(new QLabel(this)), m_progressBar(new QProgressBar(this)), m_download(download),
      m_timeAdded()
{
    m_timeAdded.start();
    setObjectName(QStringLiteral("DownloadWidget"));
    setStyleSheet(QStringLiteral("#DownloadWidget {\n  background: palette(button);\n  border: "
                                 "1px solid palette(dark);\n  margin: 0px;\n}"));
    auto *layout = new QGridLayout(this);
    layout->setObjectName(QStringLiteral("m_topLevelLayout"));
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    m_dstName->setObjectName(QStringLiteral("m_dstName"));
    m_dstName->setStyleSheet(QStringLiteral("font-weight: bold\n"));
    layout->addWidget(m_dstName, 0, 0);

    m_cancelButton->setObjectName(QStringLiteral("m_cancelButton"));
    m_cancelButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_cancelButton->setFlat(false);
    m_cancelButton->setStyleSheet(QStringLiteral(
        "QPushButton {\n  margin: 1px;\n  border: none;\n}\nQPushButton:pressed {\n  margin: "
        "none;\n  border: 1px solid palette(shadow);\n  background: palette(midlight);\n}"));
    layout->addWidget(m_cancelButton, 0, 1);

    m_srcUrl->setObjectName(QStringLiteral("m_srcUrl"));
    m_srcUrl->setMaximumWidth(350);
    layout->addWidget(m_srcUrl, 1, 0, 1, 2);

    m_progressBar->setObjectName(QStringLiteral("m_progressBar"));
    m_progressBar->setStyleSheet(QStringLiteral("font-size: 12px"));
    layout->addWidget(m_progressBar, 2, 0, 1, 2);

    m_dstName->setText(m_download->downloadFileName());
    m_srcUrl->setText(SessionText::cut(m_download->url().toDisplayString()));

    connect(m_cancelButton, &QPushButton::clicked, this, [this](bool) {
        if (m_download->state() == QWebEngineDownloadItem::DownloadInProgress)
            m_download->cancel();
        else
            emit removeClicked(this);
    });
    connect(m_download, &QWebEngineDownloadItem::downloadProgress, this,
            &DownloadWidget::updateWidget);
    connect(m_download, &QWebEngineDownloadItem::stateChanged, this, &DownloadWidget::updateWidget);
    updateWidget();
}

QString DownloadWidget::path() const
{
    return QDir(m_download->downloadDirectory()).filePath(m_download->downloadFileName());
}

void DownloadWidget::updateWidget()
{
    const qint64 elapsed = qMax<qint64>(1, m_timeAdded.elapsed());
    const qint64 received = m_download->receivedBytes();
    const double speed = received * 1000.0 / elapsed;
    const DownloadText::Progress progress =
        DownloadText::progress(stateOf(m_download->state()), received, m_download->totalBytes(),
                               speed, m_download->interruptReasonString());
    m_progressBar->setValue(progress.value);
    m_progressBar->setDisabled(!progress.enabled);
    m_progressBar->setFormat(progress.format);

    const bool running = m_download->state() == QWebEngineDownloadItem::DownloadInProgress;
    m_cancelButton->setIcon(buttonIcon(running));
    m_cancelButton->setToolTip(running ? QStringLiteral("停止下载")
                                       : QStringLiteral("删除下载记录"));
}

void DownloadWidget::mouseDoubleClickEvent(QMouseEvent *)
{
    qDebug() << "mouseDoubleClickEvent:" << path();
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path()).absoluteDir().absolutePath()));
}
