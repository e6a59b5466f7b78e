/*
 * Connects a client to a fake server on the loopback address, finds the requests that server has
 * received, and builds list values for its replies. Address and port are set before connecting.
 */
#include "phonebookfixture.h"

#include "commandmessage.h"

#include <QDeadlineTimer>
#include <QTest>

PhoneBookFixture::PhoneBookFixture()
{
    client.address = QStringLiteral("127.0.0.1");
    client.port = server.port();
    // The wait's result is dropped here, so a test has to check connected() itself before it
    // relies on the link.
    client.connect();
    (void)QTest::qWaitFor([this] { return connected(); }, 5000);
    server.waitForConnections(1);
}

bool PhoneBookFixture::connected() const
{
    return client.state() == RpcConnection::ConnectedState;
}

QByteArray PhoneBookFixture::lastRequest(const QByteArray &bodyPart) const
{
    const QList<FakeFrame> found = server.requests(bodyPart);
    return found.isEmpty() ? QByteArray() : found.last().body;
}

bool PhoneBookFixture::waitForRequests(const QByteArray &bodyPart, int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return server.requests(bodyPart).size() >= count; }, timeoutMs);
}

QByteArray PhoneBookFixture::list(const QStringList &records)
{
    QByteArray value;
    for (const QString &record : records) {
        if (!value.isEmpty())
            value += recordSeparator;
        // "telephony|401" becomes the type, the field separator and 401.
        value += record.toLatin1().replace('|', fieldSeparator);
    }
    return value;
}
