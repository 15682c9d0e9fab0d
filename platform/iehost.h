#pragma once

#include <QByteArray>
#include <QString>

// Stands in for the Internet Explorer facilities of Windows: the engine's version
// resource, the browser-emulation registry value and the maker's IeHost library.
// Strings handed to the library are GB2312 bytes, as the library expects them.
class IeHost
{
public:
    virtual ~IeHost();

    // The file version text of the installed engine, empty when there is none.
    virtual QString engineFileVersion() = 0;
    // Whether this platform has a registry to hold the browser-emulation value.
    virtual bool hasRegistry() = 0;
    enum class EmulationWrite { Written, KeyUnavailable, WriteFailed };
    // Sets the browser-emulation value of the executable; *errorCode gets the system's
    // code when the write fails.
    virtual EmulationWrite writeBrowserEmulation(const QString &exeName, int code,
                                                 long *errorCode) = 0;

    // Opens url in a browser window titled title; not waited for.
    virtual void Ieloadurl(const QByteArray &url, const QByteArray &title) = 0;
    virtual void IemSetSilentMode(bool silent) = 0;
    // Closes what the host has opened.
    virtual void Appquit() = 0;

    // The host of this platform; setInstance replaces it (not owned, nullptr restores
    // the platform's own), so tests can watch the calls.
    static IeHost *instance();
    static void setInstance(IeHost *host);
};
