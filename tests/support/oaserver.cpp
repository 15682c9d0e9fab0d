/*
 * Runs the Python test server as a child process and talks to it over HTTP. start() learns the
 * ports from lines the server prints, and the URL helpers build on them, so they are of use only
 * after a successful start. get() is the one place that sends requests; signIn(), requests() and
 * release() go through it and read their results from its body.
 */
#include "tests/support/oaserver.h"

#include "tests/support/endprocess.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

namespace TestSupport {

namespace {

// Found relative to this source file and not the current folder, so the source tree must be in
// place when the tests run.
QString serverScript()
{
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
           QStringLiteral("/../../devserver/oaserver.py");
}

} // namespace

OaServer::OaServer()
{
    // The server's error output goes straight to the test's own, while standard output stays
    // readable for the port lines in start().
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

OaServer::~OaServer()
{
    stop();
}

bool OaServer::start(bool bHttps)
{
    if (isRunning())
        return true;
    if (!m_dataDir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    QStringList arguments = {serverScript(),
                             QStringLiteral("--data"),
                             m_dataDir.path(),
                             QStringLiteral("--port"),
                             QStringLiteral("0"),
                             QStringLiteral("--testing"),
                             QStringLiteral("--foreign-port"),
                             QStringLiteral("0"),
                             QStringLiteral("--exit-with-parent")};
    if (bHttps)
        arguments << QStringLiteral("--https-port") << QStringLiteral("0");
    arguments << m_extraArguments;
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    // One limit for all the start-up lines together. The waits below are cut into 200 ms slices so
    // that the limit and a server that died are both noticed.
    QDeadlineTimer deadline(20000);
    QByteArray line;
    // The other listeners come first: "foreign <port>", "https <port>".
    for (;;) {
        while (!m_process.canReadLine() && !deadline.hasExpired() &&
               m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(200);
        // The number follows the keyword and its space: "https 4100" gives mid(6), which is 4100.
        // After a timeout or an early end the line is empty, which leaves the loop and fails the
        // "listening " check.
        line = m_process.readLine().trimmed();
        if (line.startsWith("https "))
            m_httpsPort = line.mid(6).toUShort();
        else if (line.startsWith("foreign "))
            m_foreignPort = line.mid(8).toUShort();
        else
            break;
    }
    if (!line.startsWith("listening ")) {
        m_error = QStringLiteral("the OA test server did not start: ") + QString::fromUtf8(line);
        stop();
        return false;
    }
    m_port = line.mid(10).toUShort();
    return m_port != 0;
}

void OaServer::stop()
{
    // The data folder belongs to the object and stays, so a later start() works on the same data,
    // but perhaps on another port: build URLs anew.
    endProcess(m_process);
    m_port = 0;
}

bool OaServer::isRunning() const
{
    return m_process.state() == QProcess::Running && m_port != 0;
}

QString OaServer::httpsCaFile() const
{
    return m_dataDir.path() + QStringLiteral("/tls/ca.crt");
}

QString OaServer::errorText() const
{
    return m_error;
}

quint16 OaServer::port() const
{
    return m_port;
}

QString OaServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString OaServer::foreignUrl(const QString &strPathAndQuery) const
{
    return QStringLiteral("http://127.0.0.2:%1").arg(m_foreignPort) + strPathAndQuery;
}

QString OaServer::url(const QString &strPathAndQuery) const
{
    return baseUrl() + strPathAndQuery;
}

QString OaServer::dataDir() const
{
    return m_dataDir.path();
}

QByteArray OaServer::get(const QString &strPathAndQuery, const QString &strSession, int *status)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(url(strPathAndQuery)));
    // Null means no cookie at all; an empty but non-null string still sends one with an empty
    // value.
    if (!strSession.isNull()) {
        const QList<QNetworkCookie> cookies{
            QNetworkCookie(QByteArrayLiteral("JSESSIONID1"), strSession.toLatin1())};
        request.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(cookies));
    }
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // After the 30 second timeout the reply is unfinished: the body is empty and *status is 0. An
    // HTTP error still returns its body, so only the status tells it from success.
    const QByteArray body = reply->isFinished() ? reply->readAll() : QByteArray();
    reply->abort();
    delete reply;
    return body;
}

QString OaServer::signIn(const QString &strLogin, const QString &strPassword)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("loginName"), strLogin);
    query.addQueryItem(QStringLiteral("password"), strPassword);
    const QByteArray body = get(QStringLiteral("/oa/login?") + query.toString(QUrl::FullyEncoded));
    // An answer that is not a JSON object, or has no sessionId string, falls through to an empty
    // string.
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("sessionId")).toString();
}

QJsonArray OaServer::requests(bool bClear)
{
    const QByteArray body =
        get(bClear ? QStringLiteral("/test/requests?clear=1") : QStringLiteral("/test/requests"));
    return QJsonDocument::fromJson(body).array();
}

void OaServer::clearRequests()
{
    requests(true);
}

QByteArray OaServer::body(const QJsonObject &request)
{
    return QByteArray::fromBase64(request.value(QStringLiteral("body")).toString().toLatin1());
}

// Encoded so that the name stays one query value: "a&b" is sent as "a%26b".
void OaServer::release(const QString &strGate)
{
    get(QStringLiteral("/test/release?gate=") +
        QString::fromLatin1(QUrl::toPercentEncoding(strGate)));
}

} // namespace TestSupport
