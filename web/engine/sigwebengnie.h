#pragma once

#include <QString>
#include <QWebEngineView>

class QWebChannel;

// A bridged window: its page sees one published object as "interface" through the web
// channel, and the commands pages send through it are dispatched here. Three kinds:
// launcher windows (opened by the scene), pop-ups (asked for by a page) and child windows
// (the command "web_child_url").
class sigWebEngnie : public QWebEngineView
{
    Q_OBJECT
    Q_PROPERTY(bool maxshow READ maxshow)
    Q_PROPERTY(QString urlHead READ urlHead)
public:
    // A launcher window: loads url, publishes the shared bridge object and shows itself.
    sigWebEngnie(const QString &url, const QString &title1, bool maxshow, const QString &urlHead);
    ~sigWebEngnie() override;

    bool maxshow() const { return m_bMaxshow; }
    QString urlHead() const { return m_strUrlHead; }

signals:
    void _sig_callBackWindow(QString msg1, QString msg2, QString msg3);
    void _sig_closeWindow();

public slots:
    void _slot_callBackWindow(QString msg1, QString msg2, QString msg3);
    void _slot_loadFinished(bool ok);

protected:
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType type) override;
    void changeEvent(QEvent *event) override;

private:
    // A pop-up or child window: no page loaded, not shown.
    sigWebEngnie();
    void setUpPage();
    // Publishes bridge (behind a gate) on a channel of this page; with an opener, the
    // channel ends when the opener does.
    QWebChannel *publish(QObject *bridge, QObject *opener);
    void copyLookFrom(const sigWebEngnie *opener);
    void placeCentredAndShow();
    void openChild(const QString &msg1, const QString &msg2);

    QWebChannel *m_pChannel = nullptr;
    bool m_bMaxshow = false;
    QString m_strUrlHead;
};
