#pragma once

#include <QString>

namespace Platform {

// Hands an update over to the updater program installed beside the executable
// ("lumoraup.exe" on Windows, "lumoraup" elsewhere), started detached with the package
// address as its single argument and the application folder as its working folder.
class Updater
{
public:
    virtual ~Updater() = default;

    // The process-wide updater; setInstance replaces it (not owned, nullptr restores the
    // built-in one), so tests can watch the hand-over without ending the test process.
    static Updater *instance();
    static void setInstance(Updater *updater);

    // The updater's path; empty means the default beside the executable.
    static void setProgramPath(const QString &strPath);
    static QString programPath();

    // Starts the updater; false with the reason in *strError when it cannot start.
    virtual bool start(const QString &strPackageUrl, QString *strError);
    // Ends the client so that the updater can replace its files.
    virtual void quitClient();
};

} // namespace Platform
