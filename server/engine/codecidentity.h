#ifndef TARVO_CODECIDENTITY_H
#define TARVO_CODECIDENTITY_H

#include <QDate>
#include <QString>
#include <QtGlobal>

// What identification learns of a codec besides the shared model: the
// texts that name it to operators, its firmware's build date, its option
// bits (TarvoAbstractDevice::DeviceOption) and the packed version of its
// firmware component.
struct CodecIdentity
{
    QString modelText = QStringLiteral("Unknown");
    QString versionText = QStringLiteral("Unknown");
    QDate buildDate;
    int deviceOptions = 0;
    quint32 eimVersion = 0;
};

#endif // TARVO_CODECIDENTITY_H
