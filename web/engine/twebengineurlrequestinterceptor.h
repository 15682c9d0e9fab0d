#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Sees every request of the default profile, in the bridged windows and the tabbed browser
// alike: records the URL of every sub-frame request as the last navigation, and cuts the
// Referer of requests to another origin than the page's to that origin, so the session id
// in an OA page's address never reaches another site. Requests are never blocked or
// redirected.
class TWebEngineUrlRequestInterceptor : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    explicit TWebEngineUrlRequestInterceptor(QObject *parent = nullptr);
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};
