#ifndef TARVO_TEST_PHONEBOOKFIXTURE_H
#define TARVO_TEST_PHONEBOOKFIXTURE_H

#include "fakeserver.h"
#include "tarvoclient.h"

#include <QByteArray>
#include <QStringList>

// A client link connected to a fake server, for the phone-book pages.
class PhoneBookFixture
{
public:
    PhoneBookFixture();

    // Whether the link is up (made by the constructor).
    bool connected() const;
    // The last request whose body contains the text; empty when none.
    QByteArray lastRequest(const QByteArray &bodyPart) const;
    // Waits for the count of requests that contain the text.
    bool waitForRequests(const QByteArray &bodyPart, int count, int timeoutMs = 5000) const;

    // A list value: records joined by the record separator, fields by the
    // field separator ("|" in the arguments).
    static QByteArray list(const QStringList &records);

    FakeServer server;
    TarvoClient client;
};

#endif // TARVO_TEST_PHONEBOOKFIXTURE_H
