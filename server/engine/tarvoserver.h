#ifndef TARVO_TARVOSERVER_H
#define TARVO_TARVOSERVER_H

#include "audiolevelrelay.h"
#include "callhistory.h"
#include "codingparameters.h"
#include "listenerkeeper.h"
#include "operatordatagramtargets.h"
#include "phonebook.h"
#include "rpcasynccall.h"
#include "rpcconnection.h"
#include "rpcmemorybudget.h"
#include "tarvolistener.h"
#include "textfieldstore.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <string_view>

class CommandMessage;
class RpcMessage;
class ServerOptions;
class TarvoAudioConnection;
class TarvoClient;
class TarvoDevice;

Q_MOC_INCLUDE("tarvoclient.h")
Q_MOC_INCLUDE("tarvodevice.h")

// The server's engine: it listens for operator clients, owns one connected
// client object per operator, the codec links by device id, the coding
// presets, the phone book, the call history and the restart password, and
// routes every operator request to the part that answers it.
class TarvoServer : public QObject
{
    Q_OBJECT

public:
    // The GET and LIST items one request may carry together.
    static constexpr int maxRequestItems = 1000;

    explicit TarvoServer(QObject *parent = nullptr);
    ~TarvoServer() override;

    // Reads the configuration file into the server (port, restart password,
    // devices, coding presets) and into the options; always 0.
    int readConfiguration(const QString &fileName, ServerOptions &options);
    // Restores the devices' text fields; always 0.
    int readTextFields(const QString &fileName);
    // Writes every device's text fields; true when the file was replaced whole.
    bool writeTextFields(const QString &fileName);
    // A device's text field changed: the file is written now; a write that
    // fails stays due and is tried again every StoreWriter::retryMs until
    // it lands (each try logs why it failed).
    void textFieldChanged();
    // A failed text-field write waits for its next try.
    bool isTextFieldWriteDue() const { return textFields.isWriteDue(); }

    void start();
    void stop();
    void acceptClient(qintptr socketDescriptor);
    void updateClient(TarvoClient *client, RpcConnection::ConnectionState state);

    // The router: a call answered at once, or pending on a device command.
    RpcAsyncCall handleRequest(TarvoClient *client, const RpcMessage &request);
    RpcAsyncCall handleGeneralRequest(TarvoClient *client, const RpcMessage &request);
    RpcAsyncCall handleDeviceRequest(const RpcMessage &request);

    void broadcast(const RpcMessage &message);
    void broadcastDatagram(const RpcMessage &message);
    // Hands the relay the operator's datagram address, or takes it away
    // when the operator has no port or is not connected; called whenever
    // one of them may have changed.
    void updateDatagramTarget(const TarvoClient *client);

    // Records a finished call; one that never had a transmit coding leaves
    // no entry. The history file is rewritten.
    void addCallHistoryEntry(const TarvoDevice &device, const TarvoAudioConnection &connection);
    // Records a dial attempt the codec refused, with its cause.
    void recordDialledCall(const TarvoDevice &device, int line, const QString &network,
                           const QString &numbers, const CodingParameters &txCoding,
                           const QString &cause);
    // The file a changed text field is written to: textFieldsFile, or
    // "/TarvoManSvr.TextFields.xml" in the executable's directory.
    QString textFieldsFileName() const;

    bool loadPhoneBook(const QString &fileName);
    bool importPhoneBook(const PhoneBook &source);
    bool exportPhoneBook(const QString &fileName);
    bool loadCallHistory(const QString &fileName, int capacity);

    // A refusal: a completed call whose reply is the request's body with
    // "cause" and "return" "ERROR" added where the request lacks them. A
    // "password" never travels back.
    static RpcAsyncCall errorReply(const CommandMessage &request, std::string_view cause);

    bool started = false;
    quint16 listeningPort = 7000;
    // The one local address operators connect to ("listeningAddress" of
    // <server>, numeric); empty: every address of the machine, IPv4 and IPv6.
    QString listeningAddress;
    // What all links together may hold (unsent bytes and incomplete incoming
    // frames) while the server runs; set from the "memoryBudget" attribute of
    // <server>, in MiB.
    static constexpr qint64 defaultMemoryBudget = qint64(256) * 1024 * 1024;
    qint64 memoryBudget = defaultMemoryBudget;
    // Counts what the operators' and the codecs' links hold.
    RpcMemoryBudget linkMemory;
    QString password;
    QString textFieldsFile;
    TarvoListener listener;
    // Opens the listener at start and keeps trying while it cannot.
    ListenerKeeper listening{listener};
    PhoneBook phoneBook;
    CallHistory callHistory;
    QMap<QString, CodingParameters> codingPresets;
    QMap<quint32, TarvoDevice *> devices;
    QMap<TarvoClient *, TarvoClient *> clients;
    // The codecs' audio levels to the operators, on threads of its own.
    AudioLevelRelay levelRelay;
    // The operators among the relay's targets.
    OperatorDatagramTargets datagramTargets{levelRelay};

private:
    void raiseOpenFileLimit();
    TextFieldStore textFields{devices, textFieldsFile};

signals:
    void deviceChanged(const TarvoDevice &device);
    void clientChanged(const TarvoClient &client);
    // Operators can connect now, or cannot any more, or for another reason
    // (listening's state and reason).
    void operatorListeningChanged();
};

#endif // TARVO_TARVOSERVER_H
