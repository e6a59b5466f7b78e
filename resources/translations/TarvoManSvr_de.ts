<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>TarvoManSvrClass</name>
    <message>
        <source>Tarvo Manager Server</source>
        <translation>Tarvo Manager Server</translation>
    </message>
</context>
<context>
    <name>TarvoManSvr</name>
    <message>
        <source>&amp;Import...</source>
        <translation>&amp;Importieren…</translation>
    </message>
    <message>
        <source>Import a phone book</source>
        <translation>Telefonbuch importieren</translation>
    </message>
    <message>
        <source>Exp&amp;ort...</source>
        <translation>Exp&amp;ortieren...</translation>
    </message>
    <message>
        <source>Export a phone book</source>
        <translation>Telefonbuch exportieren</translation>
    </message>
    <message>
        <source>&amp;Phone book</source>
        <translation>&amp;Telefonbuch</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;Info</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Available devices</source>
        <translation>verfügbare Codecs</translation>
    </message>
    <message>
        <source>Clients connected</source>
        <translation>verbundene Clients</translation>
    </message>
    <message>
        <source>Phone books (*.xml)</source>
        <translation>Telefonbücher (*.xml)</translation>
    </message>
    <message>
        <source>An error occurred while reading the file</source>
        <translation>Fehler beim Lesen der Datei</translation>
    </message>
    <message>
        <source>An error occurred while writing the file</source>
        <translation>Fehler beim Schreiben der Datei</translation>
    </message>
    <message>
        <source>Selected phone book is empty</source>
        <translation>Ausgewählter Telefonbucheintrag ist leer</translation>
    </message>
    <message>
        <source>Exit application</source>
        <translation>Anwendung schließen</translation>
    </message>
    <message>
        <source>Are you sure you want to exit?</source>
        <translation>Möchten Sie die Anwendung schließen?</translation>
    </message>
    <message>
        <source>Operators can connect on port %1</source>
        <translation>Operatoren können sich an Port %1 verbinden</translation>
    </message>
    <message>
        <source>Operators cannot connect on port %1: %2. Trying again every %3 s.</source>
        <translation>Operatoren können sich nicht an Port %1 verbinden: %2. Neuer Versuch alle %3 s.</translation>
    </message>
    <message>
        <source>Operators cannot connect: %1.</source>
        <translation>Operatoren können sich nicht verbinden: %1.</translation>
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
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TarvoDeviceView</name>
    <message>
        <source>Id</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP Adresse</translation>
    </message>
    <message>
        <source>Connection</source>
        <translation>Steuerung</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Fernsteuerungsstatus</translation>
    </message>
</context>
<context>
    <name>TarvoDeviceDelegate</name>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>In progress...</source>
        <translation>Verbindung wird hergestellt...</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message>
        <source>Not initialized</source>
        <translation>Initialisierung ausstehend</translation>
    </message>
    <message>
        <source>Initialization in progress</source>
        <translation>Codec wird initialisiert</translation>
    </message>
    <message>
        <source>Initialization failed</source>
        <translation>Initialisierung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Initialized</source>
        <translation>Erfolgreich</translation>
    </message>
    <message>
        <source>Initialized (Not registered on the network)</source>
        <translation>Erfolgreich (aber nicht registriert)</translation>
    </message>
    <message>
        <source>Initialized (SIM missing)</source>
        <translation>Erfolgreich (aber SIM fehlt)</translation>
    </message>
    <message>
        <source>Initialized (SIM locked)</source>
        <translation>Erfolgreich (aber SIM gesperrt)</translation>
    </message>
    <message>
        <source>Initialized (PIN required)</source>
        <translation>Erfolgreich (aber PIN erforderlich)</translation>
    </message>
    <message>
        <source>Initialized (Not ready)</source>
        <translation>Erfolgreich (Codec aber noch nicht einsatzbereit)</translation>
    </message>
</context>
<context>
    <name>SingleApplicationInstance</name>
    <message>
        <source>Cannot launch application</source>
        <translation>Die Anwendung kann nicht gestartet werden</translation>
    </message>
    <message>
        <source>Another instance of the application is already running</source>
        <translation>Die Anwendung läuft bereits in einer anderen Instanz</translation>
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
