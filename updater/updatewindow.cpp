/*
 * Shows the person how an UpdateJob is going and starts the client again once it is over. The
 * job's signals refresh the labels, the bar and the button, while clicks and close requests both
 * pass through onButton(), which cancels or ends. A finished installation ends by itself; a
 * failure waits for the button, so that its message can be read. m_ended keeps end() from starting
 * the client or emitting ended() again.
 */
#include "updater/updatewindow.h"

#include "updater/updatejob.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Progress in KiB steps, so packages over 2 GiB still fit the bar's int range.
int kib(qint64 bytes)
{
    // The clamp comes before the cast. 3 GiB are 3221225472 bytes, too many for an int, but
    // 3145728 steps; anything under 1 KiB gives 0.
    return int(qMin<qint64>(bytes / 1024, std::numeric_limits<int>::max()));
}

} // namespace

UpdateWindow::UpdateWindow(UpdateJob *job, QWidget *parent)
    : QWidget(parent), m_job(job), m_installed(new QLabel(this)), m_offered(new QLabel(this)),
      m_status(new QLabel(this)), m_progress(new QProgressBar(this)),
      m_button(new QPushButton(this)),
      m_clientProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/lumora_kvt"))
{
    setWindowTitle(tr("Lumora 升级"));
    setAccessibleName(tr("Lumora 升级"));

    m_installed->setText(tr("当前版本：%1").arg(job->installedVersion()));
    m_installed->setAccessibleName(tr("当前版本"));
    m_offered->setAccessibleName(tr("新版本"));
    showOffered();

    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Read aloud as its text; the description names what it is.
    m_status->setAccessibleDescription(tr("升级状态"));
    m_status->setMinimumWidth(m_status->fontMetrics().averageCharWidth() * 64);

    m_progress->setAccessibleName(tr("下载进度"));
    // An empty range makes the bar a busy indicator until a total size is known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_button);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_installed);
    layout->addWidget(m_offered);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addLayout(buttons);

    connect(job, &UpdateJob::stateChanged, this, &UpdateWindow::onStateChanged);
    connect(job, &UpdateJob::progress, this, &UpdateWindow::onProgress);
    connect(job, &UpdateJob::offeredVersionChanged, this, &UpdateWindow::showOffered);
    connect(m_button, &QPushButton::clicked, this, &UpdateWindow::onButton);
    // The first state arrives without a signal, so text, bar and button are filled from the job
    // here.
    onStateChanged();
}

QString UpdateWindow::statusText() const
{
    return m_status->text();
}

void UpdateWindow::showOffered()
{
    const QString version = m_job->offeredVersion();
    m_offered->setText(version.isEmpty() ? tr("新版本：下载后显示")
                                         : tr("新版本：%1").arg(version));
}

// end() has to come last: it may replace the status text set here when the client does not start.
void UpdateWindow::onStateChanged()
{
    m_status->setText(m_job->message());
    const UpdateJob::State state = m_job->state();
    if (state == UpdateJob::Verifying || state == UpdateJob::Installing ||
        state == UpdateJob::Installed) {
        m_progress->setRange(0, 1);
        m_progress->setValue(1);
    } else if (state == UpdateJob::Failed || state == UpdateJob::Cancelled) {
        m_progress->hide();
    }
    if (m_job->isEnded()) {
        m_button->setText(tr("关闭"));
        m_button->setAccessibleName(tr("关闭"));
    } else {
        m_button->setText(tr("取消"));
        m_button->setAccessibleName(tr("取消升级"));
    }
    m_button->setEnabled(m_job->canCancel() || m_job->isEnded());
    fitText();
    if (state == UpdateJob::Installed)
        end();
}

void UpdateWindow::fitText()
{
    // A message of several lines (the command for installing by hand) is shown whole: the
    // window grows to the wrapped text's height, never narrower than it is.
    const int width = this->width();
    // adjustSize() can also make the window narrower, so the width is taken before it.
    adjustSize();
    if (this->width() < width)
        resize(width, height());
}

void UpdateWindow::onProgress(qint64 received, qint64 total)
{
    if (total > 0) {
        // A total under 1 KiB gives 0 steps, and a range of 0 to 0 would show as busy, hence at
        // least 1.
        m_progress->setRange(0, qMax(1, kib(total)));
        m_progress->setValue(kib(received));
    } else {
        m_progress->setRange(0, 0);
    }
}

void UpdateWindow::onButton()
{
    if (m_job->canCancel()) {
        m_job->cancel();
        end();
    } else if (m_job->isEnded()) {
        end();
    }
}

// The event is refused even when onButton() ends the update; once m_ended is set, a later close
// goes through.
void UpdateWindow::closeEvent(QCloseEvent *event)
{
    if (m_ended) {
        event->accept();
        return;
    }
    // Closing is cancelling; during the installation it has to wait for the outcome.
    event->ignore();
    onButton();
}

void UpdateWindow::end()
{
    if (m_ended)
        return;
    // A client that does not start holds the window open once, and only after an installation. The
    // next call tries again and then ends whatever the result; after a failure or a cancel,
    // ended() follows at once.
    if (!startClient() && m_job->state() == UpdateJob::Installed && !m_restartFailed) {
        // The window stays so that the person reads it; closing it then ends the updater.
        m_restartFailed = true;
        m_status->setText(tr("新版本已安装，但无法重新启动 Lumora，请手动启动。"));
        m_button->setEnabled(true);
        fitText();
        return;
    }
    m_ended = true;
    emit ended();
}

bool UpdateWindow::startClient()
{
    if (!QFileInfo(m_clientProgram).isExecutable())
        return false;
    return QProcess::startDetached(m_clientProgram, {}, QFileInfo(m_clientProgram).absolutePath());
}
