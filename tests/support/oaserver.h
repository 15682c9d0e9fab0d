#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace TestSupport {

// The OA test server (devserver/oaserver.py) for one test: started on a free port of
// 127.0.0.1 with its own temporary data folder and the /test/ hooks on, stopped by the
// destructor (also when the test fails; the server also ends when the test process dies).
//
//     TestSupport::OaServer oa;
//     QVERIFY2(oa.start(), qPrintable(oa.errorText()));
//     const QString session = oa.signIn();          // demo user "zhangsan"
//     upload to oa.url("/oa/file/upload") with the cookie JSESSIONID1=session
//     const QJsonArray seen = oa.requests();        // what the server received
//
// Demo users (login, user id, password): zhangsan 1, lisi 2, wangwu 3, all "demo123",
// organisation id "1001". Paths and answers: devserver/README.md.
class OaServer
{
public:
    OaServer();
    ~OaServer();
    OaServer(const OaServer &) = delete;
    OaServer &operator=(const OaServer &) = delete;

    // Starts the server and waits until it listens; false (see errorText) when it fails.
    // With bHttps it also serves HTTPS, with a certificate of a CA of its own (httpsCaFile).
    bool start(bool bHttps = false);
    // More command-line options for the next start (for example --offer-package FILE).
    void setExtraArguments(const QStringList &arguments) { m_extraArguments = arguments; }
    void stop();
    bool isRunning() const;
    QString errorText() const;

    quint16 port() const;
    // "http://127.0.0.1:<port>", and that followed by a path (with its query).
    QString baseUrl() const;
    QString url(const QString &strPathAndQuery) const;
    QString dataDir() const;
    // The HTTPS port (0 without HTTPS) and the CA that signed the server's certificate.
    quint16 httpsPort() const { return m_httpsPort; }
    QString httpsCaFile() const;
    // The foreign origin beside it (devserver/webpages/foreign.py): another host address,
    // so none of the OA server's cookies reach it; its requests are in requests(), marked
    // "foreign" and with their "referer".
    QString foreignUrl(const QString &strPathAndQuery = QString()) const;

    // Blocking helpers for setting up a test; they run a local event loop.
    // A GET with an optional session cookie; the body, and the HTTP status in *status.
    QByteArray get(const QString &strPathAndQuery, const QString &strSession = QString(),
                   int *status = nullptr);
    // Signs in through /oa/login and returns the session id (empty on failure).
    QString signIn(const QString &strLogin = QStringLiteral("zhangsan"),
                   const QString &strPassword = QStringLiteral("demo123"));

    // Every request the server received since the last clear (the /test/ hooks left
    // out), oldest first: objects with "method", "path", "target" (path and query as
    // sent), "headers" ([name, value] pairs), "cookie" (the Cookie header values),
    // "session", for /oa/web/ pages "user" (whose session the page ran in), for requests
    // to the foreign origin "foreign" and "referer", and for requests with a body
    // "body_size", "body_sha256", "body" (base64 of its first 64 KiB) and
    // "body_complete"; multipart posts add "parts".
    QJsonArray requests(bool bClear = false);
    void clearRequests();
    // The whole body of a logged request whose body was at most 64 KiB.
    static QByteArray body(const QJsonObject &request);

    // Releases downloads of /test/blob/... held with gate=<name>.
    void release(const QString &strGate);

private:
    QTemporaryDir m_dataDir;
    QProcess m_process;
    QStringList m_extraArguments;
    quint16 m_port = 0;
    quint16 m_httpsPort = 0;
    quint16 m_foreignPort = 0;
    QString m_error;
};

} // namespace TestSupport
