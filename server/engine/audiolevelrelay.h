#ifndef TARVO_AUDIOLEVELRELAY_H
#define TARVO_AUDIOLEVELRELAY_H

#include <QByteArray>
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
// each frame to every registered operator in batches. The operator list is
// replaced whole and shared read-only, so operators may come and go while
// datagrams flow. Thread-safe.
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

    // The operators' datagram addresses, replacing the previous ones.
    void setOperators(const std::vector<sockaddr_in> &operators);
    // Sends one frame to every operator from the calling thread, without
    // waiting: a frame the socket cannot take now is dropped.
    void send(const QByteArray &frame);

    // Datagrams handed to the kernel by the threads, for the benchmarks.
    quint64 relayedCount() const;

private:
    struct Source;
    struct Shard;
    using Operators = std::shared_ptr<const std::vector<sockaddr_in>>;

    void run(Shard &shard);
    void drain(const Source &source, std::vector<QByteArray> &frames);
    Operators operators() const;
    // Sends every frame to every operator through the socket.
    static quint64 sendToAll(int socket, const std::vector<QByteArray> &frames,
                             const std::vector<sockaddr_in> &targets);

    std::vector<std::unique_ptr<Shard>> m_shards;
    mutable std::mutex m_operatorsMutex;
    Operators m_operators;
    std::mutex m_sendMutex;
    int m_sendSocket = -1; // for send(), made on first use
    std::mutex m_handlesMutex;
    quint64 m_nextHandle = 1;
    std::unordered_map<quint64, Shard *> m_shardOf;
};

#endif // TARVO_AUDIOLEVELRELAY_H
