#pragma once

#include <QString>

// The tabbed browser's two routing decisions, taken on the last navigation URL: which
// loads are handed to the Internet Explorer host, and which new windows are pop-ups.
class WebRouting
{
public:
    // Whether a load of url goes to the Internet Explorer host instead of the view.
    static bool isRouted(const QString &url);
    // url with the text after its first "ATTACHMENT_NAME=" removed wherever it occurs and
    // appended again as percent-encoded UTF-8.
    static QString withEncodedAttachment(const QString &url);
    // The URL handed to the host: the encoded form followed by the session id.
    static QString routedUrl(const QString &url, const QString &sessionId);
    // Whether a new tab or dialog asked for while url is the last navigation becomes a
    // pop-up window ("/popwindow" but not "/popwindow_ie").
    static bool opensPopup(const QString &url);
};
