/*
 * Maps each gloox connection error to a fixed Chinese message that starts with the name of a
 * LoginServer method and ends in a line break, ready to be written out as it stands.
 */
#include "im/connectionerrortext.h"

// The texts are string literals, so the pointer stays valid for the whole run and must not be
// freed. Some hold a second line break in the middle, so one message can span two lines.
const char *connectionErrorText(gloox::ConnectionError e)
{
    switch (e) {
    case gloox::ConnNoError:
        return "LoginServer::onlResourceBindError 不是真正的错误\n一切都很好\n";
    case gloox::ConnStreamError:
        return "LoginServer::onResourceBindError 发生流错误\n流已经关闭了\n";
    case gloox::ConnStreamVersionError:
        return "LoginServer::onResourceBindError 输入流的版本不支持\n";
    case gloox::ConnStreamClosed:
        return "LoginServer::onResourceBindError 流已关闭(由服务器关闭)\n";
    case gloox::ConnProxyAuthRequired:
        return "LoginServer::onResourceBindError HTTP和SOCKS5代理需要认证\n";
    case gloox::ConnProxyAuthFailed:
        return "LoginServer::onResourceBindError SOCKS5代理服务器身份验证失败\n";
    case gloox::ConnProxyNoSupportedAuth:
        return "LoginServer::onResourceBindError HTTP和SOCKS5代理需要一个不受支持的认证机制\n";
    case gloox::ConnIoError:
        return "LoginServer::onResourceBindError 发生I/O错误\n";
    case gloox::ConnParseError:
        return "LoginServer::onResourceBindError 发生xml解析错误\n";
    case gloox::ConnConnectionRefused:
        return "LoginServer::onResourceBindError 服务器拒绝了连接(套接字级别)\n";
    case gloox::ConnDnsError:
        return "LoginServer::onResourceBindError 解决服务器的主机名失败了\n";
    case gloox::ConnOutOfMemory:
        return "LoginServer::onResourceBindError 内存不足\n";
    case gloox::ConnNoSupportedAuth:
        return "LoginServer::onResourceBindError "
               "认证机制的服务器提供了不支持或服务器没有提供认证机制在所有\n";
    case gloox::ConnTlsFailed:
        return "LoginServer::onResourceBindError 无法验证服务器的证书或TLS握手没有成功完成\n";
    case gloox::ConnTlsNotAvailable:
        return "LoginServer::onResourceBindError "
               "服务器没有提供TLS，而它被设置为必需的，或者TLS没有编译\n";
    case gloox::ConnCompressionFailed:
        return "LoginServer::onResourceBindError 谈判/初始化压缩失败\n";
    case gloox::ConnAuthenticationFailed:
        return "LoginServer::onResourceBindError 身份验证失败\n用户名/密码错误或帐户不存在\n";
    case gloox::ConnUserDisconnected:
        return "LoginServer::onResourceBindError 用户(或更高级别的协议)请求断开连接\n";
    case gloox::ConnNotConnected:
        return "LoginServer::onResourceBindError 有没有有效的连接\n";
    }
    // Reached only by a value outside the cases above. Callers have to check for null before using
    // the result as text. Without a default label, a compiler that warns about unhandled
    // enumerators can point out an error code that a newer gloox adds.
    return nullptr;
}
