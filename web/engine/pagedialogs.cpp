#include "web/engine/pagedialogs.h"

#include "platform/webengineapi.h"
#include "web/engine/certificateerrordialog.h"
#include "web/engine/enginecontext.h"
#include "web/engine/passworddialog.h"
#include "web/rules/sessiontext.h"

#include <QAuthenticator>
#include <QDebug>
#include <QEvent>
#include <QEventLoop>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QStyle>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineView>

namespace {

// Alerts that may wait behind the one shown; a page that sends more loses them.
const int kMaxWaitingAlerts = 20;

QWidget *windowOf(QWebEnginePage *page)
{
    QWidget *view = page ? page->view() : nullptr;
    return view ? view->window() : nullptr;
}

// The direct child of owner of class Child, if it has one (these helpers have no meta-object
// of their own, so they are told apart by their C++ type).
template <class Child> Child *childOf(QObject *owner)
{
    for (QObject *child : owner->children()) {
        if (auto *found = dynamic_cast<Child *>(child))
            return found;
    }
    return nullptr;
}

QString titleFor(const char *kind, QWebEnginePage *page)
{
    return QStringLiteral("Javascript %1 - %2")
        .arg(QLatin1String(kind), SessionText::cut(page->url().toString()));
}

// Deletes a dialog at the end of a scope unless something else (its window) already has.
template <class Dialog> class Owned
{
public:
    explicit Owned(Dialog *dialog) : m_dialog(dialog) {}
    ~Owned() { delete m_dialog.data(); }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    Dialog *operator->() const { return m_dialog.data(); }
    Dialog *get() const { return m_dialog.data(); }
    explicit operator bool() const { return !m_dialog.isNull(); }

private:
    QPointer<Dialog> m_dialog;
};

// Keeps a window while dialogs wait in their own event loops over it. Closing the window
// there would end the page whose call is waiting, and deleting it would delete that page
// under the call; so a window closed meanwhile is only hidden and its dialogs are
// cancelled, and it is really closed (and so deleted) once the last of them is gone and
// the waiting call has returned.
class WindowHold : public QObject
{
public:
    static WindowHold *of(QWidget *window)
    {
        auto *hold = childOf<WindowHold>(window);
        return hold ? hold : new WindowHold(window);
    }

    bool isClosed() const { return m_closed; }
    void add(QDialog *dialog) { m_dialogs << dialog; }
    // dialog is null when it went with its window.
    void remove(const QPointer<QDialog> &dialog)
    {
        m_dialogs.removeAll(dialog);
        m_dialogs.removeAll(QPointer<QDialog>());
        if (!m_dialogs.isEmpty())
            return;
        QWidget *window = static_cast<QWidget *>(parent());
        window->removeEventFilter(this);
        if (m_closed)
            QTimer::singleShot(0, window, [window]() { window->close(); });
        delete this;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        if (!m_closed) {
            m_closed = true;
            static_cast<QWidget *>(parent())->hide();
            for (const QPointer<QDialog> &dialog : qAsConst(m_dialogs)) {
                if (dialog)
                    QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            }
        }
        return true;
    }

private:
    explicit WindowHold(QWidget *window) : QObject(window) { window->installEventFilter(this); }

    QList<QPointer<QDialog>> m_dialogs;
    bool m_closed = false;
};

// Shows a dialog modal to its window and waits for the answer: a QDialog::DialogCode, or
// the pressed button of a message box. Rejected when the window is closed meanwhile.
int runWaiting(QDialog *dialog)
{
    WebEngineHost *host = EngineContext::host();
    QWidget *window = dialog->parentWidget();
    if (!host || !window)
        return QDialog::Rejected;
    QPointer<QDialog> guarded(dialog);
    QPointer<WindowHold> hold = WindowHold::of(window);
    hold->add(dialog);
    int result = QDialog::Rejected;
    if (!hold->isClosed()) {
        bool answered = false;
        QEventLoop loop;
        QObject::connect(dialog, &QDialog::finished, &loop, [&](int code) {
            answered = true;
            result = code;
            loop.quit();
        });
        QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
        dialog->setWindowModality(Qt::WindowModal);
        host->open(dialog);
        if (!answered)
            loop.exec();
    }
    if (hold)
        hold->remove(guarded);
    return result;
}

// Shows a dialog modal to its window without waiting; it is deleted once answered.
void openLater(QDialog *dialog)
{
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->setWindowModality(Qt::WindowModal);
    if (WebEngineHost *host = EngineContext::host())
        host->open(dialog);
    else
        dialog->deleteLater();
}

// The alerts of one page, shown one at a time while the page goes on.
class AlertQueue : public QObject
{
public:
    static AlertQueue *of(QWebEnginePage *page)
    {
        auto *queue = childOf<AlertQueue>(page);
        return queue ? queue : new AlertQueue(page);
    }

    void add(const QString &msg)
    {
        if (m_waiting.size() >= kMaxWaitingAlerts) {
            if (!m_dropSaid)
                qDebug() << "JavaScript alerts dropped: too many waiting";
            m_dropSaid = true;
            return;
        }
        m_waiting << msg;
        if (!m_shown)
            showNext();
    }

private:
    explicit AlertQueue(QWebEnginePage *page) : QObject(page) {}

    void showNext()
    {
        auto *page = static_cast<QWebEnginePage *>(parent());
        QWidget *window = windowOf(page);
        if (m_waiting.isEmpty() || !window) {
            m_waiting.clear();
            return;
        }
        auto *box = new QMessageBox(QMessageBox::Information, titleFor("Alert", page),
                                    m_waiting.takeFirst(), QMessageBox::Ok, window);
        box->setTextFormat(Qt::PlainText);
        m_shown = box;
        connect(box, &QDialog::finished, this, [this]() {
            m_shown = nullptr;
            QTimer::singleShot(0, this, [this]() { showNext(); });
        });
        openLater(box);
    }

    QStringList m_waiting;
    QPointer<QMessageBox> m_shown;
    bool m_dropSaid = false;
};

void askForCredentials(QWebEnginePage *page, const QString &info, QAuthenticator *auth)
{
    QWidget *window = windowOf(page);
    if (window) {
        Owned<PasswordDialog> dialog(new PasswordDialog(window));
        dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
        const QIcon icon =
            dialog->style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, dialog.get());
        dialog->iconLabel()->setPixmap(icon.pixmap(32, 32));
        dialog->infoLabel()->setText(info);
        dialog->infoLabel()->setWordWrap(true);
        if (runWaiting(dialog.get()) == QDialog::Accepted && dialog) {
            auth->setUser(dialog->userNameEdit()->text());
            auth->setPassword(dialog->passwordEdit()->text());
            return;
        }
    }
    // A null authenticator cancels the request: no empty credentials are tried or kept.
    *auth = QAuthenticator();
}

} // namespace

namespace PageDialogs {

bool certificateError(QWebEnginePage *page, const QWebEngineCertificateError &error)
{
    QWidget *window = windowOf(page);
    if (!window)
        return false;
    if (!error.isOverridable()) {
        openLater(new QMessageBox(QMessageBox::Critical, QStringLiteral("Certificate Error"),
                                  error.errorDescription(), QMessageBox::Ok, window));
        return false;
    }
    auto *dialog = new CertificateErrorDialog(window);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const QIcon icon = dialog->style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, dialog);
    dialog->iconLabel()->setText(QString());
    dialog->iconLabel()->setPixmap(icon.pixmap(32, 32));
    dialog->errorLabel()->setText(error.errorDescription());
    dialog->setWindowTitle(QStringLiteral("Certificate Error"));

    // The request waits for the answer; a dialog that goes without one refuses.
    QWebEngineCertificateError pending(error);
    pending.defer();
    auto answer = [pending](bool accepted) mutable {
        if (pending.answered())
            return;
        if (accepted)
            pending.ignoreCertificateError();
        else
            pending.rejectCertificate();
    };
    QObject::connect(dialog, &QDialog::finished, page,
                     [answer](int code) mutable { answer(code == QDialog::Accepted); });
    QObject::connect(dialog, &QObject::destroyed, page, [answer]() mutable { answer(false); });
    openLater(dialog);
    return false;
}

void authenticationRequired(QWebEnginePage *page, const QUrl &requestUrl, QAuthenticator *auth)
{
    askForCredentials(page,
                      QStringLiteral("Enter username and password for \"%1\" at %2")
                          .arg(auth->realm(), requestUrl.toString().toHtmlEscaped()),
                      auth);
}

void proxyAuthenticationRequired(QWebEnginePage *page, QAuthenticator *auth,
                                 const QString &proxyHost)
{
    askForCredentials(
        page, QStringLiteral("Connect to proxy \"%1\" using:").arg(proxyHost.toHtmlEscaped()),
        auth);
}

void alert(QWebEnginePage *page, const QString &msg)
{
    AlertQueue::of(page)->add(msg);
}

bool confirm(QWebEnginePage *page, const QString &msg)
{
    QWidget *window = windowOf(page);
    if (!window)
        return false;
    Owned<QMessageBox> box(new QMessageBox(QMessageBox::Information, titleFor("Confirm", page), msg,
                                           QMessageBox::Ok | QMessageBox::Cancel, window));
    box->setTextFormat(Qt::PlainText);
    box->setEscapeButton(QMessageBox::Cancel);
    return runWaiting(box.get()) == QMessageBox::Ok;
}

bool prompt(QWebEnginePage *page, const QString &msg, const QString &defaultValue, QString *result)
{
    QWidget *window = windowOf(page);
    if (!window)
        return false;
    Owned<QInputDialog> dialog(new QInputDialog(window));
    dialog->setObjectName(QStringLiteral("PromptDialog"));
    dialog->setWindowTitle(titleFor("Prompt", page));
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setLabelText(msg);
    // A page's text is shown as it is, never read as markup.
    for (QLabel *label : dialog->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    dialog->setTextValue(defaultValue);
    if (runWaiting(dialog.get()) != QDialog::Accepted || !dialog)
        return false;
    *result = dialog->textValue();
    return true;
}

QString terminationTitle(QWebEnginePage::RenderProcessTerminationStatus status)
{
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
        return QStringLiteral("Render process normal exit");
    case QWebEnginePage::AbnormalTerminationStatus:
        return QStringLiteral("Render process abnormal exit");
    case QWebEnginePage::CrashedTerminationStatus:
        return QStringLiteral("Render process crashed");
    case QWebEnginePage::KilledTerminationStatus:
        return QStringLiteral("Render process killed");
    }
    return QString();
}

void offerReload(QWebEngineView *view, QWebEnginePage::RenderProcessTerminationStatus status,
                 int exitCode)
{
    auto *box = new QMessageBox(
        QMessageBox::Question, terminationTitle(status),
        QStringLiteral("Render process exited with code: %1\nDo you want to reload the page ?")
            .arg(exitCode),
        QMessageBox::Yes | QMessageBox::No, view->window());
    box->setDefaultButton(QMessageBox::No);
    QObject::connect(box, &QDialog::finished, view, [view](int answer) {
        if (answer == QMessageBox::Yes)
            QTimer::singleShot(0, view, [view]() { view->reload(); });
    });
    openLater(box);
}

} // namespace PageDialogs
