#pragma once

#include "tests/support/oaserver.h"
#include "tests/support/prosodyserver.h"

#include <QString>

// The OA test server and Prosody for the sign-in tests, and the client's settings pointing
// at both: the OA address as dnsip, the XMPP server and port in group "IMLogin".
class SignInStack
{
public:
    bool start();
    QString errorText() const { return m_error; }
    void writeSettings();

    TestSupport::OaServer oa;
    TestSupport::ProsodyServer xmpp;

private:
    QString m_error;
};
