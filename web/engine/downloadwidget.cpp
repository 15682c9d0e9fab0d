/*
 * Shows one download as a row and turns its clicks into calls on the DownloadJob behind it. The
 * constructor builds the child widgets once and connects the job's changed() to updateWidget(),
 * which reads the job afresh each time, so the row keeps no state of its own beyond the timer for
 * the speed. The row does not own the job, which must outlive it. Removal is left to the list,
 * which is asked through removeClicked().
 */
#include "web/engine/downloadwidget.h"

#include "web/engine/downloadjob.h"
#include "web/rules/downloadtext.h"
#include "web/rules/sessiontext.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

namespace {

const QIcon &buttonIcon(bool running)
{
    // Static locals load each image once, on first use, when the application object already
    // exists; a QIcon at namespace scope would be built before it.
    static const QIcon stop(QStringLiteral(":/resource/images/browser/process-stop.png"));
    static const QIcon clear(QStringLiteral(":/resource/images/browser/edit-clear.png"));
    return running ? stop : clear;
}

const QIcon &retryIcon()
{
    static const QIcon icon(QStringLiteral(":/resource/images/browser/view-refresh.png"));
    return icon;
}

DownloadText::State stateOf(DownloadJob::State state)
{
    // There is no default, so a compiler can warn when a new job state is not handled; Interrupted
    // leaves the switch for the return below, which also ends the function for a value outside the
    // enum.
    switch (state) {
    case DownloadJob::State::Running:
        return DownloadText::State::InProgress;
    case DownloadJob::State::Completed:
        return DownloadText::State::Completed;
    case DownloadJob::State::Cancelled:
        return DownloadText::State::Cancelled;
    case DownloadJob::State::Interrupted:
        break;
    }
    return DownloadText::State::Interrupted;
}

} // namespace

DownloadWidget::DownloadWidget(DownloadJob *download, QWidget *parent)
    : QFrame(parent), m_dstName(new QLabel(this)), m_cancelButton(new QPushButton(this)),
      m_retryButton(new QPushButton(this)), m_srcUrl(new QLabel(this)),
      m_progressBar(new QProgressBar(this)), m_download(download), m_timeAdded()
{
    // The timer must run before updateWidget() is called at the end of this constructor, since
    // elapsed() means nothing on a timer never started.
    m_timeAdded.start();
    setObjectName(QStringLiteral("DownloadWidget"));
    // The selector matches the object name set above, so the border and background stay on the row
    // and do not spread to its labels and buttons.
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
    m_retryButton->setObjectName(QStringLiteral("m_retryButton"));
    m_retryButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Copies the style of the cancel button, so this must come after that style is set.
    m_retryButton->setStyleSheet(m_cancelButton->styleSheet());
    m_retryButton->setIcon(retryIcon());
    m_retryButton->setToolTip(QStringLiteral("重新下载"));
    m_retryButton->setAccessibleName(QStringLiteral("重新下载"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addWidget(m_retryButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons, 0, 1);

    m_srcUrl->setObjectName(QStringLiteral("m_srcUrl"));
    m_srcUrl->setMaximumWidth(350);
    layout->addWidget(m_srcUrl, 1, 0, 1, 2);

    m_progressBar->setObjectName(QStringLiteral("m_progressBar"));
    m_progressBar->setStyleSheet(QStringLiteral("font-size: 12px"));
    layout->addWidget(m_progressBar, 2, 0, 1, 2);

    m_dstName->setText(m_download->downloadFileName());
    m_srcUrl->setText(SessionText::cut(m_download->url().toDisplayString()));

    // One button has two roles, chosen at the moment of the click: the first click on a running
    // download cancels it and leaves the row, a later one asks the list to remove the row. The
    // list deletes the row with deleteLater(), so it still exists while this handler returns.
    connect(m_cancelButton, &QPushButton::clicked, this, [this](bool) {
        if (m_download->state() == DownloadJob::State::Running)
            m_download->cancel();
        else
            emit removeClicked(this);
    });
    connect(m_retryButton, &QPushButton::clicked, this, [this](bool) {
        // Restarted before retry(), so that an update raised during the call already measures the
        // speed from the new attempt.
        m_timeAdded.start();
        m_download->retry();
    });
    connect(m_download, &DownloadJob::changed, this, &DownloadWidget::updateWidget);
    // changed() reports only later changes; this call sets the first icon, tooltip, progress and
    // retry button.
    updateWidget();
}

QString DownloadWidget::path() const
{
    return m_download->path();
}

void DownloadWidget::updateWidget()
{
    // At least 1 ms, as the first update can come within the same millisecond and the speed
    // divides by this.
    const qint64 elapsed = qMax<qint64>(1, m_timeAdded.elapsed());
    const qint64 received = m_download->receivedBytes();
    // The average since the timer's start in bytes per second, not the current rate: 500000 bytes
    // after 2000 ms give 250000. The factor 1000.0 also makes the division a floating-point one.
    const double speed = received * 1000.0 / elapsed;
    const DownloadText::Progress progress =
        DownloadText::progress(stateOf(m_download->state()), received, m_download->totalBytes(),
                               speed, m_download->interruptReason());
    m_progressBar->setValue(progress.value);
    m_progressBar->setDisabled(!progress.enabled);
    m_progressBar->setFormat(progress.format);

    // Read again each time because a retry may save under another name when the old one has been
    // taken.
    m_dstName->setText(m_download->downloadFileName());
    const bool running = m_download->state() == DownloadJob::State::Running;
    m_retryButton->setVisible(m_download->canRetry());
    m_cancelButton->setIcon(buttonIcon(running));
    m_cancelButton->setToolTip(running ? QStringLiteral("停止下载")
                                       : QStringLiteral("删除下载记录"));
}

void DownloadWidget::mouseDoubleClickEvent(QMouseEvent *)
{
    qDebug() << "mouseDoubleClickEvent:" << path();
    // Opens the folder, not the file: for /data/a.zip it is /data. So it does not depend on the
    // file being there yet.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path()).absoluteDir().absolutePath()));
}
