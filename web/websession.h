#pragma once

#include <QStringList>

// The web side of a user's session, ended at sign-out, switch of user and re-login (and
// before a sign-in, for what an earlier run left): the web windows close and the engine
// forgets the session's cookies and cached pages, so the next user starts clean. Without the
// web engine loaded nothing is open, but the engine's files of an earlier run are removed
// without loading it.
class WebSession
{
public:
    static void end();
    // The engine's files that may hold a session: its disk cache folder and its cookie store.
    static QStringList storedPaths();
};
