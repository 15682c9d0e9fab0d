#pragma once

#include <QString>

// The URL of the browser's last navigation, shared by the GUI thread and the request
// interceptor on the engine's network thread; every access takes the one lock.
class LastNavigationUrl
{
public:
    static QString get();
    static void set(const QString &url);
    static void clear();
};
