/*
 * Loads the colleague list when a user signs in and passes it on to the contact model and to
 * presence. A change of user empties the model, the watched nodes and the presence book, then
 * refresh() sends the request and onAnswer() takes its result. A failed answer only sets the error
 * text, so contacts loaded earlier stay in the model.
 */
#include "ui/contactcontroller.h"

#include "im/contactpresence.h"
#include "oaclient/oaget.h"
#include "ui/chatcontroller.h"
#include "ui/contactmodel.h"
#include "ui/presencebook.h"
#include "ui/searchfiltermodel.h"
#include "ui/session.h"

ContactController *ContactController::instance()
{
    static ContactController *controller = new ContactController;
    return controller;
}

ContactController::ContactController(QObject *parent)
    : QObject(parent), m_model(new ContactModel(this)),
      m_filter(new SearchFilterModel(m_model, this))
{
    ChatController *chats = ChatController::instance();
    connect(chats, &ChatController::signedInUserChanged, this,
            &ContactController::onSignedInUserChanged);
    // The chats get the same model object that is filled here, so later reloads reach them without
    // another call.
    chats->setContacts(m_model);
    m_model->setPresence(PresenceBook::instance());
}

void ContactController::onSignedInUserChanged(const QString &node)
{
    m_node = node;
    m_model->clear();
    // The former user's nodes go before the new list is asked for, so they are not kept while the
    // answer is awaited.
    ContactPresence::instance()->setNodes({});
    PresenceBook::instance()->reset();
    if (!node.isEmpty())
        refresh();
}

void ContactController::refresh()
{
    Session *session = ChatController::instance()->session();
    // A request still running makes a second call do nothing, so there is one at a time.
    if (!session || !session->signedIn() || m_request)
        return;
    m_request =
        OaGet::start(session->url(QStringLiteral("/oa/org/users")), session->sessionId(), this);
    connect(m_request, &OaGet::finished, this,
            [this](const QByteArray &answer, bool transportError) {
                // Cleared before the signal, because loading() reads this pointer and listeners
                // must find it false by then.
                m_request = nullptr;
                emit loadingChanged();
                onAnswer(QString::fromUtf8(answer), transportError);
            });
    emit loadingChanged();
}

void ContactController::onAnswer(const QString &answer, bool transportError)
{
    // The session can be gone by the time the answer comes; the own user id is then empty and no
    // colleague is left out as oneself.
    Session *session = ChatController::instance()->session();
    QVector<ContactModel::Contact> contacts;
    if (transportError) {
        setErrorText(tr("无法连接服务器"));
    } else if (ContactModel::readOrgUsers(answer, session ? session->userId() : QString(),
                                          &contacts)) {
        m_model->setContacts(contacts);
        // Presence is asked of and told to these colleagues.
        QStringList nodes;
        for (const ContactModel::Contact &contact : qAsConst(contacts))
            nodes << contact.node;
        ContactPresence::instance()->setNodes(nodes);
        // A good answer takes away the error of an earlier failed try.
        setErrorText(QString());
    } else {
        setErrorText(tr("联系人列表读取失败"));
    }
}

void ContactController::setErrorText(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

QVariantList ContactController::people() const
{
    QVariantList list;
    for (const ContactModel::Contact &contact : m_model->contacts()) {
        list.append(QVariantMap{{QStringLiteral("userId"), contact.userId},
                                {QStringLiteral("name"), contact.name}});
    }
    return list;
}
