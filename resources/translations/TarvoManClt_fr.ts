<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>TarvoManCltClass</name>
    <message>
        <source>Tarvo Manager Client</source>
        <translation>Client Tarvo Manager</translation>
    </message>
</context>
<context>
    <name>TarvoManClt</name>
    <message>
        <source>&amp;About</source>
        <translation>A &amp;Propos</translation>
    </message>
    <message>
        <source>About</source>
        <translation>A propos de</translation>
    </message>
    <message>
        <source>Connected to server</source>
        <translation>Connecté au serveur</translation>
    </message>
    <message>
        <source>Not connected to server</source>
        <translation>Non connecté au serveur</translation>
    </message>
    <message>
        <source>Exit application</source>
        <translation>Message de confirmation</translation>
    </message>
    <message>
        <source>Are you sure you want to exit?</source>
        <translation>Voulez-vous quitter l&apos;application ?</translation>
    </message>
</context>
<context>
    <name>TarvoManAbout</name>
    <message>
        <source>About</source>
        <translation>A Propos de</translation>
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
        <translation>Périphérique %1</translation>
    </message>
    <message>
        <source>Device not available</source>
        <translation>Périphérique non disponible</translation>
    </message>
    <message>
        <source>Listed by the server</source>
        <translation>Annoncé par le serveur</translation>
    </message>
</context>
<context>
    <name>TarvoAlgorithm</name>
    <message>
        <source>Mobile voice</source>
        <translation>Voix mobile</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Téléphone</translation>
    </message>
    <message>
        <source>Invalid</source>
        <translation>Non valide</translation>
    </message>
    <message>
        <source>D-Mono</source>
        <translation>D-Mono</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Stéréo</translation>
    </message>
    <message>
        <source>J-Stereo</source>
        <translation>J-Stéréo</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
</context>
</TS>
