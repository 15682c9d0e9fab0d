#pragma once

#include <QObject>

// The signed-in user's own card in the top bar: the personal signature, read from the
// sign-in answer and saved to the OA server.
class ProfileController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString signature READ signature NOTIFY signatureChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    static ProfileController *instance();
    explicit ProfileController(QObject *parent = nullptr);

    QString signature() const { return m_signature; }
    bool saving() const { return m_saving; }
    QString errorText() const { return m_errorText; }

    // Sends the signature the user userId typed to the server; the shown one changes when
    // the server took it. Nothing is sent when userId is not the signed-in user (an edit
    // begun before another user signed in) or the text is the saved signature.
    Q_INVOKABLE void saveSignature(const QString &text, const QString &userId);
    void onAnswer(const QString &answer, int flag);

    static constexpr int kSignatureFlag = 7;

signals:
    void signatureChanged();
    void savingChanged();
    void errorTextChanged();

private:
    void onSessionChanged();
    void setSaving(bool saving);
    void setErrorText(const QString &text);

    QString m_signature;
    QString m_pending;
    bool m_saving = false;
    QString m_errorText;
};
