<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en_US">
<context>
    <name>THelpDialog</name>
    <message>
        <source>%1 is not a valid local file</source>
        <translation>%1 не является локальным файлом</translation>
    </message>
</context>
</TS>
