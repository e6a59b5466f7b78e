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
    <message>
        <source>Text fields cannot be saved</source>
        <translation>Textfelder können nicht gespeichert werden</translation>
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
        <source>Release call</source>
        <translation>Verbindung beenden</translation>
    </message>
    <message>
        <source>Are you sure you want to hang up?</source>
        <translation>Möchten Sie wirklich auflegen?</translation>
    </message>
    <message>
        <source>Restart %1</source>
        <translation>Neustart %1</translation>
    </message>
    <message>
        <source>Wrong password</source>
        <translation>Falsches Passwort</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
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
    <message>
        <source>Not connected to codec</source>
        <translation>Nicht mit dem Codec verbunden</translation>
    </message>
</context>
<context>
    <name>CodecDisplay</name>
    <message>
        <source>Codec not ready</source>
        <translation>Codec nicht bereit</translation>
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
        <translation>wartet auf Synchronisation</translation>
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
    <name>CodecWidget</name>
    <message>
        <source>Dial from call history</source>
        <translation>Aus der Anrufliste wählen</translation>
    </message>
    <message>
        <source>No number to dial!</source>
        <translation>Keine Nummer zum Wählen!</translation>
    </message>
    <message>
        <source>Network not available for this codec!</source>
        <translation>Netz für diesen Codec nicht verfügbar!</translation>
    </message>
    <message>
        <source>Connection already established on another network!</source>
        <translation>Verbindung besteht bereits über ein anderes Netz!</translation>
    </message>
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
        <source>No caller ID</source>
        <translation>Keine Rufnummer</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>[Text cut: %1 of %2 characters shown]</source>
        <translation>[Text gekürzt: %1 von %2 Zeichen angezeigt]</translation>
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
<context>
    <name>PhoneBookWidget</name>
    <message>
        <source>Dial a number</source>
        <translation>Nummer wählen</translation>
    </message>
    <message>
        <source>Select a contact</source>
        <translation>Kontakt auswählen</translation>
    </message>
    <message>
        <source>Call history</source>
        <translation>Anrufliste</translation>
    </message>
    <message>
        <source>Manage contact list</source>
        <translation>Kontaktliste verwalten</translation>
    </message>
    <message>
        <source>Add a contact</source>
        <translation>Kontakt hinzufügen</translation>
    </message>
    <message>
        <source>Edit a contact</source>
        <translation>Kontakt bearbeiten</translation>
    </message>
    <message>
        <source>Delete a contact</source>
        <translation>Kontakt löschen</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Dial</source>
        <translation>&amp;Wählen</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Back</source>
        <translation>&amp;Zurück</translation>
    </message>
</context>
<context>
    <name>DialNumberWidget</name>
    <message>
        <source>Network</source>
        <translation>Netz</translation>
    </message>
    <message>
        <source>Number %1</source>
        <translation>Nummer %1</translation>
    </message>
</context>
<context>
    <name>SelectNumberWidget</name>
    <message>
        <source>Network</source>
        <translation>Netz</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Nummer</translation>
    </message>
    <message>
        <source>ISDN</source>
        <translation>ISDN</translation>
    </message>
    <message>
        <source>POTS</source>
        <translation>Analog</translation>
    </message>
</context>
<context>
    <name>SelectContactWidget</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Delete a contact</source>
        <translation>Kontakt löschen</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this contact?</source>
        <translation>Soll dieser Kontakt wirklich gelöscht werden?</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>ContactWidget</name>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>AoIP</source>
        <translation>AoIP</translation>
    </message>
    <message>
        <source>ISDN</source>
        <translation>ISDN</translation>
    </message>
    <message>
        <source>Telephony</source>
        <translation>Telefonie</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Number %1</source>
        <translation>Nummer %1</translation>
    </message>
</context>
<context>
    <name>ManageContactWidget</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Add a number</source>
        <translation>Nummer hinzufügen</translation>
    </message>
    <message>
        <source>Add a contact</source>
        <translation>Kontakt hinzufügen</translation>
    </message>
    <message>
        <source>Edit a contact</source>
        <translation>Kontakt bearbeiten</translation>
    </message>
    <message>
        <source>Please fill in all fields</source>
        <translation>Bitte alle Felder ausfüllen</translation>
    </message>
    <message>
        <source>This contact already exists</source>
        <translation>Dieser Kontakt existiert bereits</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>SelectHistoryWidget</name>
    <message>
        <source>Date/Time</source>
        <translation>Datum/Uhrzeit</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Numbers</source>
        <translation>Nummern</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Netz</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Leitung</translation>
    </message>
    <message>
        <source>Coding Tx</source>
        <translation>Codierung Tx</translation>
    </message>
    <message>
        <source>Coding Rx</source>
        <translation>Codierung Rx</translation>
    </message>
    <message>
        <source>Release</source>
        <translation>Auslösung</translation>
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
        <source>%1 day(s) ago</source>
        <translation>vor %1 Tag(en)</translation>
    </message>
    <message>
        <source>%1 hour(s) ago</source>
        <translation>vor %1 Stunde(n)</translation>
    </message>
    <message>
        <source>%1 minute(s) ago</source>
        <translation>vor %1 Minute(n)</translation>
    </message>
    <message>
        <source>%1 second(s) ago</source>
        <translation>vor %1 Sekunde(n)</translation>
    </message>
    <message>
        <source>ISDN</source>
        <translation>ISDN</translation>
    </message>
    <message>
        <source>Telephony</source>
        <translation>Telefonie</translation>
    </message>
    <message>
        <source>AoIP</source>
        <translation>AoIP</translation>
    </message>
    <message>
        <source>Ethernet</source>
        <translation>Ethernet</translation>
    </message>
    <message>
        <source>Ethernet %1 (aux)</source>
        <translation>Ethernet %1 (aux)</translation>
    </message>
    <message>
        <source>Ethernet %1 (ext)</source>
        <translation>Ethernet %1 (ext)</translation>
    </message>
    <message>
        <source>Mobile</source>
        <translation>Mobilfunk</translation>
    </message>
    <message>
        <source>Mobile %1 (ext)</source>
        <translation>Mobilfunk %1 (ext)</translation>
    </message>
    <message>
        <source>Mobile %1 (int)</source>
        <translation>Mobilfunk %1 (int)</translation>
    </message>
    <message>
        <source>Wi-Fi %1</source>
        <translation>WLAN %1</translation>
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
        <source>Coord</source>
        <translation>Koord</translation>
    </message>
    <message>
        <source>Cause : [%1]</source>
        <translation>Ursache: [%1]</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
</context>
<context>
    <name>RebootWidget</name>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Neustart</translation>
    </message>
    <message>
        <source>Are you sure you want to restart this device?</source>
        <translation>Möchten Sie dieses Gerät wirklich neu starten?</translation>
    </message>
</context>
<context>
    <name>CodecWidgetUI::QLineEditEx</name>
    <message>
        <source>Clear speed dial number</source>
        <translation>Kurzwahlnummer löschen</translation>
    </message>
</context>
<context>
    <name>CodecWidgetUI::QPlainTextEditEx</name>
    <message>
        <source>Delete All</source>
        <translation>Alles löschen</translation>
    </message>
</context>
</TS>
