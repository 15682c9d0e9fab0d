/*
 * Shows downloads as rows in a scrolling list and carries each request from the save prompt to a
 * running download. The widget registers with DownloadDispatcher while it lives; the dispatcher
 * calls downloadRequested(), which accepts the item and adds a row, and the row's removeClicked
 * signal leads back to remove(). A row counter decides whether the label for the empty list is
 * visible.
 */
#include "web/engine/downloadmanagerwidget.h"

#include "platform/webengineapi.h"
#include "web/engine/downloaddispatcher.h"
#include "web/engine/downloadwidget.h"
#include "web/engine/enginecontext.h"
#include "web/rules/downloadtext.h"

#include <QDebug>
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

void DownloadManagerWidget::downloadRequested(QWebEngineDownloadItem *download)
{
    qDebug() << "downloadRequested";
    WebEngineHost *host = EngineContext::host();
    // Returning without accept(), here or after an empty path, means the engine does not carry out
    // the download.
    if (!host)
        return;
    const QString name = DownloadText::fileNameOf(download->downloadFileName());
    const QString proposal = DownloadText::proposal(host->rememberedFilePath(), name);
    const QString path = host->saveFileName(this, QStringLiteral("保存为"), proposal);
    qDebug() << "fileSaveNewPath:" << proposal;
    qDebug() << "path:" << path;
    if (path.isEmpty())
        return;
    host->rememberFilePath(path);
    const QFileInfo target(path);
    // Directory and name have to be set before accept(), which fixes the target. For a path of
    // /save/a.zip the directory is /save and the name a.zip.
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    download->accept();
    host->downloadAccepted(download, path);
    add(new DownloadWidget(download));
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
