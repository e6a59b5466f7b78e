#ifndef TARVO_CLIENT_NETWORKNAME_H
#define TARVO_CLIENT_NETWORKNAME_H

#include <QString>
#include <QStringList>

// How the panels name a codec's network: which kind of port it is and the
// number shown with it. The Ethernet ports after the first are external,
// but for the one model whose second port is auxiliary; the mobile modems
// of a device with the hardware option count from 1, the first two inside.
// Each view words the kinds in its own texts.
class NetworkName
{
public:
    enum Kind {
        None,
        Ethernet,
        EthernetAux,
        EthernetExt,
        Mobile,
        MobileInt,
        MobileExt,
        Wifi,
        Isdn,
        Pots,
        LeasedLine
    };

    Kind kind = None;
    int number = 0;

    static NetworkName of(const QString &network, int deviceModel, unsigned deviceOptions);

    // The short form the codec panel's combo shows; empty for None.
    QString shortText() const;
    // Every short form, each with its widest number, in the current language.
    static QStringList shortTexts();
    // A leased line: the codec dials nothing on it.
    static bool isLeasedLine(const QString &network);
};

#endif // TARVO_CLIENT_NETWORKNAME_H
