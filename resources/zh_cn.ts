<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message><source>lumora</source><translation>Lumora导航</translation></message>
    <message><source>switch</source><translation>切换用户</translation></message>
    <message><source>about</source><translation>关于</translation></message>
    <message><source>relogin</source><translation>重新登录</translation></message>
    <message><source>quit</source><translation>退出</translation></message>
    <message><source>fileio: can not attach shared Memory</source><translation>fileio: can not attach shared Memory</translation></message>
</context>
<context>
    <name>AdvancedSetting</name>
    <message><source>English</source><translation>English</translation></message>
    <message><source>中文</source><translation>中文</translation></message>
    <message><source>保存</source><translation>保存</translation></message>
    <message><source>语言选择</source><translation>语言选择</translation></message>
</context>
<context>
    <name>ChatView</name>
    <message><source>取消</source><translation>取消</translation></message>
</context>
<context>
    <name>LoginSetting</name>
    <message><source>保存</source><translation>保存</translation></message>
    <message><source>取消</source><translation>取消</translation></message>
</context>
<context>
    <name>MessageDailog</name>
    <message><source>取消</source><translation>取消</translation></message>
</context>
<context>
    <name>PersonalizedSignature</name>
    <message><source>保存</source><translation>保存</translation></message>
</context>
<context>
    <name>SelfdomSetting</name>
    <message><source>保存</source><translation>保存</translation></message>
    <message><source>取消</source><translation>取消</translation></message>
</context>
<context>
    <name>AboutDialog</name>
    <message><source>关于</source><translation>关于</translation></message>
    <message><source>版本 %1</source><translation>版本 %1</translation></message>
    <message><source>办公自动化系统的桌面伴侣</source><translation>办公自动化系统的桌面伴侣</translation></message>
</context>
<context>
    <name>ChatHeader</name>
    <message><source>群成员</source><translation>群成员</translation></message>
    <message><source>添加成员</source><translation>添加成员</translation></message>
    <message><source>移除成员</source><translation>移除成员</translation></message>
    <message><source>退出群组</source><translation>退出群组</translation></message>
    <message><source>解散群组</source><translation>解散群组</translation></message>
</context>
<context>
    <name>Composer</name>
    <message><source>表情</source><translation>表情</translation></message>
    <message><source>抖一抖</source><translation>抖一抖</translation></message>
    <message><source>输入消息，Enter 发送，Shift+Enter 换行</source><translation>输入消息，Enter 发送，Shift+Enter 换行</translation></message>
    <message><source>消息输入</source><translation>消息输入</translation></message>
    <message><source>发送</source><translation>发送</translation></message>
</context>
<context>
    <name>ContactController</name>
    <message><source>无法连接服务器</source><translation>无法连接服务器</translation></message>
    <message><source>联系人列表读取失败</source><translation>联系人列表读取失败</translation></message>
</context>
<context>
    <name>ContactList</name>
    <message><source>联系人</source><translation>联系人</translation></message>
    <message><source>未分组</source><translation>未分组</translation></message>
    <message><source>正在读取联系人…</source><translation>正在读取联系人…</translation></message>
    <message><source>没有联系人</source><translation>没有联系人</translation></message>
</context>
<context>
    <name>ConversationList</name>
    <message><source>会话</source><translation>会话</translation></message>
    <message><source>还没有会话</source><translation>还没有会话</translation></message>
</context>
<context>
    <name>CreateGroupDialog</name>
    <message><source>创建群组</source><translation>创建群组</translation></message>
    <message><source>群组名称</source><translation>群组名称</translation></message>
    <message><source>选择成员</source><translation>选择成员</translation></message>
    <message><source>取消</source><translation>取消</translation></message>
    <message><source>创建</source><translation>创建</translation></message>
    <message><source>请输入群组名称</source><translation>请输入群组名称</translation></message>
    <message><source>请选择群成员</source><translation>请选择群成员</translation></message>
</context>
<context>
    <name>EmptyChat</name>
    <message><source>选择一个会话或联系人开始聊天</source><translation>选择一个会话或联系人开始聊天</translation></message>
</context>
<context>
    <name>FileRow</name>
    <message><source>[图片]</source><translation>[图片]</translation></message>
    <message><source>[语音]</source><translation>[语音]</translation></message>
    <message><source>[文件]</source><translation>[文件]</translation></message>
</context>
<context>
    <name>GroupController</name>
    <message><source>请输入群组名称</source><translation>请输入群组名称</translation></message>
    <message><source>请选择群成员</source><translation>请选择群成员</translation></message>
    <message><source>创建群组失败</source><translation>创建群组失败</translation></message>
    <message><source>创建群组失败：%1</source><translation>创建群组失败：%1</translation></message>
</context>
<context>
    <name>GroupDelegate</name>
    <message numerus="yes"><source>%n 位成员</source><translation><numerusform>%n 位成员</numerusform></translation></message>
</context>
<context>
    <name>GroupList</name>
    <message><source>创建群组</source><translation>创建群组</translation></message>
    <message><source>群组</source><translation>群组</translation></message>
    <message><source>还没有群组</source><translation>还没有群组</translation></message>
</context>
<context>
    <name>MainView</name>
    <message><source>会话</source><translation>会话</translation></message>
    <message><source>联系人</source><translation>联系人</translation></message>
    <message><source>群组</source><translation>群组</translation></message>
</context>
<context>
    <name>MembersDialog</name>
    <message><source>添加成员</source><translation>添加成员</translation></message>
    <message><source>移除成员</source><translation>移除成员</translation></message>
    <message><source>群成员</source><translation>群成员</translation></message>
    <message><source>没有可以添加的联系人</source><translation>没有可以添加的联系人</translation></message>
    <message><source>没有成员</source><translation>没有成员</translation></message>
    <message><source>关闭</source><translation>关闭</translation></message>
    <message><source>取消</source><translation>取消</translation></message>
    <message><source>添加</source><translation>添加</translation></message>
    <message><source>移除</source><translation>移除</translation></message>
</context>
<context>
    <name>MessageList</name>
    <message><source>消息列表</source><translation>消息列表</translation></message>
</context>
<context>
    <name>MessageRules</name>
    <message><source>今天</source><translation>今天</translation></message>
    <message><source>昨天</source><translation>昨天</translation></message>
    <message><source>M月d日</source><translation>M月d日</translation></message>
    <message><source>yyyy年M月d日</source><translation>yyyy年M月d日</translation></message>
    <message><source>[抖一抖]</source><translation>[抖一抖]</translation></message>
    <message><source>[文件]</source><translation>[文件]</translation></message>
    <message><source>[图片]</source><translation>[图片]</translation></message>
    <message><source>[语音]</source><translation>[语音]</translation></message>
</context>
<context>
    <name>NetworkSettingsDialog</name>
    <message><source>网络设置</source><translation>网络设置</translation></message>
    <message><source>端口应为 1 到 65535 之间的数字</source><translation>端口应为 1 到 65535 之间的数字</translation></message>
    <message><source>内网地址</source><translation>内网地址</translation></message>
    <message><source>外网地址</source><translation>外网地址</translation></message>
    <message><source>测试地址</source><translation>测试地址</translation></message>
    <message><source>DNS地址</source><translation>DNS地址</translation></message>
    <message><source>网络选择</source><translation>网络选择</translation></message>
    <message><source>内网</source><translation>内网</translation></message>
    <message><source>外网</source><translation>外网</translation></message>
    <message><source>测试网</source><translation>测试网</translation></message>
    <message><source>即时通讯服务器</source><translation>即时通讯服务器</translation></message>
    <message><source>即时通讯端口</source><translation>即时通讯端口</translation></message>
    <message><source>取消</source><translation>取消</translation></message>
    <message><source>保存</source><translation>保存</translation></message>
</context>
<context>
    <name>NudgeRow</name>
    <message><source>你发送了一个抖一抖</source><translation>你发送了一个抖一抖</translation></message>
    <message><source>%1 给你发送了一个抖一抖</source><translation>%1 给你发送了一个抖一抖</translation></message>
</context>
<context>
    <name>ProfileController</name>
    <message><source>无法连接服务器</source><translation>无法连接服务器</translation></message>
    <message><source>签名保存失败</source><translation>签名保存失败</translation></message>
</context>
<context>
    <name>RowStateText</name>
    <message><source>发送中</source><translation>发送中</translation></message>
    <message><source>已发送</source><translation>已发送</translation></message>
    <message><source>已送达</source><translation>已送达</translation></message>
    <message><source>发送失败</source><translation>发送失败</translation></message>
</context>
<context>
    <name>SearchField</name>
    <message><source>搜索</source><translation>搜索</translation></message>
</context>
<context>
    <name>SignInForm</name>
    <message><source>账号</source><translation>账号</translation></message>
    <message><source>密码</source><translation>密码</translation></message>
    <message><source>记住密码</source><translation>记住密码</translation></message>
    <message><source>自动登录</source><translation>自动登录</translation></message>
    <message><source>系统钥匙环不可用，无法记住密码</source><translation>系统钥匙环不可用，无法记住密码</translation></message>
    <message><source>登录中…</source><translation>登录中…</translation></message>
    <message><source>登录</source><translation>登录</translation></message>
    <message><source>网络设置</source><translation>网络设置</translation></message>
    <message><source>语言</source><translation>语言</translation></message>
</context>
<context>
    <name>SignInWindow</name>
    <message><source>Lumora 登录</source><translation>Lumora 登录</translation></message>
</context>
<context>
    <name>TextRow</name>
    <message><source>重新发送</source><translation>重新发送</translation></message>
    <message><source>发送失败，点击重新发送</source><translation>发送失败，点击重新发送</translation></message>
</context>
<context>
    <name>TopBar</name>
    <message><source>在线</source><translation>在线</translation></message>
    <message><source>连接中</source><translation>连接中</translation></message>
    <message><source>离线</source><translation>离线</translation></message>
    <message><source>编辑个性签名</source><translation>编辑个性签名</translation></message>
    <message><source>个性签名</source><translation>个性签名</translation></message>
    <message><source>菜单</source><translation>菜单</translation></message>
    <message><source>退出登录</source><translation>退出登录</translation></message>
    <message><source>切换用户</source><translation>切换用户</translation></message>
    <message><source>重新登录</source><translation>重新登录</translation></message>
    <message><source>关于</source><translation>关于</translation></message>
    <message><source>退出</source><translation>退出</translation></message>
    <message><source>最小化</source><translation>最小化</translation></message>
    <message><source>最大化</source><translation>最大化</translation></message>
    <message><source>关闭窗口</source><translation>关闭窗口</translation></message>
    <message><source>关闭到托盘</source><translation>关闭到托盘</translation></message>
</context>
<context>
    <name>TrayNotifier</name>
    <message numerus="yes"><source>Lumora - %n 条未读消息</source><translation><numerusform>Lumora - %n 条未读消息</numerusform></translation></message>
    <message><source>打开</source><translation>打开</translation></message>
</context>
<context>
    <name>BrowserWindow</name>
    <message><source>Navigation</source><translation>导航</translation></message>
</context>
<context>
    <name>UpdateJob</name>
    <message><source>下载升级包失败：%1</source><translation>下载升级包失败：%1</translation></message>
    <message><source>下载的安装包是 %1，不是 Lumora 的安装包，未安装。</source><translation>下载的安装包是 %1，不是 Lumora 的安装包，未安装。</translation></message>
    <message><source>下载的文件不是有效的安装包，未安装。</source><translation>下载的文件不是有效的安装包，未安装。</translation></message>
    <message><source>升级包地址 %1 不在 OA 服务器 %2 上，已拒绝下载。</source><translation>升级包地址 %1 不在 OA 服务器 %2 上，已拒绝下载。</translation></message>
    <message><source>升级包地址无效：%1</source><translation>升级包地址无效：%1</translation></message>
    <message><source>升级包没有下载完整，请稍后重试。</source><translation>升级包没有下载完整，请稍后重试。</translation></message>
    <message><source>升级包超过 %1 MB，已停止下载。</source><translation>升级包超过 %1 MB，已停止下载。</translation></message>
    <message><source>安装包的版本 %1 不比已安装的版本 %2 新，未安装。</source><translation>安装包的版本 %1 不比已安装的版本 %2 新，未安装。</translation></message>
    <message><source>安装失败（退出码 %1）。请在终端中手动安装：
%2</source><translation>安装失败（退出码 %1）。请在终端中手动安装：
%2</translation></message>
    <message><source>尚未设置 OA 服务器地址，无法确认升级包的来源，未下载。</source><translation>尚未设置 OA 服务器地址，无法确认升级包的来源，未下载。</translation></message>
    <message><source>已取消升级，未安装。</source><translation>已取消升级，未安装。</translation></message>
    <message><source>新版本已安装，正在重新启动 Lumora…</source><translation>新版本已安装，正在重新启动 Lumora…</translation></message>
    <message><source>无法保存升级包：%1</source><translation>无法保存升级包：%1</translation></message>
    <message><source>无法创建临时文件夹，未下载。</source><translation>无法创建临时文件夹，未下载。</translation></message>
    <message><source>无法比较安装包的版本 %1，未安装。</source><translation>无法比较安装包的版本 %1，未安装。</translation></message>
    <message><source>服务器把下载转到了 OA 服务器以外的地址 %1，已停止下载。</source><translation>服务器把下载转到了 OA 服务器以外的地址 %1，已停止下载。</translation></message>
    <message><source>服务器返回错误 %1，无法下载升级包。</source><translation>服务器返回错误 %1，无法下载升级包。</translation></message>
    <message><source>正在下载新版本…</source><translation>正在下载新版本…</translation></message>
    <message><source>正在安装新版本，请在系统的对话框中确认…</source><translation>正在安装新版本，请在系统的对话框中确认…</translation></message>
    <message><source>正在检查安装包…</source><translation>正在检查安装包…</translation></message>
    <message><source>没有取得管理员权限，未安装。请在终端中手动安装：
%1</source><translation>没有取得管理员权限，未安装。请在终端中手动安装：
%1</translation></message>
    <message><source>管理员权限被拒绝，未安装。请在终端中手动安装：
%1</source><translation>管理员权限被拒绝，未安装。请在终端中手动安装：
%1</translation></message>
    <message><source>系统中没有 pkexec，无法取得管理员权限。请在终端中手动安装：
%1</source><translation>系统中没有 pkexec，无法取得管理员权限。请在终端中手动安装：
%1</translation></message>
</context>
<context>
    <name>UpdateWindow</name>
    <message><source>Lumora 升级</source><translation>Lumora 升级</translation></message>
    <message><source>下载进度</source><translation>下载进度</translation></message>
    <message><source>关闭</source><translation>关闭</translation></message>
    <message><source>升级状态</source><translation>升级状态</translation></message>
    <message><source>取消</source><translation>取消</translation></message>
    <message><source>取消升级</source><translation>取消升级</translation></message>
    <message><source>当前版本</source><translation>当前版本</translation></message>
    <message><source>当前版本：%1</source><translation>当前版本：%1</translation></message>
    <message><source>新版本</source><translation>新版本</translation></message>
    <message><source>新版本已安装，但无法重新启动 Lumora，请手动启动。</source><translation>新版本已安装，但无法重新启动 Lumora，请手动启动。</translation></message>
    <message><source>新版本：%1</source><translation>新版本：%1</translation></message>
    <message><source>新版本：下载后显示</source><translation>新版本：下载后显示</translation></message>
</context>
<context>
    <name>FileIo</name>
    <message><source>kvt</source><translation>kvt</translation></message>
    <message><source>-------------start ffplay -----------</source><translation>-------------start ffplay -----------</translation></message>
    <message><source>Images (*.jpg *.png  *.bmp *.gif *jpeg)</source><translation>图片 (*.jpg *.png  *.bmp *.gif *jpeg)</translation></message>
    <message><source>All Files(*.*)</source><translation>所有文件 (*.*)</translation></message>
</context>
<context>
    <name>SearchPage</name>
    <message><source>在“%1”中搜索</source><translation>在“%1”中搜索</translation></message>
    <message><source>搜索聊天记录</source><translation>搜索聊天记录</translation></message>
    <message><source>关闭</source><translation>关闭</translation></message>
    <message><source>关闭搜索</source><translation>关闭搜索</translation></message>
    <message><source>正在搜索…</source><translation>正在搜索…</translation></message>
    <message><source>没有找到相关的消息</source><translation>没有找到相关的消息</translation></message>
    <message><source>%1 个会话中找到 %2 条消息</source><translation>%1 个会话中找到 %2 条消息</translation></message>
    <message><source>搜索结果</source><translation>搜索结果</translation></message>
</context>
<context>
    <name>SearchResultRow</name>
    <message><source>[文件] </source><translation>[文件] </translation></message>
    <message><source>[图片] </source><translation>[图片] </translation></message>
    <message><source>打开文件</source><translation>打开文件</translation></message>
    <message><source>打开文件夹</source><translation>打开文件夹</translation></message>
</context>
<context>
    <name>SearchFilters</name>
    <message><source>会话</source><translation>会话</translation></message>
    <message><source>全部会话</source><translation>全部会话</translation></message>
    <message><source>发送人</source><translation>发送人</translation></message>
    <message><source>全部发送人</source><translation>全部发送人</translation></message>
    <message><source>只看群聊</source><translation>只看群聊</translation></message>
    <message><source>只看文件</source><translation>只看文件</translation></message>
    <message><source>开始日期</source><translation>开始日期</translation></message>
    <message><source>结束日期</source><translation>结束日期</translation></message>
</context>
<context>
    <name>SearchController</name>
    <message><source>日期应写成 2024-05-01 这样</source><translation>日期应写成 2024-05-01 这样</translation></message>
    <message><source>结束日期早于开始日期</source><translation>结束日期早于开始日期</translation></message>
</context>
<context>
    <name>SettingsPage</name>
    <message><source>本机消息记录</source><translation>本机消息记录</translation></message>
    <message><source>看过的消息保存在本机，用于离线查看和搜索；服务器上的聊天记录不受影响。</source><translation>看过的消息保存在本机，用于离线查看和搜索；服务器上的聊天记录不受影响。</translation></message>
    <message><source>退出登录时清除本机消息记录</source><translation>退出登录时清除本机消息记录</translation></message>
    <message><source>清除本机消息记录</source><translation>清除本机消息记录</translation></message>
    <message><source>已清除</source><translation>已清除</translation></message>
</context>
<context>
    <name>CaptureController</name>
    <message><source>桌面不允许截图</source><translation>桌面不允许截图</translation></message>
    <message><source>没有可用的截图服务</source><translation>没有可用的截图服务</translation></message>
    <message><source>截图服务没有回应，请稍后再试</source><translation>截图服务没有回应，请稍后再试</translation></message>
    <message><source>无法读取桌面给出的截图</source><translation>无法读取桌面给出的截图</translation></message>
</context>
<context>
    <name>LaterStart</name>
    <message><source>Lumora 已在运行，窗口已打开，但桌面没有让它到最前面</source><translation>Lumora 已在运行，窗口已打开，但桌面没有让它到最前面</translation></message>
</context>
<context>
    <name>ChatTools</name>
    <message><source>正在等待桌面截图…</source><translation>正在等待桌面截图…</translation></message>
</context>
<context>
    <name>SettingsPage</name>
    <message><source>截图快捷键</source><translation>截图快捷键</translation></message>
    <message><source>Ctrl+Alt+A，在 Lumora 窗口中可用；此桌面不允许程序使用全局快捷键</source><translation>Ctrl+Alt+A，在 Lumora 窗口中可用；此桌面不允许程序使用全局快捷键</translation></message>
    <message><source>Ctrl+Alt+A，在 Lumora 窗口中可用</source><translation>Ctrl+Alt+A，在 Lumora 窗口中可用</translation></message>
</context>
</TS>
