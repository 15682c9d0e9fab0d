/*
 * Fetches a URL into a file and walks redirects by hand: each hop is a new StreamedGet whose body
 * goes to take() piece by piece and whose end goes to onFinished(). That either starts the next
 * hop through follow() or ends the download. Results are told through finish(), which closes the
 * file, removes it unless the result is Done, and then emits finished(). m_get is set while a
 * request is under way and null otherwise.
 */
#include "updater/packagedownload.h"

#include "oaclient/streamedget.h"
#include "updater/updaterules.h"

namespace {

const int kMaxRedirects = 5;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

PackageDownload::PackageDownload(QObject *parent) : QObject(parent) {}

PackageDownload::~PackageDownload()
{
    stopGet();
    // An open file here means a download cut short. After Done the file is closed, so the finished
    // package stays.
    if (m_file.isOpen()) {
        m_file.close();
        m_file.remove();
    }
}

void PackageDownload::start(const QUrl &url, const QString &filePath)
{
    m_redirects = 0;
    m_file.setFileName(filePath);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        finish(WriteError, m_file.errorString());
        return;
    }
    fetch(url);
}

void PackageDownload::fetch(const QUrl &url)
{
    m_url = url;
    m_received = 0;
    m_writeError.clear();
    m_get = new StreamedGet(
        url, [this](const char *data, qint64 size) { return take(data, size); }, this);
    m_get->setBodyLimit(m_maxBytes);
    StreamedGet *get = m_get;
    connect(get, &StreamedGet::finished, this,
            [this, get](int status, qint64, const QString &error) {
                if (get == m_get)
                    onFinished(status, error);
            });
    get->start();
}

bool PackageDownload::take(const char *data, qint64 size)
{
    // Only the package is kept: the body of a redirect or of an error page is not.
    if (m_get->answer().status() != 200)
        return true;
    if (m_file.write(data, size) != size) {
        m_writeError = m_file.errorString();
        return false;
    }
    m_received += size;
    emit progress(m_received, m_get->answer().contentLength());
    return true;
}

void PackageDownload::onFinished(int status, const QString &error)
{
    // The answer is read before stopGet(), which clears m_get.
    const HttpAnswerReader::Failure failure = m_get->answer().failure();
    const QByteArray location = m_get->answer().location();
    stopGet();
    if (!error.isEmpty()) {
        // The order matters: an oversized body may have delivered bytes too, so TooLarge is tested
        // before m_received turns the failure into Incomplete.
        if (!m_writeError.isEmpty())
            finish(WriteError, m_writeError);
        else if (failure == HttpAnswerReader::BodyTooLarge)
            finish(TooLarge, QString::number(m_maxBytes));
        else if (m_received > 0 || failure == HttpAnswerReader::Cut)
            finish(Incomplete, error);
        else
            finish(NetworkError, error);
        return;
    }
    if (isRedirect(status) && !location.isEmpty()) {
        // A relative Location is resolved against the address of this hop: "/b.deb" answered for
        // /x/a.deb becomes /b.deb on the same host.
        follow(m_url.resolved(QUrl(QString::fromUtf8(location))));
        return;
    }
    // QFile buffers its writes, so a full disk may show only at the flush; Done must wait for it.
    if (status != 200)
        finish(HttpError, QString::number(status));
    else if (!m_file.flush())
        finish(WriteError, m_file.errorString());
    else
        finish(Done, QString());
}

void PackageDownload::follow(const QUrl &target)
{
    // Every redirect is checked against the OA server's origin before it is followed.
    if (UpdateRules::originOf(target, m_serverAddress) != UpdateRules::Origin::Same) {
        finish(Redirected, UpdateRules::originText(target));
        return;
    }
    // Counts before comparing: five redirects are followed and the sixth ends the download.
    if (++m_redirects > kMaxRedirects) {
        finish(NetworkError, QStringLiteral("too many redirects"));
        return;
    }
    if (!m_file.resize(0) || !m_file.seek(0)) {
        finish(WriteError, m_file.errorString());
        return;
    }
    fetch(target);
}

void PackageDownload::abort()
{
    if (m_get)
        finish(Aborted, QString());
}

void PackageDownload::stopGet()
{
    if (!m_get)
        return;
    StreamedGet *get = m_get;
    m_get = nullptr;
    // Disconnected first, so that nothing the cancelled get still emits comes back here. The get
    // may be the sender of the signal being handled, hence deleteLater() below.
    get->disconnect(this);
    get->cancel();
    get->deleteLater();
}

void PackageDownload::finish(Result result, const QString &detail)
{
    stopGet();
    // Closed before the signal, because UpdateJob hands the path to dpkg-deb straight from its
    // slot.
    m_file.close();
    if (result != Done)
        m_file.remove();
    emit finished(result, detail);
}
