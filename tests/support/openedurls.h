#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace TestSupport {

// Stands in for the desktop's default programs while it lives: every URL of the given schemes
// that the program opens through QDesktopServices is recorded instead of opened.
//
//     TestSupport::OpenedUrls m_opened{{"http", "https"}};   // a member of the test object
//     QCOMPARE(m_opened.urls, QList<QUrl>{QUrl("http://127.0.0.1:9/")});
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    explicit OpenedUrls(const QStringList &schemes);
    ~OpenedUrls() override;

    QList<QUrl> urls;

    // For a hand-over page opened instead of a web address (platform/browserhandover.h):
    // the address it leads the browser to, percent-decoded; empty for anything else.
    static QString handedOverAddress(const QUrl &opened);

public slots:
    void open(const QUrl &url);

private:
    QStringList m_schemes;
};

} // namespace TestSupport
