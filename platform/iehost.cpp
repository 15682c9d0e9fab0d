#include "platform/iehost.h"

#include "platform/browserhandover.h"

#include <QTextCodec>
#include <QUrl>

namespace {

// Linux has no Internet Explorer: no engine version, no registry; pages open in the
// default browser (handed over off the command line: the address carries the session id)
// and the silent mode and quit requests have nothing to act on.
class DesktopIeHost : public IeHost
{
public:
    QString engineFileVersion() override { return QString(); }
    bool hasRegistry() override { return false; }
    EmulationWrite writeBrowserEmulation(const QString &, int, long *) override
    {
        return EmulationWrite::KeyUnavailable;
    }
    void Ieloadurl(const QByteArray &url, const QByteArray &) override
    {
        const QString text = QTextCodec::codecForName("GB2312")->toUnicode(url);
        BrowserHandOver::open(QUrl::fromUserInput(text));
    }
    void IemSetSilentMode(bool) override {}
    void Appquit() override {}
};

IeHost *g_override = nullptr;

} // namespace

IeHost::~IeHost() = default;

IeHost *IeHost::instance()
{
    static DesktopIeHost desktopHost;
    return g_override ? g_override : &desktopHost;
}

void IeHost::setInstance(IeHost *host)
{
    g_override = host;
}
