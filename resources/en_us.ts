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
</TS>
