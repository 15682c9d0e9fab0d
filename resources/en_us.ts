<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AdvancedSetting</name>
    <message><source>English</source><translation>English</translation></message>
    <message><source>中文</source><translation>China</translation></message>
    <message><source>保存</source><translation>Save</translation></message>
    <message><source>语言选择</source><translation>Selected</translation></message>
</context>
<context>
    <name>ChatView</name>
    <message><source>取消</source><translation>Cancel</translation></message>
</context>
<context>
    <name>LoginSetting</name>
    <message><source>保存</source><translation>Save</translation></message>
    <message><source>取消</source><translation>Cancel</translation></message>
</context>
<context>
    <name>MessageDailog</name>
    <message><source>取消</source><translation>Cancel</translation></message>
</context>
<context>
    <name>PersonalizedSignature</name>
    <message><source>保存</source><translation>Save</translation></message>
</context>
<context>
    <name>SelfdomSetting</name>
    <message><source>保存</source><translation>Save</translation></message>
    <message><source>取消</source><translation>Cancel</translation></message>
</context>
<context>
    <name>CredentialStore</name>
    <message><source>没有保存的密码</source><translation>No password saved</translation></message>
    <message><source>系统密钥环拒绝访问</source><translation>The keyring refused access</translation></message>
    <message><source>系统密钥环不可用</source><translation>No keyring available</translation></message>
    <message><source>系统密钥环出错</source><translation>The keyring failed</translation></message>
</context>
<context>
    <name>SignInController</name>
    <message><source>正在登录…</source><translation>Signing in…</translation></message>
    <message><source>请输入账号</source><translation>Enter your account</translation></message>
    <message><source>请输入密码</source><translation>Enter your password</translation></message>
    <message><source>请先在网络设置中填写服务器地址</source><translation>Enter the server address in the network settings first</translation></message>
    <message><source>该用户已在本机登录</source><translation>This user is already signed in on this computer</translation></message>
    <message><source>无法确认该用户是否已在本机登录，请稍后再试。</source><translation>Cannot tell whether this user is already signed in on this computer. Please try again later.</translation></message>
    <message><source>无法连接服务器</source><translation>Cannot reach the server</translation></message>
    <message><source>无法连接即时通讯服务器</source><translation>Cannot reach the chat server</translation></message>
    <message><source>即时通讯服务拒绝登录</source><translation>The chat server refused the sign-in</translation></message>
    <message><source>系统密钥环不可用，无法记住密码</source><translation>No keyring available: the password cannot be remembered</translation></message>
    <message><source>，无法记住密码</source><translation>: the password cannot be remembered</translation></message>
    <message><source>即时通讯端口应为1到65535之间的数字</source><translation>The chat port must be a number from 1 to 65535</translation></message>
    <message><source>请选择网络</source><translation>Choose a network</translation></message>
</context>
<context>
    <name>SignInRules</name>
    <message><source>密码错误</source><translation>Wrong password</translation></message>
    <message><source>无法连接服务器</source><translation>Cannot reach the server</translation></message>
    <message><source>服务器应答无法识别</source><translation>The server's answer cannot be read</translation></message>
    <message><source>无法连接即时通讯服务器</source><translation>Cannot reach the chat server</translation></message>
    <message><source>即时通讯服务拒绝登录</source><translation>The chat server refused the sign-in</translation></message>
    <message><source>即时通讯服务器的证书不受信任</source><translation>The chat server's certificate is not trusted</translation></message>
    <message><source>即时通讯服务器的证书属于另一个名字</source><translation>The chat server's certificate is for another name</translation></message>
    <message><source>无法与即时通讯服务器建立加密连接</source><translation>Cannot set up an encrypted connection to the chat server</translation></message>
    <message><source>即时通讯服务器不提供加密连接</source><translation>The chat server offers no encrypted connection</translation></message>
    <message><source>服务器出错（HTTP %1）</source><translation>The server failed (HTTP %1)</translation></message>
    <message><source>服务器无响应</source><translation>The server does not answer</translation></message>
    <message><source>服务器应答不完整</source><translation>The server's answer was cut short</translation></message>
    <message><source>服务器应答无效</source><translation>The server's answer is not valid</translation></message>
</context>
<context>
    <name>AboutDialog</name>
    <message><source>关于</source><translation>About</translation></message>
    <message><source>版本 %1</source><translation>Version %1</translation></message>
    <message><source>办公自动化系统的桌面伴侣</source><translation>The desktop companion of the office system</translation></message>
</context>
<context>
    <name>ChatHeader</name>
    <message><source>群成员</source><translation>Members</translation></message>
    <message><source>添加成员</source><translation>Add members</translation></message>
    <message><source>移除成员</source><translation>Remove members</translation></message>
    <message><source>退出群组</source><translation>Leave group</translation></message>
    <message><source>解散群组</source><translation>Dismiss group</translation></message>
</context>
<context>
    <name>Composer</name>
    <message><source>表情</source><translation>Emoji</translation></message>
    <message><source>抖一抖</source><translation>Nudge</translation></message>
    <message><source>输入消息，Enter 发送，Shift+Enter 换行</source><translation>Type a message; Enter sends, Shift+Enter starts a new line</translation></message>
    <message><source>消息输入</source><translation>Message</translation></message>
    <message><source>发送</source><translation>Send</translation></message>
    <message><source>刚抖过，请稍候再试</source><translation>Just nudged; try again in a moment</translation></message>
</context>
<context>
    <name>ContactController</name>
    <message><source>无法连接服务器</source><translation>Cannot reach the server</translation></message>
    <message><source>联系人列表读取失败</source><translation>Could not read the contact list</translation></message>
</context>
<context>
    <name>ContactList</name>
    <message><source>联系人</source><translation>Contacts</translation></message>
    <message><source>未分组</source><translation>No department</translation></message>
    <message><source>正在读取联系人…</source><translation>Reading contacts…</translation></message>
    <message><source>没有联系人</source><translation>No contacts</translation></message>
</context>
<context>
    <name>ConversationList</name>
    <message><source>会话</source><translation>Chats</translation></message>
    <message><source>还没有会话</source><translation>No chats yet</translation></message>
</context>
<context>
    <name>CreateGroupDialog</name>
    <message><source>创建群组</source><translation>New group</translation></message>
    <message><source>群组名称</source><translation>Group name</translation></message>
    <message><source>选择成员</source><translation>Choose members</translation></message>
    <message><source>取消</source><translation>Cancel</translation></message>
    <message><source>创建</source><translation>Create</translation></message>
    <message><source>请输入群组名称</source><translation>Enter a group name</translation></message>
    <message><source>请选择群成员</source><translation>Choose at least one member</translation></message>
</context>
<context>
    <name>EmptyChat</name>
    <message><source>选择一个会话或联系人开始聊天</source><translation>Choose a chat or a contact to start</translation></message>
</context>
<context>
    <name>FileRow</name>
    <message><source>[图片]</source><translation>[Picture]</translation></message>
    <message><source>[语音]</source><translation>[Voice]</translation></message>
    <message><source>[文件]</source><translation>[File]</translation></message>
</context>
<context>
    <name>GroupController</name>
    <message><source>请输入群组名称</source><translation>Enter a group name</translation></message>
    <message><source>请选择群成员</source><translation>Choose at least one member</translation></message>
    <message><source>创建群组失败</source><translation>Could not create the group</translation></message>
    <message><source>创建群组失败：%1</source><translation>Could not create the group: %1</translation></message>
    <message><source>无法进入该群：%1。稍后会自动重试，在此之前消息无法发出。</source><translation>Cannot enter the group: %1. It is tried again shortly; until then no message can be sent.</translation></message>
    <message><source>已进入该群，可以发送消息了</source><translation>In the group again: messages can be sent</translation></message>
    <message><source>%1，不会再收到该群的消息</source><translation>%1; no more messages of this group will arrive</translation></message>
    <message><source>网络连接已断开，无法退出群组，请稍后再试</source><translation>The connection is down: the group cannot be left now. Please try again later</translation></message>
    <message><source>网络连接已断开，无法解散群组，请稍后再试</source><translation>The connection is down: the group cannot be dissolved now. Please try again later</translation></message>
</context>
<context>
    <name>GroupDelegate</name>
    <message numerus="yes"><source>%n 位成员</source><translation><numerusform>%n member</numerusform><numerusform>%n members</numerusform></translation></message>
</context>
<context>
    <name>GroupList</name>
    <message><source>创建群组</source><translation>New group</translation></message>
    <message><source>群组</source><translation>Groups</translation></message>
    <message><source>还没有群组</source><translation>No groups yet</translation></message>
</context>
<context>
    <name>MainView</name>
    <message><source>会话</source><translation>Chats</translation></message>
    <message><source>联系人</source><translation>Contacts</translation></message>
    <message><source>群组</source><translation>Groups</translation></message>
    <message><source>应用</source><translation>Apps</translation></message>
    <message><source>传输</source><translation>Transfers</translation></message>
    <message><source>设置</source><translation>Settings</translation></message>
    <message><source>退出群组</source><translation>Leave group</translation></message>
    <message><source>确定退出群组“%1”吗？退出后将不再收到该群的消息。</source><translation>Leave the group “%1”? You will no longer receive its messages.</translation></message>
    <message><source>退出</source><translation>Leave</translation></message>
    <message><source>解散群组</source><translation>Dissolve group</translation></message>
    <message><source>确定解散群组“%1”吗？所有成员都将被移出，群组不能恢复。</source><translation>Dissolve the group “%1”? Every member is removed and the group cannot be restored.</translation></message>
    <message><source>解散</source><translation>Dissolve</translation></message>
    <message><source>移除成员</source><translation>Remove member</translation></message>
    <message><source>确定将%1移出本群吗？</source><translation>Remove %1 from the group?</translation></message>
    <message><source>移除</source><translation>Remove</translation></message>
</context>
<context>
    <name>MembersDialog</name>
    <message><source>添加成员</source><translation>Add members</translation></message>
    <message><source>移除成员</source><translation>Remove members</translation></message>
    <message><source>群成员</source><translation>Members</translation></message>
    <message><source>没有可以添加的联系人</source><translation>Nobody left to add</translation></message>
    <message><source>没有成员</source><translation>No members</translation></message>
    <message><source>关闭</source><translation>Close</translation></message>
    <message><source>取消</source><translation>Cancel</translation></message>
    <message><source>添加</source><translation>Add</translation></message>
    <message><source>移除</source><translation>Remove</translation></message>
    <message><source>%1（群主）</source><translation>%1 (owner)</translation></message>
</context>
<context>
    <name>MessageList</name>
    <message><source>消息列表</source><translation>Messages</translation></message>
</context>
<context>
    <name>MessageRules</name>
    <message><source>今天</source><translation>Today</translation></message>
    <message><source>昨天</source><translation>Yesterday</translation></message>
    <message><source>M月d日</source><translation>MMM d</translation></message>
    <message><source>yyyy年M月d日</source><translation>MMM d, yyyy</translation></message>
    <message><source>[抖一抖]</source><translation>[Nudge]</translation></message>
    <message><source>[文件]</source><translation>[File]</translation></message>
    <message><source>[图片]</source><translation>[Picture]</translation></message>
    <message><source>[语音]</source><translation>[Voice]</translation></message>
    <message><source>[无法显示的消息]</source><translation>[Message that cannot be shown]</translation></message>
</context>
<context>
    <name>NetworkSettingsDialog</name>
    <message><source>网络设置</source><translation>Network settings</translation></message>
    <message><source>端口应为 1 到 65535 之间的数字</source><translation>The port is a number from 1 to 65535</translation></message>
    <message><source>内网地址</source><translation>Inner network address</translation></message>
    <message><source>外网地址</source><translation>Outer network address</translation></message>
    <message><source>测试地址</source><translation>Test address</translation></message>
    <message><source>DNS地址</source><translation>Direct address</translation></message>
    <message><source>网络选择</source><translation>Network</translation></message>
    <message><source>内网</source><translation>Inner network</translation></message>
    <message><source>外网</source><translation>Outer network</translation></message>
    <message><source>测试网</source><translation>Test network</translation></message>
    <message><source>即时通讯服务器</source><translation>Chat server</translation></message>
    <message><source>即时通讯端口</source><translation>Chat port</translation></message>
    <message><source>取消</source><translation>Cancel</translation></message>
    <message><source>保存</source><translation>Save</translation></message>
</context>
<context>
    <name>NudgeRow</name>
    <message><source>你发送了一个抖一抖</source><translation>You sent a nudge</translation></message>
    <message><source>%1 给你发送了一个抖一抖</source><translation>%1 sent you a nudge</translation></message>
    <message><source>抖一抖</source><translation>Nudge</translation></message>
</context>
<context>
    <name>ProfileController</name>
    <message><source>无法连接服务器</source><translation>Cannot reach the server</translation></message>
    <message><source>签名保存失败</source><translation>The signature was not saved</translation></message>
</context>
<context>
    <name>RowStateText</name>
    <message><source>发送中</source><translation>Sending</translation></message>
    <message><source>已发送</source><translation>Sent</translation></message>
    <message><source>已送达</source><translation>Delivered</translation></message>
    <message><source>发送失败</source><translation>Not sent</translation></message>
    <message><source>未确认送达</source><translation>Not confirmed</translation></message>
    <message><source>已发送到群</source><translation>Sent to the group</translation></message>
    <message><source>已接收</source><translation>Received</translation></message>
</context>
<context>
    <name>ResendOffer</name>
    <message><source>对方没有确认收到</source><translation>Receipt not confirmed</translation></message>
    <message><source>重新发送</source><translation>Send again</translation></message>
    <message><source>对方没有确认收到，点击再发一次</source><translation>Receipt not confirmed; click to send it again</translation></message>
    <message><source>发送失败，点击重新发送</source><translation>Not sent; click to send again</translation></message>
    <message><source>发送状态说明</source><translation>Why it was not sent</translation></message>
</context>
<context>
    <name>SearchField</name>
    <message><source>搜索</source><translation>Search</translation></message>
</context>
<context>
    <name>SignInForm</name>
    <message><source>账号</source><translation>Account</translation></message>
    <message><source>密码</source><translation>Password</translation></message>
    <message><source>记住密码</source><translation>Remember password</translation></message>
    <message><source>自动登录</source><translation>Sign in automatically</translation></message>
    <message><source>系统钥匙环不可用，无法记住密码</source><translation>No system keyring: the password cannot be remembered</translation></message>
    <message><source>登录中…</source><translation>Signing in…</translation></message>
    <message><source>登录</source><translation>Sign in</translation></message>
    <message><source>网络设置</source><translation>Network settings</translation></message>
    <message><source>语言</source><translation>Language</translation></message>
    <message><source>登录状态</source><translation>Sign-in state</translation></message>
</context>
<context>
    <name>SignInWindow</name>
    <message><source>Lumora 登录</source><translation>Lumora sign-in</translation></message>
</context>
<context>
    <name>TextRow</name>
    <message><source>重新发送</source><translation>Send again</translation></message>
    <message><source>发送失败，点击重新发送</source><translation>Not sent; click to send again</translation></message>
    <message><source>显示全部</source><translation>Show all</translation></message>
    <message><source>%1：%2</source><translation>%1: %2</translation></message>
    <message><source>我</source><translation>Me</translation></message>
</context>
<context>
    <name>TopBar</name>
    <message><source>在线</source><translation>Online</translation></message>
    <message><source>连接中</source><translation>Connecting</translation></message>
    <message><source>离线</source><translation>Offline</translation></message>
    <message><source>编辑个性签名</source><translation>Edit your signature</translation></message>
    <message><source>个性签名</source><translation>Signature</translation></message>
    <message><source>菜单</source><translation>Menu</translation></message>
    <message><source>退出登录</source><translation>Sign out</translation></message>
    <message><source>切换用户</source><translation>Switch user</translation></message>
    <message><source>重新登录</source><translation>Sign in again</translation></message>
    <message><source>关于</source><translation>About</translation></message>
    <message><source>退出</source><translation>Quit</translation></message>
    <message><source>最小化</source><translation>Minimise</translation></message>
    <message><source>最大化</source><translation>Maximise</translation></message>
    <message><source>关闭窗口</source><translation>Close window</translation></message>
    <message><source>关闭到托盘</source><translation>Close to the tray</translation></message>
    <message><source>连接状态</source><translation>Connection state</translation></message>
</context>
<context>
    <name>TrayNotifier</name>
    <message numerus="yes"><source>Lumora - %n 条未读消息</source><translation><numerusform>Lumora - %n unread message</numerusform><numerusform>Lumora - %n unread messages</numerusform></translation></message>
    <message><source>打开</source><translation>Open</translation></message>
    <message numerus="yes"><source>%1：%n 条新消息</source><translation><numerusform>%1: %n new message</numerusform><numerusform>%1: %n new messages</numerusform></translation></message>
</context>
<context>
    <name>ChatTools</name>
    <message><source>正在等待桌面截图…</source><translation>Waiting for the desktop's screen capture…</translation></message>
    <message><source>文件</source><translation>File</translation></message>
    <message><source>发送文件</source><translation>Send a file</translation></message>
    <message><source>图片</source><translation>Picture</translation></message>
    <message><source>发送图片</source><translation>Send a picture</translation></message>
    <message><source>停止</source><translation>Stop</translation></message>
    <message><source>语音</source><translation>Voice</translation></message>
    <message><source>停止录音并发送</source><translation>Stop and send the recording</translation></message>
    <message><source>录制语音消息</source><translation>Record a voice message</translation></message>
    <message><source>截图</source><translation>Capture</translation></message>
    <message><source>截图 (Ctrl+Alt+A)</source><translation>Screen capture (Ctrl+Alt+A)</translation></message>
    <message><source>选择要发送的图片</source><translation>Choose pictures to send</translation></message>
    <message><source>选择要发送的文件</source><translation>Choose files to send</translation></message>
    <message><source>图片 (*.png *.jpg *.jpeg *.gif *.bmp *.webp)</source><translation>Pictures (*.png *.jpg *.jpeg *.gif *.bmp *.webp)</translation></message>
    <message><source>所有文件 (*)</source><translation>All files (*)</translation></message>
</context>
<context>
    <name>FileMessageRow</name>
    <message><source>打开文件</source><translation>Open file</translation></message>
    <message><source>打开文件夹</source><translation>Open folder</translation></message>
    <message><source>另存为</source><translation>Save as</translation></message>
    <message><source>下载</source><translation>Download</translation></message>
    <message><source>文件 %1，%2</source><translation>File %1, %2</translation></message>
    <message><source>文件 %1</source><translation>File %1</translation></message>
</context>
<context>
    <name>TransferProgress</name>
    <message><source>传输进度</source><translation>Transfer progress</translation></message>
    <message><source>传输失败</source><translation>Transfer failed</translation></message>
    <message><source>已取消</source><translation>Cancelled</translation></message>
    <message><source>取消</source><translation>Cancel</translation></message>
    <message><source>重试</source><translation>Retry</translation></message>
</context>
<context>
    <name>PictureMessageRow</name>
    <message><source>图片</source><translation>Picture</translation></message>
    <message><source>图片无法显示</source><translation>The picture cannot be shown</translation></message>
    <message><source>图片 %1</source><translation>Picture %1</translation></message>
</context>
<context>
    <name>VoiceMessageRow</name>
    <message><source>语音</source><translation>Voice</translation></message>
    <message><source>秒</source><translation>s</translation></message>
    <message><source>停止</source><translation>Stop</translation></message>
    <message><source>播放</source><translation>Play</translation></message>
    <message><source>播放进度</source><translation>Playback progress</translation></message>
</context>
<context>
    <name>RecordingBar</name>
    <message><source>录音中</source><translation>Recording</translation></message>
    <message><source>秒</source><translation>s</translation></message>
    <message><source>停止录音</source><translation>Stop recording</translation></message>
    <message><source>取消录音</source><translation>Cancel recording</translation></message>
    <message><source>录音时长</source><translation>Recording length</translation></message>
</context>
<context>
    <name>CaptureOffer</name>
    <message><source>待发送的图片</source><translation>Picture to send</translation></message>
    <message><source>发送这张图片？</source><translation>Send this picture?</translation></message>
    <message><source>发送图片</source><translation>Send picture</translation></message>
    <message><source>放弃</source><translation>Discard</translation></message>
</context>
<context>
    <name>PictureViewer</name>
    <message><source>图片</source><translation>Picture</translation></message>
    <message><source>缩小</source><translation>Zoom out</translation></message>
    <message><source>放大</source><translation>Zoom in</translation></message>
    <message><source>原始大小</source><translation>Actual size</translation></message>
    <message><source>保存图片</source><translation>Save picture</translation></message>
    <message><source>关闭</source><translation>Close</translation></message>
    <message><source>错误提示</source><translation>Error</translation></message>
    <message><source>图片没有保存成功，请换一个位置再试</source><translation>The picture was not saved; try another place</translation></message>
    <message><source>缩放 %1</source><translation>Zoom %1</translation></message>
    <message><source>适合窗口</source><translation>Fit to window</translation></message>
    <message><source>图片已保存到 %1</source><translation>Picture saved to %1</translation></message>
</context>
<context>
    <name>ChatPane</name>
    <message><source>松开鼠标发送文件</source><translation>Drop to send the files</translation></message>
</context>
<context>
    <name>TransferCentre</name>
    <message><source>传输</source><translation>Transfers</translation></message>
    <message><source>%1 个进行中</source><translation>%1 running</translation></message>
    <message><source>传输列表</source><translation>Transfers</translation></message>
    <message><source>没有上传或下载</source><translation>No uploads or downloads</translation></message>
</context>
<context>
    <name>TransferRow</name>
    <message><source>上传</source><translation>Upload</translation></message>
    <message><source>下载</source><translation>Download</translation></message>
    <message><source>网页下载</source><translation>Web download</translation></message>
    <message><source>进行中</source><translation>Running</translation></message>
    <message><source>已完成</source><translation>Done</translation></message>
    <message><source>已取消</source><translation>Cancelled</translation></message>
    <message><source>失败</source><translation>Failed</translation></message>
    <message><source>打开文件</source><translation>Open file</translation></message>
    <message><source>打开文件夹</source><translation>Open folder</translation></message>
    <message><source>移除</source><translation>Remove</translation></message>
    <message><source>从列表移除</source><translation>Remove from the list</translation></message>
</context>
<context>
    <name>SettingsPage</name>
    <message><source>本机消息记录</source><translation>Messages on this computer</translation></message>
    <message><source>看过的消息保存在本机，用于离线查看和搜索；服务器上的聊天记录不受影响。</source><translation>Messages you have seen are kept on this computer for reading offline and for search; the history on the server is not affected.</translation></message>
    <message><source>退出登录时清除本机消息记录</source><translation>Clear the messages on this computer when signing out</translation></message>
    <message><source>清除本机消息记录</source><translation>Clear the messages on this computer</translation></message>
    <message><source>已清除</source><translation>Cleared</translation></message>
    <message><source>截图快捷键</source><translation>Capture key</translation></message>
    <message><source>Ctrl+Alt+A，在 Lumora 窗口中可用；此桌面不允许程序使用全局快捷键</source><translation>Ctrl+Alt+A, in Lumora's windows; this desktop lets no program use a key everywhere</translation></message>
    <message><source>Ctrl+Alt+A，在 Lumora 窗口中可用</source><translation>Ctrl+Alt+A, in Lumora's windows</translation></message>
    <message><source>设置</source><translation>Settings</translation></message>
    <message><source>常规</source><translation>General</translation></message>
    <message><source>语言</source><translation>Language</translation></message>
    <message><source>文件保存位置</source><translation>Save files in</translation></message>
    <message><source>选择…</source><translation>Choose…</translation></message>
    <message><source>选择文件保存位置</source><translation>Choose where files are saved</translation></message>
    <message><source>开机启动</source><translation>Start at log-on</translation></message>
    <message><source>提醒</source><translation>Alerts</translation></message>
    <message><source>声音提醒</source><translation>Sounds</translation></message>
    <message><source>提示音</source><translation>Sound</translation></message>
    <message><source>按消息类型</source><translation>By message kind</translation></message>
    <message><source>试听</source><translation>Listen</translation></message>
    <message><source>桌面通知</source><translation>Desktop notifications</translation></message>
    <message><source>网络与诊断</source><translation>Network and diagnostics</translation></message>
    <message><source>网络设置</source><translation>Network settings</translation></message>
    <message><source>写日志</source><translation>Write a log</translation></message>
    <message><source>日志开关在下次启动时生效</source><translation>The log switch takes effect at the next start</translation></message>
    <message><source>版本</source><translation>Version</translation></message>
    <message><source>当前版本 %1</source><translation>Version %1</translation></message>
    <message><source>正在检查…</source><translation>Checking…</translation></message>
    <message><source>检查更新</source><translation>Check for updates</translation></message>
    <message><source>关于</source><translation>About</translation></message>
    <message><source>设置错误</source><translation>Settings error</translation></message>
    <message><source>当前版本</source><translation>Installed version</translation></message>
</context>
<context>
    <name>AboutBox</name>
    <message><source>关于 Lumora</source><translation>About Lumora</translation></message>
    <message><source>版本：%1</source><translation>Version: %1</translation></message>
    <message><source>数据文件夹：%1</source><translation>Data folder: %1</translation></message>
    <message><source>日志文件夹：%1</source><translation>Log folder: %1</translation></message>
    <message><source>打开数据文件夹</source><translation>Open the data folder</translation></message>
    <message><source>版本</source><translation>Version</translation></message>
    <message><source>数据文件夹</source><translation>Data folder</translation></message>
    <message><source>日志文件夹</source><translation>Log folder</translation></message>
</context>
<context>
    <name>UpdateOffer</name>
    <message><source>发现新版本</source><translation>A new version</translation></message>
    <message><source>新版本 %1 已发布，当前版本 %2。</source><translation>Version %1 is out; this is %2.</translation></message>
    <message><source>以后再说</source><translation>Not now</translation></message>
    <message><source>立即更新</source><translation>Update now</translation></message>
    <message><source>新版本</source><translation>New version</translation></message>
    <message><source>更新说明</source><translation>What is new</translation></message>
</context>
<context>
    <name>AppList</name>
    <message><source>应用</source><translation>Apps</translation></message>
    <message><source>浏览器</source><translation>Browser</translation></message>
    <message><source>窗口</source><translation>Window</translation></message>
    <message><source>正在加载…</source><translation>Loading…</translation></message>
    <message><source>没有应用</source><translation>No apps</translation></message>
</context>
<context>
    <name>AppsHint</name>
    <message><source>OA 应用</source><translation>OA apps</translation></message>
    <message><source>在左侧选择一个应用，它会在新窗口或浏览器中打开</source><translation>Pick an app on the left; it opens in a window or the browser</translation></message>
    <message><source>打开“%1”的群成员页面</source><translation>Open the member page of “%1”</translation></message>
    <message><source>群成员页面</source><translation>Member page</translation></message>
    <message><source>刷新</source><translation>Refresh</translation></message>
    <message><source>刷新应用</source><translation>Refresh apps</translation></message>
</context>
<context>
    <name>OutgoingQueue</name>
    <message><source>已切换账号，消息未能发出</source><translation>Another account signed in; the message was not sent</translation></message>
    <message><source>服务器拒绝了该消息</source><translation>The server refused the message</translation></message>
    <message><source>网络连接已断开，消息未能发出</source><translation>The connection is lost; the message was not sent</translation></message>
    <message><source>未能进入该群，消息未能发出</source><translation>Could not enter the group; the message was not sent</translation></message>
    <message><source>服务器没有确认收到该消息</source><translation>The server did not confirm the message</translation></message>
</context>
<context>
    <name>BounceReason</name>
    <message><source>你不在该群中，消息未能发出</source><translation>You are not in the group; the message was not sent</translation></message>
    <message><source>该群现在不允许你发言，消息未能发出</source><translation>The group does not let you speak now; the message was not sent</translation></message>
    <message><source>该群已不存在，消息未能发出</source><translation>The group no longer exists; the message was not sent</translation></message>
    <message><source>对方的连接已断开，消息没有送达</source><translation>The recipient&apos;s connection ended; the message was not delivered</translation></message>
    <message><source>对方现在无法接收消息，消息没有送达</source><translation>The recipient cannot receive messages now; the message was not delivered</translation></message>
    <message><source>对方账号不存在，消息没有送达</source><translation>The recipient&apos;s account does not exist; the message was not delivered</translation></message>
    <message><source>连不上对方的服务器，消息没有送达</source><translation>The recipient&apos;s server cannot be reached; the message was not delivered</translation></message>
    <message><source>服务器不允许发送这条消息</source><translation>The server does not allow this message</translation></message>
    <message><source>服务器繁忙，消息没有送达</source><translation>The server is busy; the message was not delivered</translation></message>
    <message><source>服务器退回了这条消息</source><translation>The server returned this message</translation></message>
</context>
<context>
    <name>DeliveryStateStore</name>
    <message><source>程序关闭时这条消息还没有发出</source><translation>The program closed before this message went out</translation></message>
</context>
<context>
    <name>RoomInvitation</name>
    <message><source>网络连接已断开，无法创建群</source><translation>The connection is lost; the group cannot be created</translation></message>
    <message><source>没有可用的群号，无法创建群</source><translation>No group number is free; the group cannot be created</translation></message>
    <message><source>服务器未接受群的设置，创建群失败</source><translation>The server did not accept the group&apos;s settings; the group was not created</translation></message>
</context>
<context>
    <name>TalkRoomIntface</name>
    <message><source>未加入该群，消息未能发出</source><translation>Not a member of the group; the message was not sent</translation></message>
</context>
<context>
    <name>BrowserWindow</name>
    <message><source>Navigation</source><translation>Navigation</translation></message>
</context>
<context>
    <name>UpdateJob</name>
    <message><source>下载升级包失败：%1</source><translation>Could not download the update: %1</translation></message>
    <message><source>下载的安装包是 %1，不是 Lumora 的安装包，未安装。</source><translation>The downloaded package is %1, not a Lumora package; nothing was installed.</translation></message>
    <message><source>下载的文件不是有效的安装包，未安装。</source><translation>The downloaded file is not a valid package; nothing was installed.</translation></message>
    <message><source>升级包地址 %1 不在 OA 服务器 %2 上，已拒绝下载。</source><translation>The update address %1 is not on the OA server %2; the download was refused.</translation></message>
    <message><source>升级包地址无效：%1</source><translation>The update address is not valid: %1</translation></message>
    <message><source>升级包没有下载完整，请稍后重试。</source><translation>The update was not downloaded completely; please try again later.</translation></message>
    <message><source>升级包超过 %1 MB，已停止下载。</source><translation>The update is larger than %1 MB; the download was stopped.</translation></message>
    <message><source>安装包的版本 %1 不比已安装的版本 %2 新，未安装。</source><translation>The package's version %1 is not newer than the installed version %2; nothing was installed.</translation></message>
    <message><source>安装失败（退出码 %1）。请在终端中手动安装：
%2</source><translation>The installation failed (exit code %1). Install it by hand in a terminal:
%2</translation></message>
    <message><source>尚未设置 OA 服务器地址，无法确认升级包的来源，未下载。</source><translation>No OA server address is set, so the update's origin cannot be checked; nothing was downloaded.</translation></message>
    <message><source>已取消升级，未安装。</source><translation>The update was cancelled; nothing was installed.</translation></message>
    <message><source>新版本已安装，正在重新启动 Lumora…</source><translation>The new version is installed; restarting Lumora…</translation></message>
    <message><source>无法保存升级包：%1</source><translation>Could not save the update: %1</translation></message>
    <message><source>无法创建临时文件夹，未下载。</source><translation>Could not create a temporary folder; nothing was downloaded.</translation></message>
    <message><source>无法比较安装包的版本 %1，未安装。</source><translation>The package's version %1 cannot be compared; nothing was installed.</translation></message>
    <message><source>服务器把下载转到了 OA 服务器以外的地址 %1，已停止下载。</source><translation>The server redirected the download away from the OA server, to %1; the download was stopped.</translation></message>
    <message><source>服务器返回错误 %1，无法下载升级包。</source><translation>The server answered with error %1; the update cannot be downloaded.</translation></message>
    <message><source>正在下载新版本…</source><translation>Downloading the new version…</translation></message>
    <message><source>正在安装新版本，请在系统的对话框中确认…</source><translation>Installing the new version; please confirm in the system's dialog…</translation></message>
    <message><source>正在检查安装包…</source><translation>Checking the package…</translation></message>
    <message><source>没有取得管理员权限，未安装。请在终端中手动安装：
%1</source><translation>No administrator rights were given; nothing was installed. Install it by hand in a terminal:
%1</translation></message>
    <message><source>管理员权限被拒绝，未安装。请在终端中手动安装：
%1</source><translation>Administrator rights were refused; nothing was installed. Install it by hand in a terminal:
%1</translation></message>
    <message><source>系统中没有 pkexec，无法取得管理员权限。请在终端中手动安装：
%1</source><translation>pkexec is not installed, so administrator rights cannot be asked for. Install it by hand in a terminal:
%1</translation></message>
</context>
<context>
    <name>UpdateWindow</name>
    <message><source>Lumora 升级</source><translation>Lumora update</translation></message>
    <message><source>下载进度</source><translation>Download progress</translation></message>
    <message><source>关闭</source><translation>Close</translation></message>
    <message><source>升级状态</source><translation>Update status</translation></message>
    <message><source>取消</source><translation>Cancel</translation></message>
    <message><source>取消升级</source><translation>Cancel the update</translation></message>
    <message><source>当前版本</source><translation>Installed version</translation></message>
    <message><source>当前版本：%1</source><translation>Installed version: %1</translation></message>
    <message><source>新版本</source><translation>New version</translation></message>
    <message><source>新版本已安装，但无法重新启动 Lumora，请手动启动。</source><translation>The new version is installed, but Lumora could not be restarted; please start it yourself.</translation></message>
    <message><source>新版本：%1</source><translation>New version: %1</translation></message>
    <message><source>新版本：下载后显示</source><translation>New version: shown after the download</translation></message>
</context>
<context>
    <name>SenderName</name>
    <message><source>%1（自称“%2”）</source><translation>%1 (calls itself “%2”)</translation></message>
</context>
<context>
    <name>TextViewer</name>
    <message><source>消息全文</source><translation>Whole message</translation></message>
    <message><source>第 %1 段</source><translation>Part %1</translation></message>
    <message><source>共 %1 段</source><translation>%1 parts</translation></message>
    <message><source>到末尾</source><translation>To the end</translation></message>
    <message><source>关闭</source><translation>Close</translation></message>
</context>
<context>
    <name>UnreadableRow</name>
    <message><source>无法显示的消息</source><translation>A message that cannot be shown</translation></message>
    <message><source>已接收</source><translation>Received</translation></message>
</context>
<context>
    <name>TransferController</name>
    <message><source>保存图片</source><translation>Save picture</translation></message>
    <message><source>图片 (*.png *.jpg *.jpeg *.gif *.bmp *.webp);;所有文件 (*)</source><translation>Pictures (*.png *.jpg *.jpeg *.gif *.bmp *.webp);;All files (*)</translation></message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message><source>确定</source><translation>OK</translation></message>
    <message><source>取消</source><translation>Cancel</translation></message>
</context>
<context>
    <name>ConversationDelegate</name>
    <message><source>未读 %1</source><translation>%1 unread</translation></message>
</context>
<context>
    <name>FileIo</name>
    <message><source>kvt</source><translation>kvt</translation></message>
    <message><source>-------------start ffplay -----------</source><translation>-------------start ffplay -----------</translation></message>
    <message><source>Images (*.jpg *.png  *.bmp *.gif *jpeg)</source><translation>Images (*.jpg *.png  *.bmp *.gif *jpeg)</translation></message>
    <message><source>All Files(*.*)</source><translation>All Files(*.*)</translation></message>
</context>
<context>
    <name>NoticeRow</name>
    <message><source>已接收</source><translation>Received</translation></message>
</context>
<context>
    <name>QObject</name>
    <message><source>fileio: can not attach shared Memory</source><translation>fileio: can not attach shared Memory</translation></message>
</context>
<context>
    <name>NetworkSettingsDialog</name>
    <message><source>OA 服务器</source><translation>OA server</translation></message>
    <message><source>即时通讯</source><translation>Chat</translation></message>
    <message><source>即时通讯域名</source><translation>Chat domain</translation></message>
    <message><source>群聊服务</source><translation>Group chat service</translation></message>
    <message><source>证书颁发机构</source><translation>Certificate authorities</translation></message>
</context>
<context>
    <name>SignInController</name>
    <message><source>域名“%1”无效：只能含字母、数字、“.”和“-”</source><translation>The domain "%1" is not valid: use only letters, digits, "." and "-"</translation></message>
    <message><source>证书文件不存在：%1</source><translation>The certificate file does not exist: %1</translation></message>
</context>
<context>
    <name>UpdateController</name>
    <message><source>登录后才能检查更新</source><translation>Sign in to check for updates</translation></message>
    <message><source>服务器没有给出版本信息，请稍后再试</source><translation>The server gave no version information. Please try again later</translation></message>
    <message><source>服务器没有提供新版本 %1 的安装包</source><translation>The server offers no package for the new version %1</translation></message>
    <message><source>已是最新版本</source><translation>This is the latest version</translation></message>
    <message><source>无法获取最新版本信息</source><translation>Could not get the latest version information</translation></message>
</context>
<context>
    <name>UpdateJob</name>
    <message><source>下载的安装包是为 %1 构建的，不能用于本机（%2），未安装。</source><translation>The downloaded package is built for %1 and cannot be used on this computer (%2). It was not installed.</translation></message>
    <message><source>未知架构</source><translation>unknown architecture</translation></message>
    <message><source>下载的安装包中没有 Lumora 程序 %1，安装它会删除 Lumora，未安装。</source><translation>The downloaded package does not contain the Lumora program %1; installing it would remove Lumora. It was not installed.</translation></message>
    <message><source>没有可用的身份验证程序（polkit 认证代理），无法询问管理员密码，未安装。请在终端中手动安装：
%1</source><translation>No authentication agent (polkit) is available to ask for the administrator password. It was not installed. Install it by hand in a terminal:
%1</translation></message>
    <message><source>pkexec 未能取得管理员权限（%1），未安装。请在终端中手动安装：
%2</source><translation>pkexec could not get administrator rights (%1). It was not installed. Install it by hand in a terminal:
%2</translation></message>
    <message><source>退出码 %1</source><translation>exit code %1</translation></message>
</context>
<context>
    <name>UpdateOffer</name>
    <message><source>跳过此版本</source><translation>Skip this version</translation></message>
</context>
<context>
    <name>PresenceMark</name>
    <message><source>%1 在线</source><translation>%1 online</translation></message>
    <message><source>%1 离线</source><translation>%1 offline</translation></message>
    <message><source>在线</source><translation>Online</translation></message>
    <message><source>离线</source><translation>Offline</translation></message>
</context>
<context>
    <name>ChatPane</name>
    <message><source>连接已断开，消息将在恢复后发送</source><translation>Disconnected; messages will be sent once the connection is back</translation></message>
</context>
<context>
    <name>SettingsPage</name>
    <message><source>收到的文件、图片和语音保存在这里的 lumora_kvt/Cache 文件夹中；网页下载和“另存为”从这里开始。</source><translation>Received files, pictures and voice messages are kept in its lumora_kvt/Cache folder; web downloads and &quot;Save as&quot; start here.</translation></message>
</context>
<context>
    <name>TransferController</name>
    <message><source>没有可以打开这个文件的程序</source><translation>No program can open this file</translation></message>
    <message><source>没有可以打开这个文件夹的程序</source><translation>No program can open this folder</translation></message>
    <message><source>文件已不在这台电脑上</source><translation>The file is no longer on this computer</translation></message>
</context>
<context>
    <name>AboutBox</name>
    <message><source>关闭</source><translation>Close</translation></message>
</context>
<context>
    <name>ChatHeader</name>
    <message><source>群操作 ▾</source><translation>Group ▾</translation></message>
    <message><source>群操作</source><translation>Group actions</translation></message>
</context>
<context>
    <name>ChatPane</name>
    <message><source>还没有消息，发一条打个招呼吧</source><translation>No messages yet. Send one to say hello</translation></message>
    <message><source>关闭提示</source><translation>Dismiss</translation></message>
</context>
<context>
    <name>MainView</name>
    <message><source>正在重新登录…</source><translation>Signing in again…</translation></message>
    <message><source>%1 个传输进行中</source><translation>%1 transfers in progress</translation></message>
    <message><source>没有进行中的传输</source><translation>No transfers in progress</translation></message>
    <message><source>设置的更改会立即保存</source><translation>Changes to the settings are saved at once</translation></message>
</context>
<context>
    <name>SearchPage</name>
    <message><source>在“%1”中搜索</source><translation>Search in “%1”</translation></message>
    <message><source>搜索聊天记录</source><translation>Search messages</translation></message>
    <message><source>关闭</source><translation>Close</translation></message>
    <message><source>关闭搜索</source><translation>Close the search</translation></message>
    <message><source>正在搜索…</source><translation>Searching…</translation></message>
    <message><source>没有找到相关的消息</source><translation>No messages found</translation></message>
    <message><source>%1 个会话中找到 %2 条消息</source><translation>%2 messages found in %1 conversations</translation></message>
    <message><source>搜索结果</source><translation>Search results</translation></message>
</context>
<context>
    <name>SearchResultRow</name>
    <message><source>[文件] </source><translation>[File] </translation></message>
    <message><source>[图片] </source><translation>[Picture] </translation></message>
    <message><source>打开文件</source><translation>Open file</translation></message>
    <message><source>打开文件夹</source><translation>Open folder</translation></message>
</context>
<context>
    <name>SearchFilters</name>
    <message><source>会话</source><translation>Conversation</translation></message>
    <message><source>全部会话</source><translation>All conversations</translation></message>
    <message><source>发送人</source><translation>Sender</translation></message>
    <message><source>全部发送人</source><translation>All senders</translation></message>
    <message><source>只看群聊</source><translation>Groups only</translation></message>
    <message><source>只看文件</source><translation>Files only</translation></message>
    <message><source>开始日期</source><translation>From (yyyy-MM-dd)</translation></message>
    <message><source>结束日期</source><translation>To (yyyy-MM-dd)</translation></message>
</context>
<context>
    <name>SearchController</name>
    <message><source>日期应写成 2024-05-01 这样</source><translation>Write dates like 2024-05-01</translation></message>
    <message><source>结束日期早于开始日期</source><translation>The end date is before the start date</translation></message>
</context>
<context>
    <name>CaptureController</name>
    <message><source>桌面不允许截图</source><translation>The desktop does not allow screen captures</translation></message>
    <message><source>没有可用的截图服务</source><translation>No screen capture service is available</translation></message>
    <message><source>截图服务没有回应，请稍后再试</source><translation>The screen capture service did not answer. Please try again later.</translation></message>
    <message><source>无法读取桌面给出的截图</source><translation>The desktop's screen capture cannot be read</translation></message>
</context>
<context>
    <name>LaterStart</name>
    <message><source>Lumora 已在运行，窗口已打开，但桌面没有让它到最前面</source><translation>Lumora is already running. Its window is open, but the desktop did not bring it to the front.</translation></message>
</context>
<context>
    <name>ConversationList</name>
    <message><source>没有匹配的会话</source><translation>No conversation matches</translation></message>
</context>
</TS>
