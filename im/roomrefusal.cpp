#include "im/roomrefusal.h"

#include <gloox/gloox.h>

#include <QCoreApplication>

namespace {

} // namespace

namespace RoomRefusal {

QString reasonOf(int stanzaError)
{
    switch (stanzaError) {
    case gloox::StanzaErrorRegistrationRequired:
        return QCoreApplication::translate("RoomRefusal", "你不是该群的成员");
    case gloox::StanzaErrorForbidden:
        return QCoreApplication::translate("RoomRefusal", "你已被禁止进入该群");
    case gloox::StanzaErrorItemNotFound:
        return QCoreApplication::translate("RoomRefusal", "该群尚未设置完成或已不存在");
    case gloox::StanzaErrorGone:
        return QCoreApplication::translate("RoomRefusal", "该群已被解散");
    case gloox::StanzaErrorNotAuthorized:
        return QCoreApplication::translate("RoomRefusal", "进入该群需要密码");
    case gloox::StanzaErrorServiceUnavailable:
        return QCoreApplication::translate("RoomRefusal", "该群人数已满或服务暂不可用");
    case gloox::StanzaErrorConflict:
        return QCoreApplication::translate("RoomRefusal", "该群中已有同名的成员");
    case gloox::StanzaErrorNotAllowed:
        return QCoreApplication::translate("RoomRefusal", "服务器不允许进入该群");
    case gloox::StanzaErrorRemoteServerTimeout:
    case gloox::StanzaErrorRemoteServerNotFound:
    case gloox::StanzaErrorInternalServerError:
        return QCoreApplication::translate("RoomRefusal", "群服务暂时无法访问");
    default:
        return QCoreApplication::translate("RoomRefusal", "服务器拒绝了进入该群的请求");
    }
}

} // namespace RoomRefusal
