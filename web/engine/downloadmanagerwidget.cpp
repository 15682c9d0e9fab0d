#include "web/engine/downloadmanagerwidget.h"

#include "platform/webengineapi.h"
#include "web/engine/downloaddispatcher.h"
#include "web/engine/downloadjob.h"
#include "web/engine/downloadwidget.h"
#include "web/engine/enginecontext.h"
#include "web/engine/placewindow.h"
#include "web/rules/downloadtext.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWebEngineDownloadItem>

DownloadManagerWidget::DownloadManagerWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DownloadManagerWidget"));
    resize(678, 331);
    setStyleSheet(QStringLiteral("#DownloadManagerWidget {\n    background: palette(button)\n}"));
    setWindowTitle(QStringLiteral("下载中心 [双击打开文件夹]"));

    auto *topLevelLayout = new QVBoxLayout(this);
    topLevelLayout->setObjectName(QStringLiteral("m_topLevelLayout"));
    topLevelLayout->setSizeConstraint(QLayout::SetNoConstraint);
    topLevelLayout->setContentsMargins(0, 0, 0, 0);

    auto *scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("m_scrollArea"));
    scrollArea->setStyleSheet(
        QStringLiteral("#m_scrollArea {\n  margin: 2px;\n  border: none;\n}"));
    // With the bar permanently shown, the row width does not jump when the list grows past the
    // visible height.
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes m_items follow the width of the viewport; with the horizontal bar off, wider content
    // could not be scrolled to.
    scrollArea->setWidgetResizable(true);
    scrollArea->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);

    auto *items = new QWidget;
    items->setObjectName(QStringLiteral("m_items"));
    items->setStyleSheet(QStringLiteral("#m_items {background: palette(mid)}"));
    m_itemsLayout = new QVBoxLayout(items);
    m_itemsLayout->setObjectName(QStringLiteral("m_itemsLayout"));
    m_itemsLayout->setSpacing(2);
    m_itemsLayout->setContentsMargins(3, 3, 3, 3);

    m_zeroItemsLabel = new QLabel(items);
    m_zeroItemsLabel->setObjectName(QStringLiteral("m_zeroItemsLabel"));
    m_zeroItemsLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QFont font(QStringLiteral("微软雅黑"), 11);
    font.setBold(false);
    font.setWeight(QFont::Normal);
    m_zeroItemsLabel->setFont(font);
    m_zeroItemsLabel->setAutoFillBackground(true);
    m_zeroItemsLabel->setStyleSheet(QStringLiteral("color: rgb(5, 31, 144);"));
    m_zeroItemsLabel->setAlignment(Qt::AlignCenter);
    m_zeroItemsLabel->setText(QStringLiteral("无下载文件"));
    m_itemsLayout->addWidget(m_zeroItemsLabel);

    // The items widget must have its layout before it is handed over, or it may not become
    // visible. The scroll area then owns it.
    scrollArea->setWidget(items);
    topLevelLayout->addWidget(scrollArea);

    // Registered last, when the layout and label that add() uses exist.
    DownloadDispatcher::instance()->addList(this);
}

DownloadManagerWidget::~DownloadManagerWidget()
{
    // Without this the dispatcher would keep a pointer to a deleted list.
    DownloadDispatcher::instance()->removeList(this);
}

QString DownloadManagerWidget::freePath(const QString &path)
{
    const QFileInfo wanted(path);
    const QDir folder = wanted.dir();
    // A name is taken by a file, by another download writing to it, or by the engine's
    // partial file of a download under that name.
    const QString name = DownloadText::freeName(wanted.fileName(), [&](const QString &candidate) {
        const QString candidatePath = folder.filePath(candidate);
        return QFileInfo::exists(candidatePath) ||
               QFileInfo::exists(candidatePath + QStringLiteral(".download")) ||
               DownloadJob::isBeingWritten(candidatePath);
    });
    return wanted.path() == QLatin1String(".") && !path.startsWith(QLatin1String("./"))
               ? name
               : folder.filePath(name);
}

void DownloadManagerWidget::downloadRequested(QWebEngineDownloadItem *download)
{
    qDebug() << "downloadRequested";
    if (DownloadJob *job = DownloadJob::following(download->id())) {
        // The engine asks again about a download it already has: the transfer broke off and
        // the engine started it over by itself. That attempt is not taken (the engine drops
        // it), so a broken download is one row, asked for once, and ends as broken off with
        // a retry.
        job->brokeOff();
        return;
    }
    if (DownloadJob *job = DownloadJob::awaitingRetry(download->url())) {
        // Another download may have taken the name since this one broke off.
        QString path = job->path();
        if (QFileInfo::exists(path) || DownloadJob::isBeingWritten(path, job))
            path = freePath(path);
        const QFileInfo target(path);
        download->setDownloadDirectory(target.absolutePath());
        download->setDownloadFileName(target.fileName());
        job->follow(download, path);
        download->accept();
        return;
    }
    WebEngineHost *host = EngineContext::host();
    if (!host)
        return;
    const QString name =
        DownloadText::fitName(DownloadText::fileNameOf(download->downloadFileName()));
    const QString proposal = freePath(DownloadText::proposal(host->rememberedFilePath(), name));
    QString path = host->saveFileName(this, QStringLiteral("保存为"), proposal);
    qDebug() << "fileSaveNewPath:" << proposal;
    qDebug() << "path:" << path;
    if (path.isEmpty())
        return;
    host->rememberFilePath(path);
    // The dialog asked before replacing a file; a file another download is still writing
    // it cannot know of, and two downloads into one file leave one of them.
    if (DownloadJob::isBeingWritten(path) || QFileInfo::exists(path + QStringLiteral(".download")))
        path = freePath(path);
    const QFileInfo target(path);
    const QString fileName = DownloadText::fitName(target.fileName());
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(fileName);
    auto *job = new DownloadJob(download, QDir(target.absolutePath()).filePath(fileName), this);
    download->accept();
    host->downloadAccepted(job, job->path());
    add(new DownloadWidget(job));
    // Opened the first time on the screen of the window the download came from.
    if (!isVisible())
        placeWindow(this, QApplication::activeWindow());
    show();
}

void DownloadManagerWidget::add(DownloadWidget *downloadWidget)
{
    connect(downloadWidget, &DownloadWidget::removeClicked, this, &DownloadManagerWidget::remove);
    // Index 0 puts the newest row on top. The row was made without a parent; the insertion gives
    // it to m_items.
    m_itemsLayout->insertWidget(0, downloadWidget, 0, Qt::AlignTop);
    // The old count is tested, so the label is hidden just on the step from 0 to 1; remove() shows
    // it again on the step from 1 to 0.
    if (m_numDownloads++ == 0)
        m_zeroItemsLabel->hide();
}

void DownloadManagerWidget::remove(DownloadWidget *downloadWidget)
{
    m_itemsLayout->removeWidget(downloadWidget);
    // The row is still inside its own click handler when this runs, so it must not be deleted at
    // once.
    downloadWidget->deleteLater();
    if (--m_numDownloads == 0)
        m_zeroItemsLabel->show();
}
