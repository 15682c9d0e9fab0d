#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QVariant>

#include "ui/attachmentsource.h"
#include "ui/session.h"

class TransferItem;
class TransferModel;

// Every upload and download of the signed-in user: chat files, pictures and voice sent
// through ChatTransferFile, received ones fetched through DownLoadManager one at a time, and
// browser downloads the web part reports. Each is a TransferItem, listed in the transfer
// centre's model and found by the chat message's uuid for its bubble.
class TransferController : public QObject, public AttachmentSource
{
    Q_OBJECT
    Q_PROPERTY(Session *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(TransferModel *model READ model CONSTANT)

public:
    static TransferController *instance();
    explicit TransferController(QObject *parent = nullptr);
    ~TransferController() override;

    Session *session() const { return m_session; }
    void setSession(Session *session);
    TransferModel *model() const { return m_model; }

    // Uploads a local file (a path or a file: URL) for the conversation peer, as the chat
    // message uuid (a new uuid when empty). A file that cannot be read is listed as failed
    // with the reason. Returns the item, or null when there is nothing to send.
    Q_INVOKABLE TransferItem *sendFile(const QString &pathOrUrl, const QString &peer,
                                       const QString &uuid = QString());
    // Uploads every local file of a drop or a paste: a list of URLs or paths, or a text of
    // URLs one a line. Returns the items started.
    Q_INVOKABLE QVariantList sendFiles(const QVariant &urls, const QString &peer);
    // Fetches a received file into the cache unless it is there already (then the item is
    // finished at once, with the recorded path). fileType "1" file, "2" picture, "3" voice.
    Q_INVOKABLE TransferItem *receive(const QString &url, const QString &fileName,
                                      const QString &fileType, const QString &sendTime,
                                      const QString &jid, const QString &uuid);
    // Opens a received file: at once when it is on disk, else when its download has ended.
    Q_INVOKABLE TransferItem *openReceived(const QString &url, const QString &fileName,
                                           const QString &fileType, const QString &sendTime,
                                           const QString &jid, const QString &uuid);
    // A local file as an image source of the thumbnail provider, or as a file URL.
    Q_INVOKABLE QString thumbnailSource(const QString &path) const;
    Q_INVOKABLE QString fileUrl(const QString &path) const;
    // Copies a file to a place the user chose in a save dialog (which asked before
    // replacing); the target is replaced only by a whole copy.
    Q_INVOKABLE bool copyTo(const QString &path, const QString &targetPathOrUrl) const;
    // Where the save dialog of a picture starts: the file-save folder and the picture's own
    // name with its extension, as a file URL.
    Q_INVOKABLE QString pictureSaveProposal(const QString &path) const;
    // Saves a copy of a picture where the user chose; a chosen name without an extension
    // gets the picture's. Returns the path written, empty when the copy failed.
    Q_INVOKABLE QString savePictureCopy(const QString &path, const QString &targetPathOrUrl) const;
    // Asks where to save a copy of a picture (starting at pictureSaveProposal) and saves it:
    // "saved" is the path written, "failed" true when the copy could not be written; both
    // empty when the user cancelled.
    Q_INVOKABLE QVariantMap savePictureAs(const QString &path) const;
    // name with the extension of an image format ("png", "jpeg") unless it has one already.
    static QString withPictureSuffix(const QString &name, const QByteArray &format);
    // The item of a chat message, or null (a chat's row has it as its transfer role; a
    // search result asks again whenever transferChanged names its message).
    Q_INVOKABLE TransferItem *item(const QString &uuid) const;
    Q_INVOKABLE TransferItem *itemById(int transferId) const;

    Q_INVOKABLE bool cancel(int transferId);
    Q_INVOKABLE bool retry(int transferId);
    // Takes the row out of the transfer centre (a running transfer is cancelled first).
    Q_INVOKABLE bool remove(int transferId);
    Q_INVOKABLE bool openFile(int transferId);
    Q_INVOKABLE bool openFolder(int transferId);
    // Opens a file on this computer that no transfer of this session holds (a received file
    // known from the record), or its folder.
    // A failure names uuid, the chat message the file belongs to, when it is given.
    Q_INVOKABLE bool openLocal(const QString &path, bool folder, const QString &uuid = QString());
    // What a row says when no program could open a file or a folder.
    static QString noProgramText(bool folder);
    // Copies the file where the user chooses (the save dialog asks before replacing).
    Q_INVOKABLE bool saveAs(int transferId);

    // A download of the embedded browser, listed here; the web part reports its progress
    // and end through the item (with now() as the clock) and hears cancelRequested.
    TransferItem *addBrowserDownload(const QString &fileName, const QString &path,
                                     const QString &url);
    qint64 now() const { return m_clock.elapsed(); }
    // Lists a download the embedded browser accepted into path and follows it (the engine's
    // download object: see BrowserDownloads).
    TransferItem *trackBrowserDownload(QObject *download, const QString &path);

    // The upload address of the session's OA server.
    QString uploadUrl() const;

    // For the chats' message models.
    TransferItem *transferOf(const QString &uuid) const override { return item(uuid); }
    void fetchAttachment(const ChatRow &row, const QVariantMap &info, bool open) override;
    void openAttachment(const ChatRow &row, const QString &localPath, bool folder) override;

signals:
    void sessionChanged();
    // An upload began (a chat's file, picture, capture or voice message).
    void uploadStarted(TransferItem *item);
    // The OA server took an upload: msgType 1 file, 2 picture, 3 voice, and its answer,
    // which is the chat message's data.
    void uploadFinished(const QString &peer, const QString &uuid, int msgType,
                        const QString &answer, const QString &filePath);
    // The user cancelled a browser download.
    void cancelRequested(TransferItem *item);
    // The user retried a browser download.
    void retryRequested(TransferItem *item);
    // Opening path (or its folder) did nothing: text says why, in plain words. uuid is the
    // chat message of the file ("" when not known); the item of the transfer, when there is
    // one, has the text as its openError too.
    void openFailed(const QString &path, const QString &uuid, const QString &text);
    // The transfer of chat message uuid began, ended, or has its file somewhere else now
    // (not every progress report).
    void transferChanged(const QString &uuid);

private:
    TransferItem *newItem(int direction, int kind, const QString &uuid, const QString &fileName,
                          const QString &filePath, const QString &peer, const QString &url,
                          const QString &sendTime);
    void list(TransferItem *item);
    void startUpload(TransferItem *item);
    void openPath(TransferItem *item, const QString &path, bool folder, const QString &uuid);
    void queueDownload(TransferItem *item);
    void pumpDownloads();
    void onDownloadProgress(qlonglong done, qlonglong total);
    void onDownloadFinished(int code, const QString &fileName, const QString &jid);
    void onDownloadError();
    void endActive();
    void clear();

    QPointer<Session> m_session;
    TransferModel *m_model = nullptr;
    QElapsedTimer m_clock;
    int m_nextId = 1;
    QHash<int, TransferItem *> m_items;
    QHash<QString, TransferItem *> m_byUuid;
    QHash<TransferItem *, QPointer<QObject>> m_uploads;
    QQueue<QPointer<TransferItem>> m_downloads;
    QPointer<TransferItem> m_active;
    bool m_activeCancelled = false;
    QHash<TransferItem *, bool> m_openWhenDone;
};
