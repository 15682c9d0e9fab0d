/*
 * Mirrors the signature of the current session and saves edits through ChatGetUserInfo.
 * saveSignature sends the request and turns saving on; the reply comes back by signal to onAnswer,
 * which takes the new text or sets an error. A session change reads the signature again and ends
 * the saving state.
 */
#include "ui/profilecontroller.h"

#include "oaclient/chatgetuserinfo.h"
#include "ui/chatcontroller.h"
#include "ui/oaquery.h"
#include "ui/session.h"

#include <QJsonDocument>
#include <QJsonObject>

ProfileController *ProfileController::instance()
{
    static ProfileController *controller = new ProfileController;
    return controller;
}

ProfileController::ProfileController(QObject *parent) : QObject(parent)
{
    ChatController *chats = ChatController::instance();
    connect(chats, &ChatController::sessionChanged, this, [this, chats]() {
        // The same session may be announced again; the unique connection keeps onSessionChanged
        // from being connected to it twice.
        if (chats->session())
            connect(chats->session(), &Session::changed, this, &ProfileController::onSessionChanged,
                    Qt::UniqueConnection);
        onSessionChanged();
    });
    connect(ChatGetUserInfo::instance(), &ChatGetUserInfo::sigReplyMessage, this,
            &ProfileController::onAnswer);
}

void ProfileController::onSessionChanged()
{
    Session *session = ChatController::instance()->session();
    const QString signature =
        session ? session->user().value(QStringLiteral("signature")).toString() : QString();
    // With saving off, onAnswer ignores a reply still on its way from before the change, as long
    // as no new save has begun.
    setSaving(false);
    setErrorText(QString());
    if (signature != m_signature) {
        m_signature = signature;
        emit signatureChanged();
    }
}

void ProfileController::saveSignature(const QString &text, const QString &userId)
{
    Session *session = ChatController::instance()->session();
    const QString trimmed = text.trimmed();
    if (!session || !session->signedIn() || userId.isEmpty() || userId != session->userId() ||
        trimmed == m_signature)
        return;
    // Kept for onAnswer, in case the reply does not repeat the text.
    m_pending = trimmed;
    setSaving(true);
    setErrorText(QString());
    ChatGetUserInfo::instance()->sendSignatureToServer(
        session->sessionId(),
        session->url(QStringLiteral("/oa/user/signature?") +
                     oaQuery({{QStringLiteral("signature"), trimmed}})),
        kSignatureFlag);
}

void ProfileController::onAnswer(const QString &answer, int flag)
{
    if (flag != kSignatureFlag || !m_saving)
        return;
    setSaving(false);
    const QJsonObject root = QJsonDocument::fromJson(answer.toUtf8()).object();
    // A reply that is not a JSON object gives an empty root, so it counts as a failure too; an
    // empty reply is reported as no connection.
    if (!root.value(QStringLiteral("flag")).toBool()) {
        setErrorText(answer.isEmpty() ? tr("无法连接服务器") : tr("签名保存失败"));
        // The saved text is unchanged; the signal makes bindings read it again.
        emit signatureChanged();
        return;
    }
    const QString saved = root.value(QStringLiteral("signature")).toString(m_pending);
    if (saved != m_signature) {
        m_signature = saved;
        emit signatureChanged();
    }
}

void ProfileController::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

void ProfileController::setErrorText(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorTextChanged();
}
