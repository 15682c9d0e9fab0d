#include "platform/browserhandover.h"

#include "platform/privatefolder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

namespace {

int g_lifetimeMs = 120000;

const QString kPattern = QStringLiteral("open-*.html");

// Removes the folder's pages once, at exit.
void removeAtExit()
{
    static bool hooked = false;
    if (hooked || !QCoreApplication::instance())
        return;
    hooked = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     &BrowserHandOver::removeAll);
}

} // namespace

QString BrowserHandOver::folder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/lumora-open");
}

void BrowserHandOver::setLifetime(int ms)
{
    g_lifetimeMs = ms;
}

QByteArray BrowserHandOver::page(const QUrl &url)
{
    // Quotes would end the attribute and the refresh value: they are percent-encoded, and
    // the rest is HTML-escaped.
    QString address = QString::fromLatin1(url.toEncoded());
    address.replace(QLatin1Char('\''), QLatin1String("%27"));
    address.replace(QLatin1Char('"'), QLatin1String("%22"));
    const QString escaped = address.toHtmlEscaped();
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                          "<meta name=\"referrer\" content=\"no-referrer\">\n"
                          "<meta http-equiv=\"refresh\" content=\"0; url='%1'\">\n"
                          "<title>Lumora</title></head>\n"
                          "<body><p><a id=\"target\" href=\"%1\">打开页面</a></p></body></html>\n")
        .arg(escaped)
        .toUtf8();
}

bool BrowserHandOver::open(const QUrl &url)
{
    // Only web addresses: another scheme would start whatever program claims it, with an
    // address a page may have chosen.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        qWarning().noquote() << "只把网页地址交给浏览器, 不交:" << scheme;
        return false;
    }
    QString error;
    if (!Platform::PrivateFolder::ensure(folder(), &error)) {
        qWarning().noquote() << "浏览器交接目录不可用:" << folder() << error;
        return false;
    }
    QTemporaryFile file(folder() + QStringLiteral("/open-XXXXXX.html"));
    file.setAutoRemove(false);
    if (!file.open() || file.write(page(url)) < 0 || !file.flush()) {
        qWarning().noquote() << "浏览器交接页面无法写入:" << file.errorString();
        file.remove();
        return false;
    }
    file.close();
    const QString path = file.fileName();
    removeAtExit();
    // The browser reads the page as it starts; afterwards it only holds the session id.
    QTimer::singleShot(g_lifetimeMs, QCoreApplication::instance(),
                       [path]() { QFile::remove(path); });
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return true;
    QFile::remove(path);
    return false;
}

void BrowserHandOver::removeAll()
{
    const QDir dir(folder());
    for (const QString &name : dir.entryList({kPattern}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
}
