/*
 * Declares the shared controller that fetches the colleagues and offers them to the scene in two
 * forms: source is the whole list, model the same list behind a search filter. Both live as long
 * as the controller, which is why their properties are constant.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>

class ContactModel;
class OaGet;
class SearchFilterModel;

// The organisation's users from the OA server, asked when a session starts.
class ContactController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(SearchFilterModel *model READ model CONSTANT)
    Q_PROPERTY(ContactModel *source READ source CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    static ContactController *instance();
    explicit ContactController(QObject *parent = nullptr);

    SearchFilterModel *model() const { return m_filter; }
    ContactModel *source() const { return m_model; }
    // Derived from the request pointer, so there is no separate flag to keep in step with it.
    bool loading() const { return !m_request.isNull(); }
    QString errorText() const { return m_errorText; }

    Q_INVOKABLE void refresh();
    // [{userId, name}] of every colleague, for pickers.
    Q_INVOKABLE QVariantList people() const;
    void onAnswer(const QString &answer, bool transportError);

signals:
    void loadingChanged();
    void errorTextChanged();

private:
    void onSignedInUserChanged(const QString &node);
    void setErrorText(const QString &text);

    ContactModel *m_model;
    SearchFilterModel *m_filter;
    // Becomes null by itself if the request object is destroyed, so it cannot dangle.
    QPointer<OaGet> m_request;
    QString m_node;
    QString m_errorText;
};
