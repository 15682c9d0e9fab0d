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
</context>
</TS>
