#pragma once

#include <QObject>
#include <QVector>

class DownloadManagerWidget;
class QWebEngineDownloadItem;
class QWebEngineProfile;

// Gives each download request of the default profile to exactly one download list: the
// list of the browser window whose page asked for it, else the oldest list.
class DownloadDispatcher : public QObject
{
    Q_OBJECT
public:
    static DownloadDispatcher *instance();

    void addList(DownloadManagerWidget *list);
    void removeList(DownloadManagerWidget *list);
    // Starts taking the profile's download requests.
    void watch(QWebEngineProfile *profile);
    // The list a request goes to; nullptr when there is none.
    DownloadManagerWidget *listFor(QWebEngineDownloadItem *download) const;

private:
    void dispatch(QWebEngineDownloadItem *download);

    QVector<DownloadManagerWidget *> m_lists;
};
