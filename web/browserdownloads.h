#pragma once

#include <QObject>
#include <QString>

// Tells the program of every download the embedded browser accepted, so its transfer list
// can show it. The download object is the engine's own (QWebEngineDownloadItem): its signals
// downloadProgress(qint64,qint64) and finished(), and its slot cancel(), are what listeners
// may use.
class BrowserDownloads : public QObject
{
    Q_OBJECT
public:
    static BrowserDownloads *instance();

signals:
    void accepted(QObject *download, const QString &path);

private:
    BrowserDownloads() = default;
};
