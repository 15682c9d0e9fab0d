#include "ui/chatattachments.h"

#include "media/wavreader.h"
#include "ui/chatcontroller.h"
#include "ui/messagemodel.h"
#include "ui/transfercontroller.h"
#include "ui/transferitem.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

ChatAttachments::ChatAttachments(TransferController *transfers, ChatController *chats,
                                 QObject *parent)
    : QObject(parent), m_transfers(transfers), m_chats(chats)
{
    connect(m_chats, &ChatController::modelMade, this,
            [this](const QString &, MessageModel *model) {
                model->setAttachmentSource(m_transfers);
                connect(m_transfers, &TransferController::transferChanged, model,
                        &MessageModel::transferChanged);
            });
    connect(m_transfers, &TransferController::uploadStarted, this, &ChatAttachments::onStarted);
    connect(m_transfers, &TransferController::uploadFinished, this, &ChatAttachments::onFinished);
}

// Just the last extension counts, in either case: "a.PNG" is a picture, "a.png.zip" a plain file.
int ChatAttachments::kindOf(const QString &fileName)
{
    static const QStringList pictures = {"png", "jpg", "jpeg", "gif", "bmp", "webp"};
    static const QStringList voices = {"wav", "amr"};
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (pictures.contains(suffix))
        return ChatRow::Image;
    if (voices.contains(suffix))
        return ChatRow::Voice;
    return ChatRow::File;
}

void ChatAttachments::onStarted(TransferItem *item)
{
    const QString key = item->peer();
    if (key.isEmpty())
        return;
    const bool current = key == m_chats->currentKey();
    // Rooms are addressed by their JID, people by their node.
    const bool isGroup = current ? m_chats->currentIsGroup() : key.contains(QLatin1Char('@'));
    const QString title = current ? m_chats->currentTitle() : key;
    ChatRow row;
    row.uuid = item->uuid();
    row.kind = ChatRow::Kind(kindOf(item->fileName()));
    row.text = item->fileName();
    QJsonObject local{{QStringLiteral("file_name"), item->fileName()},
                      {QStringLiteral("file_size"), QFileInfo(item->filePath()).size()},
                      {QStringLiteral("local_path"), item->filePath()}};
    // Our own voice row shows its length as the receiver's does: whole seconds, rounded up.
    if (row.kind == ChatRow::Voice) {
        QFile file(item->filePath());
        if (file.open(QIODevice::ReadOnly)) {
            const qint64 ms = WavReader::read(&file).durationMs();
            local.insert(QStringLiteral("voice_time"), int((qMax<qint64>(ms, 0) + 999) / 1000));
        }
    }
    row.payload = QString::fromUtf8(QJsonDocument(local).toJson(QJsonDocument::Compact));
    row.outgoing = true;
    row.state = item->state() == TransferItem::Failed ? ChatRow::Failed : ChatRow::Sending;
    row.sendTime = QDateTime::currentSecsSinceEpoch();
    Session *session = m_chats->session();
    row.senderId = session ? session->node() : QString();
    row.senderName = session ? session->displayName() : QString();
    m_chats->showAttachment(key, isGroup, title, row);

    QPointer<TransferItem> guard(item);
    connect(item, &TransferItem::changed, this, [this, guard, key]() {
        if (!guard)
            return;
        MessageModel *model = m_chats->model(key);
        if (guard->state() == TransferItem::Failed || guard->state() == TransferItem::Cancelled)
            model->setState(guard->uuid(), ChatRow::Failed, guard->errorText());
        else if (guard->state() == TransferItem::Running)
            model->setState(guard->uuid(), ChatRow::Sending);
    });
}

void ChatAttachments::onFinished(const QString &peer, const QString &uuid, int msgType,
                                 const QString &answer, const QString &filePath)
{
    // find() gives a pointer into the model, or null when the row is no longer there. The row is
    // copied before it is altered, so the model's own row is not changed here.
    const ChatRow *shown = m_chats->model(peer)->find(uuid);
    ChatRow row = shown ? *shown : ChatRow();
    row.uuid = uuid;
    // The kind follows the type the upload was made with, not the file name; a number other than 2
    // or 3 is sent as a file.
    row.kind = msgType == 2 ? ChatRow::Image : msgType == 3 ? ChatRow::Voice : ChatRow::File;
    if (row.text.isEmpty())
        row.text = QFileInfo(filePath).fileName();
    row.payload = answer;
    // The row keeps its uuid, so sendRow finds it in the model and adds no second one.
    m_chats->sendAttachment(peer, row);
}
