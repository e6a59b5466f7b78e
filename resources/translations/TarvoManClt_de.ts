<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>TarvoManCltClass</name>
    <message>
        <source>Tarvo Manager Client</source>
        <translation>Tarvo Manager Client</translation>
    </message>
</context>
<context>
    <name>TarvoManClt</name>
    <message>
        <source>&amp;About</source>
        <translation>&amp;Info</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Connected to server</source>
        <translation>Mit Server verbunden</translation>
    </message>
    <message>
        <source>Not connected to server</source>
        <translation>Nicht mit Server verbunden</translation>
    </message>
    <message>
        <source>Exit application</source>
        <translation>Anwendung schließen</translation>
    </message>
    <message>
        <source>Are you sure you want to exit?</source>
        <translation>Möchten Sie die Anwendung schließen?</translation>
    </message>
</context>
<context>
    <name>TarvoManAbout</name>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>%1 - Version %2</source>
        <translation>%1 - Version %2</translation>
    </message>
</context>
<context>
    <name>DevicePanelPlaceholder</name>
    <message>
        <source>Device %1</source>
        <translation>Gerät %1</translation>
    </message>
    <message>
        <source>Device not available</source>
        <translation>Gerät nicht verfügbar</translation>
    </message>
    <message>
        <source>Listed by the server</source>
        <translation>Vom Server gemeldet</translation>
    </message>
</context>
<context>
    <name>TarvoAlgorithm</name>
    <message>
        <source>Mobile voice</source>
        <translation>Mobilfunk Sprache</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <source>Invalid</source>
        <translation>Ungültig</translation>
    </message>
    <message>
        <source>D-Mono</source>
        <translation>D-Mono</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>J-Stereo</source>
        <translation>J-Stereo</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
</context>
</TS>
