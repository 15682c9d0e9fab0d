/*
 * Registers each host with WebEngineFront for its whole life and forwards calls to an engine side
 * that exists only after engineLoaded() has run.
 */
#include "web/browserhost.h"

#include "platform/webengineapi.h"
#include "web/webenginefront.h"

BrowserHost::BrowserHost()
{
    WebEngineFront::addHost(this);
}

BrowserHost::~BrowserHost()
{
    WebEngineFront::removeHost(this);
}

QWidget *BrowserHost::openBrowser(const QString &url, const QString &title, bool fullScreen)
{
    // Called for its effect: loading the engine is what brings engineLoaded() to this host and
    // fills m_engine.
    if (!m_engine)
        WebEngineFront::api();
    return m_engine ? m_engine->openBrowser(url, title, fullScreen) : nullptr;
}

QWidget *BrowserHost::downloadList() const
{
    return m_engine ? m_engine->downloadList() : nullptr;
}

void BrowserHost::engineLoaded(WebEngineApi *api)
{
    // A repeated call keeps the present engine side, whose replacement would destroy the old one.
    if (!m_engine && api)
        m_engine.reset(api->createBrowserHost());
}
