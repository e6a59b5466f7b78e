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
    <name>TarvoWidget</name>
    <message>
        <source>Restart</source>
        <translation>Neustart</translation>
    </message>
    <message>
        <source>Device not available</source>
        <translation>Gerät nicht verfügbar</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
</context>
<context>
    <name>CodecWidget</name>
    <message>
        <source>Not connected to codec</source>
        <translation>Nicht mit dem Codec verbunden</translation>
    </message>
    <message>
        <source>Codec initialization in progress...</source>
        <translation>Codec wird initialisiert...</translation>
    </message>
    <message>
        <source>Codec initialization failed</source>
        <translation>Initialisierung des Codecs fehlgeschlagen</translation>
    </message>
    <message>
        <source>Codec not ready</source>
        <translation>Codec nicht bereit</translation>
    </message>
    <message>
        <source>Call in progress</source>
        <translation>Verbindung aktiv</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Dual mono</source>
        <translation>Dual Mono</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>Joint stereo</source>
        <translation>Joint Stereo</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>Ethernet</source>
        <translation>Ethernet</translation>
    </message>
    <message>
        <source>Eth %1 (aux)</source>
        <translation>Eth %1 (aux)</translation>
    </message>
    <message>
        <source>Eth %1 (ext)</source>
        <translation>Eth %1 (ext)</translation>
    </message>
    <message>
        <source>Mobile</source>
        <translation>Mobilfunk</translation>
    </message>
    <message>
        <source>Mob %1 (int)</source>
        <translation>Mob %1 (int)</translation>
    </message>
    <message>
        <source>Mob %1 (ext)</source>
        <translation>Mob %1 (ext)</translation>
    </message>
    <message>
        <source>Wi-Fi %1</source>
        <translation>WLAN %1</translation>
    </message>
    <message>
        <source>ISDN</source>
        <translation>ISDN</translation>
    </message>
    <message>
        <source>POTS</source>
        <translation>Analog</translation>
    </message>
    <message>
        <source>LL</source>
        <translation>SL</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Netz</translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>Vorgabe</translation>
    </message>
    <message>
        <source>Algorithm</source>
        <translation>Algorithmus</translation>
    </message>
    <message>
        <source>Phone book</source>
        <translation>Telefonbuch</translation>
    </message>
    <message>
        <source>Call</source>
        <translation>Anrufen</translation>
    </message>
    <message>
        <source>Hang up</source>
        <translation>Auflegen</translation>
    </message>
    <message>
        <source>NO NAME</source>
        <translation>KEIN NAME</translation>
    </message>
    <message>
        <source>Single codec mode (%1)</source>
        <translation>Einzelcodec-Modus (%1)</translation>
    </message>
    <message>
        <source>Codec not registered on the network</source>
        <translation>Codec nicht im Netz angemeldet</translation>
    </message>
    <message>
        <source>SIM missing</source>
        <translation>SIM-Karte fehlt</translation>
    </message>
    <message>
        <source>SIM locked</source>
        <translation>SIM-Karte gesperrt</translation>
    </message>
    <message>
        <source>PIN required</source>
        <translation>PIN erforderlich</translation>
    </message>
    <message>
        <source>Receiving an incoming call</source>
        <translation>Ankommender Anruf</translation>
    </message>
    <message>
        <source>Outgoing call redial pending</source>
        <translation>Wahlwiederholung steht aus</translation>
    </message>
    <message>
        <source>Establishing an outgoing call</source>
        <translation>Abgehender Anruf wird aufgebaut</translation>
    </message>
    <message>
        <source>Call in progress (%1)</source>
        <translation>Verbindung aktiv (%1)</translation>
    </message>
    <message>
        <source>negotiating</source>
        <translation>Aushandlung</translation>
    </message>
    <message>
        <source>waiting for sync</source>
        <translation>warte auf Synchronisation</translation>
    </message>
    <message>
        <source>Call established (%1)</source>
        <translation>Verbindung hergestellt (%1)</translation>
    </message>
    <message>
        <source>sync lost</source>
        <translation>Synchronisation verloren</translation>
    </message>
    <message>
        <source>synchronized</source>
        <translation>synchronisiert</translation>
    </message>
    <message>
        <source>Releasing a call in progress</source>
        <translation>Verbindung wird abgebaut</translation>
    </message>
    <message>
        <source>No caller ID</source>
        <translation>Keine Rufnummer</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>No network is currently selected</source>
        <translation>Derzeit ist kein Netz ausgewählt</translation>
    </message>
    <message>
        <source>No dialing number is currently entered</source>
        <translation>Derzeit ist keine Rufnummer eingegeben</translation>
    </message>
    <message>
        <source>No preset is currently selected</source>
        <translation>Derzeit ist keine Vorgabe ausgewählt</translation>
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
