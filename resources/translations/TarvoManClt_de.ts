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
        <translation>Netzwerk</translation>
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
        <translation>Netzwerk</translation>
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
        <translation>POTS</translation>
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
        <translation>Netzwerk</translation>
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
        <translation>Ethernet %1 (Hilfs)</translation>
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
        <translation>POTS</translation>
    </message>
    <message>
        <source>LL</source>
        <translation>LL</translation>
    </message>
    <message>
        <source>Coord</source>
        <translation>Koord</translation>
    </message>
    <message>
        <source>Cause : [%1]</source>
        <translation>Ursache : [%1]</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
</context>
</TS>
