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
    <name>TarvoWidget</name>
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
</context>
<context>
    <name>CodecWidget</name>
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
        <source>Dual mono</source>
        <translation>Double mono</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Stéréo</translation>
    </message>
    <message>
        <source>Joint stereo</source>
        <translation>Stéréo joint</translation>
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
        <translation>Rappel de l'appel sortant en attente</translation>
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
        <source>No caller ID</source>
        <translation>Pas d'identification de l'appelant</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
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
