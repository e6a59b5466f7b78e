#ifndef TARVO_NETWORKID_H
#define TARVO_NETWORKID_H

#include <QString>

// A network identifier is a plain int: the network type in bits 8 to 11 and
// the index of the network of that type in bits 0 to 7. Its text form is the
// type's prefix and the index ("eth.1", "mobile.2"), or "aoip" alone.
namespace NetworkType {
enum : int {
    Aoip = 0x000,
    Ethernet = 0x100,
    Pots = 0x200,
    Isdn = 0x300,
    LeasedLine = 0x400,
    Mobile = 0x500,
    Wifi = 0x600,
    Invalid = 0xFFFF
};
}

int networkTypeFromText(const QString &text);
// Invalid for an unknown prefix and for an index outside 0..255, which
// would otherwise spill into the type bits.
int networkIdFromText(const QString &text);
int networkIndexFromText(const QString &text);
int networkTypeOf(int id);
int networkIndexOf(int id);
// Empty for an identifier of no known type.
QString networkIdToText(int id);

#endif // TARVO_NETWORKID_H
