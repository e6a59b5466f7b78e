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
        <translation>À &amp;propos</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos de</translation>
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
        <translation>Quitter l'application</translation>
    </message>
    <message>
        <source>Are you sure you want to exit?</source>
        <translation>Voulez-vous quitter l&apos;application ?</translation>
    </message>
    <message>
        <source>Text fields cannot be saved</source>
        <translation>Impossible d&apos;enregistrer les champs de texte</translation>
    </message>
</context>
<context>
    <name>TarvoManAbout</name>
    <message>
        <source>About</source>
        <translation>À propos de</translation>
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
        <translation>Libérer l&apos;appel</translation>
    </message>
    <message>
        <source>Are you sure you want to hang up?</source>
        <translation>Voulez-vous vraiment raccrocher ?</translation>
    </message>
    <message>
        <source>Restart %1</source>
        <translation>Redémarrer %1</translation>
    </message>
    <message>
        <source>Wrong password</source>
        <translation>Mot de passe incorrect</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Redémarrer</translation>
    </message>
    <message>
        <source>Device not available</source>
        <translation>Périphérique non disponible</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>Not connected to codec</source>
        <translation>Non connecté au codec</translation>
    </message>
</context>
<context>
    <name>CodecDisplay</name>
    <message>
        <source>Codec not ready</source>
        <translation>Codec non prêt</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Prêt</translation>
    </message>
    <message>
        <source>Dual mono</source>
        <translation>Double mono</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Stéréo</translation>
    </message>
    <message>
        <source>Joint stereo</source>
        <translation>Stéréo jointe</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>Single codec mode (%1)</source>
        <translation>Mode codec simple (%1)</translation>
    </message>
    <message>
        <source>Codec not registered on the network</source>
        <translation>Codec non enregistré sur le réseau</translation>
    </message>
    <message>
        <source>SIM missing</source>
        <translation>Carte SIM absente</translation>
    </message>
    <message>
        <source>SIM locked</source>
        <translation>Carte SIM verrouillée</translation>
    </message>
    <message>
        <source>PIN required</source>
        <translation>Code PIN requis</translation>
    </message>
    <message>
        <source>Receiving an incoming call</source>
        <translation>Appel entrant</translation>
    </message>
    <message>
        <source>Outgoing call redial pending</source>
        <translation>Renumérotation en attente</translation>
    </message>
    <message>
        <source>Establishing an outgoing call</source>
        <translation>Établissement d'un appel sortant</translation>
    </message>
    <message>
        <source>Call in progress (%1)</source>
        <translation>Appel en cours (%1)</translation>
    </message>
    <message>
        <source>negotiating</source>
        <translation>négociation</translation>
    </message>
    <message>
        <source>waiting for sync</source>
        <translation>attente de synchronisation</translation>
    </message>
    <message>
        <source>Call established (%1)</source>
        <translation>Appel établi (%1)</translation>
    </message>
    <message>
        <source>sync lost</source>
        <translation>synchronisation perdue</translation>
    </message>
    <message>
        <source>synchronized</source>
        <translation>synchronisé</translation>
    </message>
    <message>
        <source>Releasing a call in progress</source>
        <translation>Libération de l'appel en cours</translation>
    </message>
    <message>
        <source>No network is currently selected</source>
        <translation>Aucun réseau n'est sélectionné</translation>
    </message>
    <message>
        <source>No dialing number is currently entered</source>
        <translation>Aucun numéro à composer n'est saisi</translation>
    </message>
    <message>
        <source>No preset is currently selected</source>
        <translation>Aucun préréglage n'est sélectionné</translation>
    </message>
</context>
<context>
    <name>CodecWidget</name>
    <message>
        <source>Dial from call history</source>
        <translation>Appeler depuis l&apos;historique</translation>
    </message>
    <message>
        <source>No number to dial!</source>
        <translation>Aucun numéro à composer !</translation>
    </message>
    <message>
        <source>Network not available for this codec!</source>
        <translation>Réseau non disponible pour ce codec !</translation>
    </message>
    <message>
        <source>Connection already established on another network!</source>
        <translation>Connexion déjà établie sur un autre réseau !</translation>
    </message>
    <message>
        <source>Not connected to codec</source>
        <translation>Non connecté au codec</translation>
    </message>
    <message>
        <source>Codec initialization in progress...</source>
        <translation>Initialisation du codec en cours...</translation>
    </message>
    <message>
        <source>Codec initialization failed</source>
        <translation>Échec de l'initialisation du codec</translation>
    </message>
    <message>
        <source>Codec not ready</source>
        <translation>Codec non prêt</translation>
    </message>
    <message>
        <source>Call in progress</source>
        <translation>Appel en cours</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Prêt</translation>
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
        <translation>Mobile</translation>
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
        <translation>Wi-Fi %1</translation>
    </message>
    <message>
        <source>ISDN</source>
        <translation>RNIS</translation>
    </message>
    <message>
        <source>POTS</source>
        <translation>RTC</translation>
    </message>
    <message>
        <source>LL</source>
        <translation>LS</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Réseau</translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>Préréglage</translation>
    </message>
    <message>
        <source>Algorithm</source>
        <translation>Algorithme</translation>
    </message>
    <message>
        <source>Phone book</source>
        <translation>Annuaire</translation>
    </message>
    <message>
        <source>Call</source>
        <translation>Appeler</translation>
    </message>
    <message>
        <source>Hang up</source>
        <translation>Raccrocher</translation>
    </message>
    <message>
        <source>NO NAME</source>
        <translation>SANS NOM</translation>
    </message>
    <message>
        <source>No caller ID</source>
        <translation>Numéro masqué</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>[Text cut: %1 of %2 characters shown]</source>
        <translation>[Texte tronqué : %1 caractères affichés sur %2]</translation>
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
<context>
    <name>PhoneBookWidget</name>
    <message>
        <source>Dial a number</source>
        <translation>Composer un numéro</translation>
    </message>
    <message>
        <source>Select a contact</source>
        <translation>Choisir un contact</translation>
    </message>
    <message>
        <source>Call history</source>
        <translation>Historique des appels</translation>
    </message>
    <message>
        <source>Manage contact list</source>
        <translation>Gérer la liste des contacts</translation>
    </message>
    <message>
        <source>Add a contact</source>
        <translation>Ajouter un contact</translation>
    </message>
    <message>
        <source>Edit a contact</source>
        <translation>Modifier un contact</translation>
    </message>
    <message>
        <source>Delete a contact</source>
        <translation>Supprimer un contact</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Dial</source>
        <translation>&amp;Appeler</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>A&amp;nnuler</translation>
    </message>
    <message>
        <source>&amp;Back</source>
        <translation>&amp;Retour</translation>
    </message>
</context>
<context>
    <name>DialNumberWidget</name>
    <message>
        <source>Network</source>
        <translation>Réseau</translation>
    </message>
    <message>
        <source>Number %1</source>
        <translation>Numéro %1</translation>
    </message>
</context>
<context>
    <name>SelectNumberWidget</name>
    <message>
        <source>Network</source>
        <translation>Réseau</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Numéro</translation>
    </message>
    <message>
        <source>ISDN</source>
        <translation>RNIS</translation>
    </message>
    <message>
        <source>POTS</source>
        <translation>RTC</translation>
    </message>
</context>
<context>
    <name>SelectContactWidget</name>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Delete a contact</source>
        <translation>Supprimer un contact</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this contact?</source>
        <translation>Voulez-vous vraiment supprimer ce contact ?</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
</context>
<context>
    <name>ContactWidget</name>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>AoIP</source>
        <translation>AoIP</translation>
    </message>
    <message>
        <source>ISDN</source>
        <translation>RNIS</translation>
    </message>
    <message>
        <source>Telephony</source>
        <translation>Téléphonie</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Number %1</source>
        <translation>Numéro %1</translation>
    </message>
</context>
<context>
    <name>ManageContactWidget</name>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Add a number</source>
        <translation>Ajouter un numéro</translation>
    </message>
    <message>
        <source>Add a contact</source>
        <translation>Ajouter un contact</translation>
    </message>
    <message>
        <source>Edit a contact</source>
        <translation>Modifier un contact</translation>
    </message>
    <message>
        <source>Please fill in all fields</source>
        <translation>Veuillez remplir tous les champs</translation>
    </message>
    <message>
        <source>This contact already exists</source>
        <translation>Ce contact existe déjà</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
</context>
<context>
    <name>SelectHistoryWidget</name>
    <message>
        <source>Date/Time</source>
        <translation>Date/heure</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Durée</translation>
    </message>
    <message>
        <source>Numbers</source>
        <translation>Numéros</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Réseau</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Ligne</translation>
    </message>
    <message>
        <source>Coding Tx</source>
        <translation>Codage Tx</translation>
    </message>
    <message>
        <source>Coding Rx</source>
        <translation>Codage Rx</translation>
    </message>
    <message>
        <source>Release</source>
        <translation>Libération</translation>
    </message>
    <message>
        <source>No caller ID</source>
        <translation>Numéro masqué</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>%1 day(s) ago</source>
        <translation>il y a %1 jour(s)</translation>
    </message>
    <message>
        <source>%1 hour(s) ago</source>
        <translation>il y a %1 heure(s)</translation>
    </message>
    <message>
        <source>%1 minute(s) ago</source>
        <translation>il y a %1 minute(s)</translation>
    </message>
    <message>
        <source>%1 second(s) ago</source>
        <translation>il y a %1 seconde(s)</translation>
    </message>
    <message>
        <source>ISDN</source>
        <translation>RNIS</translation>
    </message>
    <message>
        <source>Telephony</source>
        <translation>Téléphonie</translation>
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
        <translation>Mobile</translation>
    </message>
    <message>
        <source>Mobile %1 (ext)</source>
        <translation>Mobile %1 (ext)</translation>
    </message>
    <message>
        <source>Mobile %1 (int)</source>
        <translation>Mobile %1 (int)</translation>
    </message>
    <message>
        <source>Wi-Fi %1</source>
        <translation>Wi-Fi %1</translation>
    </message>
    <message>
        <source>POTS</source>
        <translation>RTC</translation>
    </message>
    <message>
        <source>LL</source>
        <translation>LS</translation>
    </message>
    <message>
        <source>Coord</source>
        <translation>Coord</translation>
    </message>
    <message>
        <source>Cause : [%1]</source>
        <translation>Cause : [%1]</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normale</translation>
    </message>
</context>
<context>
    <name>RebootWidget</name>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Redémarrer</translation>
    </message>
    <message>
        <source>Are you sure you want to restart this device?</source>
        <translation>Voulez-vous vraiment redémarrer cet appareil ?</translation>
    </message>
</context>
<context>
    <name>CodecWidgetUI::QLineEditEx</name>
    <message>
        <source>Clear speed dial number</source>
        <translation>Effacer le numéro abrégé</translation>
    </message>
</context>
<context>
    <name>CodecWidgetUI::QPlainTextEditEx</name>
    <message>
        <source>Delete All</source>
        <translation>Tout supprimer</translation>
    </message>
</context>
</TS>
