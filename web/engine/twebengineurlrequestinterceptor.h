#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Records the URL of every sub-frame request as the last navigation; runs on the engine's
// network thread and never changes a request.
class TWebEngineUrlRequestInterceptor : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    explicit TWebEngineUrlRequestInterceptor(QObject *parent = nullptr);
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};
