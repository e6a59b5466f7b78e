/*
 * Keeps the latest registration result of one SIP account, with flag and cause text replaced or
 * cleared together.
 */
#include "sipregistration.h"

SipRegistration::SipRegistration(TarvoAbstractDevice *owner, int accountNumber)
    : device(owner)
    , account(accountNumber)
{
}

void SipRegistration::set(bool isRegistered, const QString &cause)
{
    registered = isRegistered;
    error = cause;
}

void SipRegistration::clear()
{
    registered = false;
    error.clear();
}
