#ifndef TARVO_SIPREGISTRATION_H
#define TARVO_SIPREGISTRATION_H

#include <QString>

class TarvoAbstractDevice;

// The registration of one of a device's two SIP accounts.
class SipRegistration
{
public:
    SipRegistration(TarvoAbstractDevice *device, int account);

    void set(bool registered, const QString &error);
    void clear();

    TarvoAbstractDevice *device; // not owned
    int account;
    bool registered = false;
    QString error; // the codec's cause text
};

#endif // TARVO_SIPREGISTRATION_H
