<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>TarvoManSvrClass</name>
    <message>
        <source>Tarvo Manager Server</source>
        <translation>Serveur Tarvo Manager</translation>
    </message>
</context>
<context>
    <name>TarvoManSvr</name>
    <message>
        <source>&amp;Import...</source>
        <translation>&amp;Importer...</translation>
    </message>
    <message>
        <source>Import a phone book</source>
        <translation>Importer un fichier annuaire</translation>
    </message>
    <message>
        <source>Exp&amp;ort...</source>
        <translation>Exp&amp;orter...</translation>
    </message>
    <message>
        <source>Export a phone book</source>
        <translation>Exporter un fichier annuaire</translation>
    </message>
    <message>
        <source>&amp;Phone book</source>
        <translation>&amp;Annuaire</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>A &amp;Propos</translation>
    </message>
    <message>
        <source>About</source>
        <translation>A propos de</translation>
    </message>
    <message>
        <source>Available devices</source>
        <translation>Périphériques disponibles</translation>
    </message>
    <message>
        <source>Clients connected</source>
        <translation>Clientes connectées</translation>
    </message>
    <message>
        <source>Phone books (*.xml)</source>
        <translation>Annuaires (*.xml)</translation>
    </message>
    <message>
        <source>An error occurred while reading the file</source>
        <translation>Erreur lors de la lecture du fichier</translation>
    </message>
    <message>
        <source>An error occurred while writing the file</source>
        <translation>Erreur lors de l'écriture du fichier</translation>
    </message>
    <message>
        <source>Selected phone book is empty</source>
        <translation>L'annuaire sélectionné est vide</translation>
    </message>
    <message>
        <source>Exit application</source>
        <translation>Message de confirmation</translation>
    </message>
    <message>
        <source>Are you sure you want to exit?</source>
        <translation>Voulez-vous quitter l'application ?</translation>
    </message>
    <message>
        <source>Operators can connect on port %1</source>
        <translation>Les opérateurs peuvent se connecter sur le port %1</translation>
    </message>
    <message>
        <source>Operators cannot connect on port %1: %2. Trying again every %3 s.</source>
        <translation>Les opérateurs ne peuvent pas se connecter sur le port %1 : %2. Nouvel essai toutes les %3 s.</translation>
    </message>
    <message>
        <source>Operators cannot connect: %1.</source>
        <translation>Les opérateurs ne peuvent pas se connecter : %1.</translation>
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
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TarvoDeviceView</name>
    <message>
        <source>Id</source>
        <translation>Id</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>Adresse IP</translation>
    </message>
    <message>
        <source>Connection</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Etat général</translation>
    </message>
</context>
<context>
    <name>TarvoDeviceDelegate</name>
    <message>
        <source>Connected</source>
        <translation>Connecté</translation>
    </message>
    <message>
        <source>In progress...</source>
        <translation>En cours...</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation>Non connecté</translation>
    </message>
    <message>
        <source>Not initialized</source>
        <translation>Non initialisé</translation>
    </message>
    <message>
        <source>Initialization in progress</source>
        <translation>Initialisation en cours</translation>
    </message>
    <message>
        <source>Initialization failed</source>
        <translation>Echec lors de l'initialisation</translation>
    </message>
    <message>
        <source>Initialized</source>
        <translation>Initialisé</translation>
    </message>
    <message>
        <source>Initialized (Not registered on the network)</source>
        <translation>Initialisé (non inscrit sur le réseau)</translation>
    </message>
    <message>
        <source>Initialized (SIM missing)</source>
        <translation>Initialisé (carte SIM manquante)</translation>
    </message>
    <message>
        <source>Initialized (SIM locked)</source>
        <translation>Initialisé (carte SIM bloquée)</translation>
    </message>
    <message>
        <source>Initialized (PIN required)</source>
        <translation>Initialisé (code PIN requit)</translation>
    </message>
    <message>
        <source>Initialized (Not ready)</source>
        <translation>Initialisé (non prêt)</translation>
    </message>
</context>
<context>
    <name>SingleApplicationInstance</name>
    <message>
        <source>Cannot launch application</source>
        <translation>Impossible de démarrer l'application</translation>
    </message>
    <message>
        <source>Another instance of the application is already running</source>
        <translation>Une autre instance de l’application est déjà en cours d’exécution</translation>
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
