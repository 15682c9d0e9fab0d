#pragma once

#include <QString>
#include <QThread>

class QNetworkReply;

// Asks the OA server for the newest client version and hands the update over to the
// updater. Derives from QThread for the scene's sake but never starts a thread.
class GetClientversion : public QThread
{
    Q_OBJECT
public:
    explicit GetClientversion(QObject *parent = nullptr);

    Q_INVOKABLE void getClientversionfromSever(QString strUrl);
    // Starts the updater with the package address and quits; when the updater cannot
    // start the client stays running and tells the user.
    Q_INVOKABLE void openIpdatapress(QString strUrl, QString strVersion);

public slots:
    void replyFinished(QNetworkReply *reply);

signals:
    void sigGetVersionSuccess(QString strVersion, QString strfiledownUrl);
    void sigGetVersionErr();
};
