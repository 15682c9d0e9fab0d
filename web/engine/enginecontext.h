#pragma once

class QWebEngineProfile;
class WebEngineHost;

// What every window of the plugin shares: the program's host and the default profile,
// prepared on first use (cache path, download requests), never before a window opens.
class EngineContext
{
public:
    static void setHost(WebEngineHost *host);
    static WebEngineHost *host();
    // The default profile, prepared on the first call.
    static QWebEngineProfile *profile();
};
