/*
 * Routes download requests from a web profile to one of the registered download lists. Lists add
 * and remove themselves, and watch() connects the profile's signal to dispatch(), which asks
 * listFor() for the target.
 */
#include "web/engine/downloaddispatcher.h"

#include "web/engine/browserwindow.h"
#include "web/engine/downloadmanagerwidget.h"
#include "web/engine/enginebrowserhost.h"

#include <QDebug>
#include <QWebEngineDownloadItem>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

DownloadDispatcher *DownloadDispatcher::instance()
{
    // Never deleted, so a list destroyed late in shutdown can still call removeList().
    static DownloadDispatcher *object = new DownloadDispatcher;
    return object;
}

void DownloadDispatcher::addList(DownloadManagerWidget *list)
{
    m_lists.append(list);
}

void DownloadDispatcher::removeList(DownloadManagerWidget *list)
{
    m_lists.removeAll(list);
}

void DownloadDispatcher::watch(QWebEngineProfile *profile)
{
    // Call once per profile: a second connection would dispatch each request twice.
    connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadDispatcher::dispatch);
}

DownloadManagerWidget *DownloadDispatcher::listFor(QWebEngineDownloadItem *download) const
{
    // A request may have no page, and a page no view or a view in some other kind of window; each
    // of these cases falls through to the first list.
    if (QWebEnginePage *page = download->page()) {
        if (QWidget *view = page->view()) {
            if (auto *browser = qobject_cast<BrowserWindow *>(view->window())) {
                if (EngineBrowserHost *host = browser->host())
                    return host->downloadManager();
            }
        }
    }
    return m_lists.isEmpty() ? nullptr : m_lists.first();
}

void DownloadDispatcher::dispatch(QWebEngineDownloadItem *download)
{
    if (DownloadManagerWidget *list = listFor(download))
        list->downloadRequested(download);
    else
        qDebug() << "downloadRequested with no download list";
}
