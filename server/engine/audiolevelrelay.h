#ifndef TARVO_AUDIOLEVELRELAY_H
#define TARVO_AUDIOLEVELRELAY_H

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <netinet/in.h>

// Carries the codecs' audio-level datagrams to the operators, off the event
// loop. Each codec's socket belongs to one of a few threads (shards); a
// thread waits on its sockets with epoll, so a wake-up costs what the active
// sockets cost, reads them in batches, turns every datagram that is its
// codec's audio-level EVENT into the operators' audioLevels frame, and sends
// each frame to every registered operator in batches. Operators are added
// and removed one by one; the list the threads send to is rebuilt from them
// by the next send after a change (once however many changes came), and
// shared read-only, so operators may come and go while datagrams flow and a
// change applies to every datagram read after it. Thread-safe.
class AudioLevelRelay
{
public:
    // Threads used on this machine: one per four cores, one to four.
    static int defaultThreadCount();

    explicit AudioLevelRelay(int threadCount = defaultThreadCount());
    // Stops the threads and closes every socket it holds.
    ~AudioLevelRelay();

    AudioLevelRelay(const AudioLevelRelay &) = delete;
    AudioLevelRelay &operator=(const AudioLevelRelay &) = delete;

    // A non-blocking UDP socket bound to port on the IPv4 any-address (port
    // 0: a free port), or -1 with the reason in errorText.
    static int bindSocket(quint16 port, QString *errorText);
    static quint16 localPort(int socket);

    // The frame sent to operators for one datagram of a device's codec: its
    // audioLevels event; empty for anything else (not a frame, not a signal,
    // not an EVENT "audio_levels").
    static QByteArray levelsFrame(quint32 deviceId, const QByteArray &datagram);

    // Takes the socket over and relays what arrives on it from codecAddress
    // (numeric; a sender at any other address is dropped) as the device's
    // levels. Returns the source's handle; 0 when the relay cannot take it
    // (no descriptors left), and the socket stays the caller's.
    quint64 addSource(int socket, const QString &codecAddress, quint32 deviceId);
    // Closes the source's socket; nothing more is read from it once it returns.
    void removeSource(quint64 handle);

    // Operator key's datagram address, IPv4 or IPv6, replacing the one the
    // key had; a port of 0 or an address that is no host's removes it.
    void setOperator(quint64 key, const QHostAddress &address, quint16 port);
    void removeOperator(quint64 key);
    // Sends one frame to every operator from the calling thread, without
    // waiting: a frame the socket cannot take now is dropped.
    void send(const QByteArray &frame);

    // Datagrams handed to the kernel by the threads, for the benchmarks.
    quint64 relayedCount() const;

private:
    struct Source;
    struct Shard;
    struct Targets;
    struct SendSockets;
    using Operators = std::shared_ptr<const Targets>;

    void run(Shard &shard);
    void drain(const Source &source, std::vector<QByteArray> &frames);
    // The current list, rebuilt first when an operator changed since.
    Operators operators();
    // Sends every frame to every operator, each family through its socket.
    static quint64 sendToAll(SendSockets &sockets, const std::vector<QByteArray> &frames,
                             const Targets &targets);

    std::vector<std::unique_ptr<Shard>> m_shards;
    std::mutex m_operatorsMutex;
    std::unordered_map<quint64, sockaddr_in6> m_operatorTable; // IPv4 ones as mapped
    bool m_operatorsDue = false;
    Operators m_operators;
    std::mutex m_sendMutex;
    std::unique_ptr<SendSockets> m_sendSockets; // for send(), made on first use
    std::mutex m_handlesMutex;
    quint64 m_nextHandle = 1;
    std::unordered_map<quint64, Shard *> m_shardOf;
};

#endif // TARVO_AUDIOLEVELRELAY_H
