#pragma once

#include <QString>

// The version of the client that an update replaces: the installed package's when this
// program belongs to the client's Debian package, else the version of this build.
class InstalledVersion
{
public:
    static QString find();
};
