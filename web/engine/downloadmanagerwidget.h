#pragma once

#include <QWidget>

class DownloadWidget;
class QLabel;
class QVBoxLayout;
class QWebEngineDownloadItem;

// The download list of one browser host: a row per accepted download, newest first.
class DownloadManagerWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DownloadManagerWidget(QWidget *parent = nullptr);
    ~DownloadManagerWidget() override;

    // Asks where to save the download and, when the user answers, accepts it and shows a
    // row for it.
    void downloadRequested(QWebEngineDownloadItem *webItem);
    int rowCount() const { return m_numDownloads; }
    // path, or the first free "name (n).ext" beside it when its name is taken (see
    // DownloadText::freeName), the name fitted to the file system.
    static QString freePath(const QString &path);
    QLabel *zeroItemsLabel() const { return m_zeroItemsLabel; }

private:
    void add(DownloadWidget *downloadWidget);
    void remove(DownloadWidget *downloadWidget);

    QVBoxLayout *m_itemsLayout;
    QLabel *m_zeroItemsLabel;
    int m_numDownloads = 0;
};
