#pragma once

#include <QString>
#include <QUrl>

// Hands an address to the desktop's web browser without putting it on a command line, where
// every local user could read it (and its session id) with ps: the address goes into a
// short-lived page that only this user can read (mode 0600, in a 0700 folder of the user's
// runtime folder) and that sends the browser on to it; the browser is started on that file.
// The pages are removed after a while, at sign-out (they hold the session) and at exit.
class BrowserHandOver
{
public:
    // Opens url in the default browser through a hand-over page. Only http and https
    // addresses are handed over. False when nothing was opened.
    static bool open(const QUrl &url);
    // Removes every hand-over page left, those of earlier runs included.
    static void removeAll();
    // The folder of the hand-over pages.
    static QString folder();
    // How long a hand-over page is kept for the browser to read it, in milliseconds.
    static void setLifetime(int ms);
    // The page that sends a browser on to url (url HTML-escaped, for attribute and text).
    static QByteArray page(const QUrl &url);
};
