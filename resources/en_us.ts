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
</context>
</TS>
