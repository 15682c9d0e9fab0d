#pragma once

#include <QObject>
#include <QString>

class ChatController;
class TransferController;
class TransferItem;

// Puts every upload of a chat into its conversation: the message row appears (sending) when
// the upload starts, is marked failed when it fails and sending again when it is retried,
// and goes out as a file, picture or voice message with the server's answer once accepted.
class ChatAttachments : public QObject
{
    Q_OBJECT
public:
    ChatAttachments(TransferController *transfers, ChatController *chats,
                    QObject *parent = nullptr);

    // The row kind for a file: pictures and voice recordings by their extension.
    static int kindOf(const QString &fileName);

private:
    void onStarted(TransferItem *item);
    void onFinished(const QString &peer, const QString &uuid, int msgType, const QString &answer,
                    const QString &filePath);

    TransferController *m_transfers;
    ChatController *m_chats;
};
