#include "ui/signinrules.h"

#include "shell/serveraddress.h"

#include <gloox/gloox.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrl>

namespace SignInRules {

QString serverAddress(const QString &dnsip, const QString &network, const QString &inner,
                      const QString &outer, const QString &test)
{
    return ServerAddress::inForce(dnsip, network, inner, outer, test);
}

QString hostOf(const QString &address)
{
    return QUrl(address, QUrl::TolerantMode).host();
}

QString signInUrl(const QString &address, const QString &account, const QString &password)
{
    return address + QStringLiteral("/oa/login?loginName=") +
           QString::fromLatin1(QUrl::toPercentEncoding(account)) + QStringLiteral("&password=") +
           QString::fromLatin1(QUrl::toPercentEncoding(password));
}

QString signOutUrl(const QString &address)
{
    return address + QStringLiteral("/oa/logout");
}

// The outcome starts as Unreadable, so each early return that leaves it alone reports an answer
// that made no sense.
Answer readAnswer(const QString &body)
{
    Answer answer;
    if (body.trimmed().isEmpty()) {
        answer.outcome = Answer::Unreachable;
        return answer;
    }
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (!document.isObject())
        return answer;
    const QJsonObject object = document.object();
    const QJsonValue flag = object.value(QStringLiteral("flag"));
    // A JSON false is needed for a refusal; a missing flag or the string "false" ends as
    // Unreadable.
    if (flag.isBool() && !flag.toBool()) {
        answer.outcome = Answer::Refused;
        return answer;
    }
    const QString sessionId = object.value(QStringLiteral("sessionId")).toString();
    const QJsonObject user = object.value(QStringLiteral("object")).toObject();
    // Going through QVariant accepts a numeric id too: 42 becomes "42", where QJsonValue::toString
    // would give an empty string.
    const QString userId = user.value(QStringLiteral("userId")).toVariant().toString();
    if (!flag.toBool() || sessionId.isEmpty() || userId.isEmpty())
        return answer;
    answer.outcome = Answer::SignedIn;
    answer.sessionId = sessionId;
    answer.user = user;
    answer.imPassword = object.value(QStringLiteral("imPassword")).toString();
    return answer;
}

QString outcomeText(Answer::Outcome outcome)
{
    switch (outcome) {
    case Answer::SignedIn:
        return QString();
    case Answer::Refused:
        return QCoreApplication::translate("SignInRules", "密码错误");
    case Answer::Unreachable:
        return QCoreApplication::translate("SignInRules", "无法连接服务器");
    // Leaves the switch for the last return, which also serves a value outside the enumeration.
    case Answer::Unreadable:
        break;
    }
    return QCoreApplication::translate("SignInRules", "服务器应答无法识别");
}

QString webFailureText(int networkError, int status)
{
    if (status > 0 && (status < 200 || status >= 300))
        return QCoreApplication::translate("SignInRules", "服务器出错（HTTP %1）").arg(status);
    switch (networkError) {
    case QNetworkReply::TimeoutError:
        return QCoreApplication::translate("SignInRules", "服务器无响应");
    case QNetworkReply::RemoteHostClosedError:
        return QCoreApplication::translate("SignInRules", "服务器应答不完整");
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::OperationCanceledError:
        return QCoreApplication::translate("SignInRules", "服务器应答无效");
    default:
        break;
    }
    return QCoreApplication::translate("SignInRules", "无法连接服务器");
}

QString xmppFailureText(int connectionError, int certStatus)
{
    const auto text = [](const char *source) {
        return QCoreApplication::translate("SignInRules", source);
    };
    switch (connectionError) {
    case gloox::ConnTlsFailed:
        // A certificate nobody trusted vouches for no name either: that comes first.
        if (certStatus > 0 && (certStatus & ~gloox::CertWrongPeer) != 0)
            return text("即时通讯服务器的证书不受信任");
        if (certStatus > 0)
            return text("即时通讯服务器的证书属于另一个名字");
        return text("无法与即时通讯服务器建立加密连接");
    case gloox::ConnTlsNotAvailable:
        return text("即时通讯服务器不提供加密连接");
    case gloox::ConnNoSupportedAuth:
        // Without encryption a server offers no way to sign in that keeps the password safe.
        if (certStatus == kNoCertificate)
            return text("即时通讯服务器不提供加密连接");
        break;
    default:
        break;
    }
    switch (connectionError) {
    case gloox::ConnConnectionRefused:
    case gloox::ConnDnsError:
    case gloox::ConnIoError:
    case gloox::ConnNotConnected:
    case gloox::ConnStreamClosed:
        return QCoreApplication::translate("SignInRules", "无法连接即时通讯服务器");
    default:
        break;
    }
    return QCoreApplication::translate("SignInRules", "即时通讯服务拒绝登录");
}

bool validPort(const QString &text)
{
    if (text.trimmed().isEmpty())
        return true;
    // Base 10 refuses "0x50", and "80a" fails as a whole; "65536" parses but falls to the range
    // check.
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    return ok && port >= 1 && port <= 65535;
}

bool validDomain(const QString &text)
{
    static const QRegularExpression name(QStringLiteral(
        "^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    return text.isEmpty() || (text.size() <= 253 && name.match(text).hasMatch());
}

} // namespace SignInRules
