#pragma once

#include <QJsonObject>
#include <QString>

// The decisions of the sign-in road, apart from its network and its objects.
namespace SignInRules {

// The OA server address in force: dnsip when set, else the address of the chosen network
// ("0" inner, "1" outer, anything else test). A bare host gets "http://"; trailing slashes
// go. Empty when nothing is configured.
QString serverAddress(const QString &dnsip, const QString &network, const QString &inner,
                      const QString &outer, const QString &test);

// The host part of an OA server address ("http://10.1.2.3:8080/oa" gives 10.1.2.3).
QString hostOf(const QString &address);

// The web sign-in URL, with the account and the password percent-encoded as query values.
QString signInUrl(const QString &address, const QString &account, const QString &password);
QString signOutUrl(const QString &address);

struct Answer
{
    enum Outcome { SignedIn, Refused, Unreachable, Unreadable };
    Outcome outcome = Unreadable;
    QString sessionId;
    QJsonObject user;
    // The user's own chat secret; empty when the server sends none.
    QString imPassword;
};

// Reads the web sign-in answer: an empty body is an unreachable server, "flag" false a
// refusal, and a good answer must carry a session id and a user with its id.
Answer readAnswer(const QString &body);

// The text the sign-in window shows for an outcome.
QString outcomeText(Answer::Outcome outcome);

// What a web sign-in that brought no answer means, from the reply's error
// (QNetworkReply::NetworkError) and its HTTP status (0 when none came): a server that
// failed, one that did not answer in time, an answer cut short or broken, or a server
// that cannot be reached.
QString webFailureText(int networkError, int status);

// What a failed XMPP sign-in means for the person signing in, from the library's reason
// (gloox::ConnectionError): a server that cannot be reached, one whose certificate is not
// trusted or names another server, one without encryption, or one that refuses.
// certStatus is the verdict on the server's certificate (gloox::CertStatus bits, 0 for a
// good one) of the connection that failed, or kNoCertificate when no encryption was
// negotiated on it.
const int kNoCertificate = -1;
QString xmppFailureText(int connectionError, int certStatus = kNoCertificate);

// A port setting: a decimal number from 1 to 65535, or empty for the default.
bool validPort(const QString &text);

// A domain setting (the XMPP domain, the group-chat service): a host name of letters,
// digits, dots and hyphens, or empty for the default.
bool validDomain(const QString &text);

} // namespace SignInRules
