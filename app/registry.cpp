#include "app/registry.h"

#include "im/loginserver.h"
#include "im/register.h"
#include "im/singlechat.h"
#include "im/talkroomintface.h"
#include "media/chattransferfile.h"
#include "media/chatvoicemessage.h"
#include "media/downloadmanager.h"
#include "media/screenshot.h"
#include "oaclient/chatgetuserinfo.h"
#include "oaclient/chatmessagefromserver.h"
#include "oaclient/chatmessagetoserver.h"
#include "oaclient/conversationlist.h"
#include "oaclient/getclientversion.h"
#include "oaclient/loginwebserver.h"
#include "oaclient/logoutwebserver.h"
#include "oaclient/parsehtml.h"
#include "shell/fileio.h"
#include "shell/translator.h"
#include "shell/trayiconupdate.h"
#include "ui/appscontroller.h"
#include "ui/capturecontroller.h"
#include "ui/chatattachments.h"
#include "ui/chatcontroller.h"
#include "ui/chatrow.h"
#include "ui/contactcontroller.h"
#include "ui/contactmodel.h"
#include "ui/conversationcontroller.h"
#include "ui/conversationmodel.h"
#include "ui/draftstore.h"
#include "ui/groupcontroller.h"
#include "ui/groupmodel.h"
#include "ui/messagemodel.h"
#include "ui/presencewatch.h"
#include "ui/profilecontroller.h"
#include "ui/sceneretranslator.h"
#include "ui/searchcontroller.h"
#include "ui/searchfiltermodel.h"
#include "ui/searchmodel.h"
#include "ui/session.h"
#include "ui/settingscontroller.h"
#include "ui/signincontroller.h"
#include "ui/transfercontroller.h"
#include "ui/transferitem.h"
#include "ui/transfermodel.h"
#include "ui/traynotifier.h"
#include "ui/updatecontroller.h"
#include "ui/voicecontroller.h"
#include "web/browserdownloads.h"
#include "web/interface.h"
#include "web/transdata.h"
#include "web/webieplatform.h"
#include "web/webrunplatform.h"

#include <QtQml>

namespace {

// Each type's class name is both its module URI and its type name, at version 1.0.
template <typename T> void registerType(const char *name)
{
    // With "FileIo", a scene file writes "import FileIo 1.0" and can then create a FileIo element.
    // QML makes these objects itself, so T needs a default constructor, and each element is an
    // object apart from those start-up makes for its own use.
    qmlRegisterType<T>(name, 1, 0, name);
}

// The scene's model types: typed in QML, made and owned by the C++ controllers.
void registerSceneTypes()
{
    const QString owned = QStringLiteral("made by the scene's controllers");
    qmlRegisterUncreatableType<MessageModel>("Lumora.Models", 1, 0, "MessageModel", owned);
    qmlRegisterUncreatableType<ConversationModel>("Lumora.Models", 1, 0, "ConversationModel",
                                                  owned);
    qmlRegisterUncreatableType<ContactModel>("Lumora.Models", 1, 0, "ContactModel", owned);
    qmlRegisterUncreatableType<GroupModel>("Lumora.Models", 1, 0, "GroupModel", owned);
    qmlRegisterUncreatableType<SearchFilterModel>("Lumora.Models", 1, 0, "SearchFilterModel",
                                                  owned);
    qmlRegisterUncreatableType<Session>("Lumora.Models", 1, 0, "Session", owned);
    SignInController::registerForQml();
    qmlRegisterType<PresenceWatch>("Lumora.Models", 1, 0, "PresenceWatch");
    qmlRegisterUncreatableType<SearchModel>("Lumora.Models", 1, 0, "SearchModel", owned);
    ChatRow::registerForQml();
}

// The transfer types the scene sees through the transfer controller.
void registerTransferTypes()
{
    // A separate module from the models, so a scene file needs "import Lumora.Transfers 1.0" to
    // name these two types.
    const QString owned = QStringLiteral("made by the transfer controller");
    qmlRegisterUncreatableType<TransferItem>("Lumora.Transfers", 1, 0, "TransferItem", owned);
    qmlRegisterUncreatableType<TransferModel>("Lumora.Transfers", 1, 0, "TransferModel", owned);
}

// The transfers of the signed-in user, whose chat uploads become messages of their chats.
QObject *transferController()
{
    TransferController *transfers = TransferController::instance();
    // The missing session marks the first call. Once a session is set, later calls skip the block
    // and only return the controller. Without this check a second call would make another
    // ChatAttachments and repeat the connection below, and Qt would then call trackBrowserDownload
    // twice for one accepted download.
    if (!transfers->session()) {
        transfers->setSession(SignInController::instance()->session());
        new ChatAttachments(transfers, ChatController::instance(), transfers);
        QObject::connect(BrowserDownloads::instance(), &BrowserDownloads::accepted, transfers,
                         &TransferController::trackBrowserDownload);
    }
    return transfers;
}

// Unlike transferController this has no first-call check: each call sets the session again, which
// adds no connection or object here. The session is set before the controller is returned, so the
// scene gets it with its session already in place.
QObject *appsController()
{
    AppsController *apps = AppsController::instance();
    apps->setSession(SignInController::instance()->session());
    return apps;
}

// Works as appsController does, fetching the session through SignInController::instance() itself,
// so it does not depend on the "signIn" entry having been read first.
QObject *updateController()
{
    UpdateController *updates = UpdateController::instance();
    updates->setSession(SignInController::instance()->session());
    return updates;
}

} // namespace

const QVector<ContextProperty> &contextProperties()
{
    static const QVector<ContextProperty> table = {
        {"talkRoomIntface", []() -> QObject * { return TalkRoomIntface::instance(); }},
        // The capture window is a widget window; nothing of the sign-in window uses it.
        {"screenshot", []() -> QObject * { return CaptureController::instance()->screenShot(); },
         true},
        {"translator", []() -> QObject * { return Translator::instance(); }},
        {"register", []() -> QObject * { return Register::instance(); }},
        {"loginServer", []() -> QObject * { return LoginServer::instance(); }},
        {"singleChat", []() -> QObject * { return SingleChat::instance(); }},
        {"chatTransferFile", []() -> QObject * { return ChatTransferFile::instance(); }},
        {"downLoadManager", []() -> QObject * { return DownLoadManager::instance(); }},
        {"chatGetUserInfo", []() -> QObject * { return ChatGetUserInfo::instance(); }},
        {"chatVoiceMessage", []() -> QObject * { return ChatVoiceMessage::instance(); }},
        {"chatMessageToServer", []() -> QObject * { return ChatMessageToServer::instance(); }},
        {"logoutWebServer", []() -> QObject * { return LogoutWebServer::instance(); }},
        {"chatMessageFromServer", []() -> QObject * { return ChatMessageFromServer::instance(); }},
        {"conversationList", []() -> QObject * { return ConversationList::instance(); }},
        {"parseHtml", []() -> QObject * { return ParseHtml::instance(); }},
        {"transData", []() -> QObject * { return TransData::instance(); }},
        {"signIn", []() -> QObject * { return SignInController::instance(); }},
        {"chats", []() -> QObject * { return ChatController::instance(); }},
        {"drafts", []() -> QObject * { return DraftStore::instance(); }},
        {"conversations", []() -> QObject * { return ConversationController::instance(); }},
        {"contacts", []() -> QObject * { return ContactController::instance(); }},
        {"groups", []() -> QObject * { return GroupController::instance(); }},
        {"profile", []() -> QObject * { return ProfileController::instance(); }},
        {"notifier", []() -> QObject * { return TrayNotifier::instance(); }},
        {"sceneLanguage", []() -> QObject * { return SceneRetranslator::instance(); }},
        {"transfers", transferController},
        {"voice", []() -> QObject * { return VoiceController::instance(); }},
        {"capture", []() -> QObject * { return CaptureController::instance(); }},
        {"updates", updateController},
        {"apps", appsController},
        {"settings", []() -> QObject * { return SettingsController::instance(); }},
        {"messageSearch", []() -> QObject * { return SearchController::instance(); }},
    };
    return table;
}

// Must run before the engine loads a scene file that imports one of these modules, since an import
// of an unregistered module fails the load. The string given to registerType is what QML sees, so
// it has to match the scene's spelling exactly, as in "GetClientversion" with its small v.
void registerQmlTypes()
{
    registerType<FileIo>("FileIo");
    registerType<TrayIconUpdate>("TrayIconUpdate");
    registerType<LoginWebServer>("LoginWebServer");
    registerType<Interface>("Interface");
    registerType<WebIEPlatform>("WebIEPlatform");
    registerType<WebRunPlatform>("WebRunPlatform");
    registerType<GetClientversion>("GetClientversion");
    registerSceneTypes();
    registerTransferTypes();
}
