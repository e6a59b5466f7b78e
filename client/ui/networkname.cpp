/*
 * Sorts a network identifier, together with the device's model and options, into a kind and a
 * number, and turns that pair into a short translated label. The device matters only in the first
 * step, so shortText needs nothing but the pair.
 */
#include "networkname.h"

#include "networkid.h"
#include "tarvoabstractdevice.h"

#include <QCoreApplication>

namespace {

// The one model whose second Ethernet port is an auxiliary one.
constexpr int auxEthernetModel = 14;

} // namespace

NetworkName NetworkName::of(const QString &network, int deviceModel, unsigned deviceOptions)
{
    const int id = networkIdFromText(network);
    const int index = networkIndexOf(id);
    switch (networkTypeOf(id)) {
    case NetworkType::Ethernet:
        if (index == 0)
            return {Ethernet, 0};
        // Index 1 reads "Eth 1 (aux)" on the auxiliary model and "Eth 1 (ext)" on others; index 2
        // is "Eth 2 (ext)" on all models.
        return {index == 1 && deviceModel == auxEthernetModel ? EthernetAux : EthernetExt, index};
    case NetworkType::Mobile:
        // With this option indexes 0 and 1 are internal and numbers start at one: index 1 gives
        // "Mob 2 (int)", index 2 "Mob 3 (ext)". Without it index 0 is plain "Mobile" and index 1
        // gives "Mob 1 (ext)".
        if (deviceOptions & TarvoAbstractDevice::Hardware)
            return {index <= 1 ? MobileInt : MobileExt, index + 1};
        return index == 0 ? NetworkName{Mobile, 0} : NetworkName{MobileExt, index};
    case NetworkType::Wifi:
        return {Wifi, index + 1};
    case NetworkType::Isdn:
        return {Isdn, 0};
    case NetworkType::Pots:
        return {Pots, 0};
    case NetworkType::LeasedLine:
        return {LeasedLine, 0};
    default:
        return {};
    }
}

// The texts belong to the codec panel's catalogue.
QString NetworkName::shortText() const
{
    switch (kind) {
    case Ethernet:
        return QCoreApplication::translate("CodecWidget", "Ethernet");
    case EthernetAux:
        return QCoreApplication::translate("CodecWidget", "Eth %1 (aux)").arg(number);
    case EthernetExt:
        return QCoreApplication::translate("CodecWidget", "Eth %1 (ext)").arg(number);
    case Mobile:
        return QCoreApplication::translate("CodecWidget", "Mobile");
    case MobileInt:
        return QCoreApplication::translate("CodecWidget", "Mob %1 (int)").arg(number);
    case MobileExt:
        return QCoreApplication::translate("CodecWidget", "Mob %1 (ext)").arg(number);
    case Wifi:
        return QCoreApplication::translate("CodecWidget", "Wi-Fi %1").arg(number);
    case Isdn:
        return QCoreApplication::translate("CodecWidget", "ISDN");
    case Pots:
        return QCoreApplication::translate("CodecWidget", "POTS");
    case LeasedLine:
        return QCoreApplication::translate("CodecWidget", "LL");
    case None:
        break;
    }
    return QString();
}

QStringList NetworkName::shortTexts()
{
    QStringList texts;
    // Walks the kinds by value, so a new kind is included only if it lies between these two. The 9
    // fills numbered labels, as in "Wi-Fi 9"; the others ignore it.
    for (int kind = Ethernet; kind <= LeasedLine; ++kind)
        texts.append(NetworkName{Kind(kind), 9}.shortText());
    return texts;
}

bool NetworkName::isLeasedLine(const QString &network)
{
    // Compares the text alone, case-sensitively and with the dot, so a bare "ll" does not match.
    return network.startsWith(QLatin1String("ll."));
}
