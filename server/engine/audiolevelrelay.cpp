/*
 * Relays audio-level datagrams from codec sockets to the registered operators on a few worker
 * threads. addSource() hands a socket to the least loaded shard, whose thread waits in run(),
 * collects frames through drain() and levelsFrame(), and passes them to sendToAll() with the
 * current operator list. That list is a read-only snapshot, which operators() rebuilds after a
 * change to the operator table. A shard's mutex guards its sources; the handle map, the operator
 * table and the sockets of send() have a mutex each. Where two locks nest, the shard's is taken
 * first and the handle map's second.
 */
#include "audiolevelrelay.h"

#include "commandkeywords.h"
#include "rpcmessage.h"
#include "rpcplainaddress.h"
#include "tarvoclientevents.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <cerrno>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace CommandKeywords;

namespace {

// Datagrams read by one recvmmsg; each buffer holds the largest datagram.
constexpr int readBatch = 16;
constexpr int largestDatagram = 65536;
// Messages per sendmmsg: the kernel's limit.
constexpr int sendBatch = 1024;
// Ready sockets beyond this number are not lost: the registrations are level-triggered, so a later
// epoll_wait reports them.
constexpr int eventBatch = 64;
// Room for the bursts of a large fleet in the threads' send queue.
constexpr int sendBufferBytes = 4 * 1024 * 1024;

// Epoll's key for the shard's own wake-up descriptor.
constexpr quint64 wakeKey = 0;

} // namespace

// Plain data without a destructor, so copying it into the map neither duplicates nor closes the
// socket. Once addSource() has succeeded, removeSource() or the relay's destructor closes it.
struct AudioLevelRelay::Source
{
    int socket = -1;
    in_addr_t codecAddress = INADDR_NONE; // network order; INADDR_NONE matches no sender
    bool codecAddressValid = false;
    quint32 deviceId = 0;
};

// What the threads send to, by family: a socket sends to its own only.
struct AudioLevelRelay::Targets
{
    std::vector<sockaddr_in> ipv4;
    std::vector<sockaddr_in6> ipv6;
};

// One sending socket per address family, each made when first needed: a
// machine without IPv6 still relays to its IPv4 operators.
struct AudioLevelRelay::SendSockets
{
    explicit SendSockets(bool blocking)
        : blocking(blocking)
    {
    }
    ~SendSockets()
    {
        for (int socket : {ipv4, ipv6}) {
            if (socket >= 0)
                ::close(socket);
        }
    }
    SendSockets(const SendSockets &) = delete;
    SendSockets &operator=(const SendSockets &) = delete;

    // Returns the family's socket, making it on the first call. The reference stores the new
    // descriptor in its field; after a failure the field stays -1 and the next call tries again.
    // There is no lock here: send() calls it under m_sendMutex, and a shard's sockets are touched
    // by addSource() only before the thread starts and by that thread afterwards.
    int socketFor(int family)
    {
        int &socket = family == AF_INET6 ? ipv6 : ipv4;
        if (socket >= 0)
            return socket;
        socket = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
        if (socket >= 0 && blocking) {
            // The threads wait for room rather than drop: room for the
            // bursts of a large fleet.
            const int size = sendBufferBytes;
            ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        }
        return socket;
    }

    const bool blocking;
    int ipv4 = -1;
    int ipv6 = -1;
};

// One thread with the sockets it reads. The descriptors and the thread are made when the first
// source arrives, so a shard that never gets one costs no thread. The shard must not move, because
// m_shardOf and the thread hold its address; m_shards therefore keeps it behind a unique_ptr.
struct AudioLevelRelay::Shard
{
    int epoll = -1;
    int wake = -1;
    SendSockets sendSockets{true};
    std::thread thread;
    // Guards sources and stopping; the thread holds it while it reads.
    std::mutex mutex;
    std::unordered_map<quint64, Source> sources;
    bool stopping = false;
    std::atomic<quint64> relayed{0};
};

// Integer division and the clamp give 1 thread for 6 cores, 2 for 8 and 4 for 32. A core count
// reported as 0, meaning unknown, also ends up as 1.
int AudioLevelRelay::defaultThreadCount()
{
    // The machine's cores, not those the process may use now: a server held
    // to two cores still spreads over both.
    return std::clamp(int(std::thread::hardware_concurrency()) / 4, 1, 4);
}

// Starts no thread yet. At least one shard is made even for a count of 0 or less, since
// addSource() needs one to choose, and m_operators starts as an empty list so that readers never
// meet a null pointer.
AudioLevelRelay::AudioLevelRelay(int threadCount)
    : m_operators(std::make_shared<const Targets>())
{
    for (int i = 0; i < std::max(threadCount, 1); ++i)
        m_shards.push_back(std::make_unique<Shard>());
}

AudioLevelRelay::~AudioLevelRelay()
{
    for (const std::unique_ptr<Shard> &shard : m_shards) {
        {
            std::lock_guard<std::mutex> lock(shard->mutex);
            shard->stopping = true;
        }
        // The flag is set before this write, so the woken thread is sure to see it. The counter is
        // never read back, which keeps the descriptor readable, and the wake-up cannot be missed
        // if the thread was busy sending.
        if (shard->wake >= 0) {
            const quint64 one = 1;
            (void)!::write(shard->wake, &one, sizeof one);
        }
        // The join comes before the closing: until the thread has ended it may still be reading
        // these sockets or waiting on the epoll descriptor. After it, the sources can be walked
        // without the lock.
        if (shard->thread.joinable())
            shard->thread.join();
        for (const auto &entry : shard->sources)
            ::close(entry.second.socket);
        for (int descriptor : {shard->epoll, shard->wake}) {
            if (descriptor >= 0)
                ::close(descriptor);
        }
    }
}

int AudioLevelRelay::bindSocket(quint16 port, QString *errorText)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        if (errorText)
            *errorText = qt_error_string(errno);
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        // Saved at once, because close() may overwrite errno.
        const int error = errno;
        ::close(socket);
        if (errorText) {
            // The texts a Qt socket gives for the same failures, so that the
            // log reads as before.
            switch (error) {
            case EADDRINUSE:
                *errorText = QCoreApplication::translate("QNativeSocketEngine",
                                                         "The bound address is already in use");
                break;
            case EACCES:
                *errorText =
                    QCoreApplication::translate("QNativeSocketEngine", "The address is protected");
                break;
            case EADDRNOTAVAIL:
                *errorText = QCoreApplication::translate("QNativeSocketEngine",
                                                         "The address is not available");
                break;
            default:
                *errorText = qt_error_string(error);
            }
        }
        return -1;
    }
    return socket;
}

// The port in host order, or 0 when the socket cannot be queried. For a socket bound to port 0
// this is how the port the kernel picked is learned.
quint16 AudioLevelRelay::localPort(int socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// Depends on its arguments alone and takes no lock, so the shard threads can call it at the same
// time.
QByteArray AudioLevelRelay::levelsFrame(quint32 deviceId, const QByteArray &datagram)
{
    if (datagram.isEmpty())
        return QByteArray();
    const RpcMessage message = RpcMessage::fromByteArray(datagram);
    if (message.type != RpcMessage::SignalMessage
        || message.body.kind != CommandMessage::EventKind
        || message.body.value(KeyEventType) != EventAudioLevels) {
        return QByteArray();
    }
    return TarvoClientEvents::buildAudioLevelsEvent(deviceId, message.body).toByteArray();
}

quint64 AudioLevelRelay::addSource(int socket, const QString &codecAddress, quint32 deviceId)
{
    Source source;
    source.socket = socket;
    source.deviceId = deviceId;
    bool ok = false;
    const quint32 ipv4 = QHostAddress(codecAddress).toIPv4Address(&ok);
    // The flag decides, not the number: a text that is no IPv4 address converts to 0, and drain()
    // then drops every datagram of this source. The source is still accepted and gets a handle.
    source.codecAddressValid = ok;
    source.codecAddress = htonl(ipv4);

    Shard *shard = nullptr;
    quint64 handle = 0;
    {
        std::lock_guard<std::mutex> handles(m_handlesMutex);
        handle = m_nextHandle++;
        // The least loaded shard.
        std::vector<int> load(m_shards.size(), 0);
        // Counts the handles of each shard; with loads 2, 1, 1 the first minimum wins and the
        // second shard is chosen. The new handle is entered under the same lock, so two
        // simultaneous calls see each other's choice.
        for (const auto &entry : m_shardOf) {
            for (std::size_t i = 0; i < m_shards.size(); ++i)
                load[i] += m_shards[i].get() == entry.second ? 1 : 0;
        }
        const auto least = std::min_element(load.begin(), load.end()) - load.begin();
        shard = m_shards[std::size_t(least)].get();
        m_shardOf.emplace(handle, shard);
    }

    std::lock_guard<std::mutex> lock(shard->mutex);
    // Runs for the shard's first source. The thread starts only if epoll, the wake-up descriptor
    // and the IPv4 sending socket all exist and the wake-up is registered; otherwise it stays
    // unjoinable, which the check further down treats as a refusal.
    if (shard->epoll < 0) {
        shard->epoll = ::epoll_create1(EPOLL_CLOEXEC);
        shard->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        const int sendSocket = shard->sendSockets.socketFor(AF_INET);
        epoll_event wakeEvent{};
        wakeEvent.events = EPOLLIN;
        wakeEvent.data.u64 = wakeKey;
        if (shard->epoll >= 0 && shard->wake >= 0 && sendSocket >= 0
            && ::epoll_ctl(shard->epoll, EPOLL_CTL_ADD, shard->wake, &wakeEvent) == 0) {
            Shard *self = shard;
            shard->thread = std::thread([this, self] { run(*self); });
        }
    }
    epoll_event event{};
    event.events = EPOLLIN;
    // Events carry the handle rather than a pointer, so one that outlives its source is merely not
    // found. Handles start at 1, which leaves 0 free for wakeKey and for the failure result.
    event.data.u64 = handle;
    if (!shard->thread.joinable()
        || ::epoll_ctl(shard->epoll, EPOLL_CTL_ADD, socket, &event) != 0) {
        // Out of descriptors: the caller keeps its socket, nothing is relayed.
        std::lock_guard<std::mutex> handles(m_handlesMutex);
        m_shardOf.erase(handle);
        return 0;
    }
    // The socket is already registered with epoll, so the thread may have woken for it. It has to
    // wait for the shard's mutex, held here, before it looks the handle up, and so finds the
    // source in place.
    shard->sources.emplace(handle, source);
    return handle;
}

// An unknown handle, 0 or one already removed does nothing. If the thread is draining sources at
// the moment, the call waits for the shard's lock, so the descriptor is never closed in the middle
// of a read.
void AudioLevelRelay::removeSource(quint64 handle)
{
    Shard *shard = nullptr;
    {
        std::lock_guard<std::mutex> handles(m_handlesMutex);
        const auto found = m_shardOf.find(handle);
        if (found == m_shardOf.end())
            return;
        shard = found->second;
        m_shardOf.erase(found);
    }
    // The thread reads under the same lock and looks its sources up by
    // handle, so an event already taken for this socket finds nothing.
    std::lock_guard<std::mutex> lock(shard->mutex);
    const auto found = shard->sources.find(handle);
    if (found == shard->sources.end())
        return;
    ::epoll_ctl(shard->epoll, EPOLL_CTL_DEL, found->second.socket, nullptr);
    ::close(found->second.socket);
    shard->sources.erase(found);
}

void AudioLevelRelay::setOperator(quint64 key, const QHostAddress &address, quint16 port)
{
    // Kept as IPv6, an IPv4 operator as its mapped address; a scope names
    // the interface of a link-local one.
    const QHostAddress plain = rpcPlainAddress(address);
    const bool isIPv4 = plain.protocol() == QAbstractSocket::IPv4Protocol;
    if (port == 0 || plain.isNull() || plain.isMulticast() || plain.isBroadcast()
        || plain == QHostAddress::AnyIPv4 || plain == QHostAddress::AnyIPv6) {
        removeOperator(key);
        return;
    }
    sockaddr_in6 target{};
    target.sin6_family = AF_INET6;
    target.sin6_port = htons(port);
    if (isIPv4) {
        target.sin6_addr.s6_addr[10] = 0xff;
        target.sin6_addr.s6_addr[11] = 0xff;
        const quint32 networkOrder = htonl(plain.toIPv4Address());
        std::memcpy(target.sin6_addr.s6_addr + 12, &networkOrder, sizeof networkOrder);
    } else {
        const Q_IPV6ADDR bytes = plain.toIPv6Address();
        std::memcpy(&target.sin6_addr, bytes.c, sizeof target.sin6_addr);
    }
    const QString scope = plain.scopeId();
    // The scope may be an index such as "2" or a name such as "eth0". A name is looked up now and
    // not again when sending; if no interface has it, the index is 0.
    if (!scope.isEmpty()) {
        bool numeric = false;
        target.sin6_scope_id = scope.toUInt(&numeric);
        if (!numeric)
            target.sin6_scope_id = ::if_nametoindex(scope.toLocal8Bit().constData());
    }
    std::lock_guard<std::mutex> lock(m_operatorsMutex);
    // The list is only marked as due here. Registering many operators in a row thus costs one
    // rebuild, at the next call of operators().
    m_operatorTable[key] = target;
    m_operatorsDue = true;
}

void AudioLevelRelay::removeOperator(quint64 key)
{
    std::lock_guard<std::mutex> lock(m_operatorsMutex);
    if (m_operatorTable.erase(key) != 0)
        m_operatorsDue = true;
}

// Hands out a shared pointer, so the mutex is held for the rebuild and the copy of the pointer but
// never while anything is sent.
AudioLevelRelay::Operators AudioLevelRelay::operators()
{
    std::lock_guard<std::mutex> lock(m_operatorsMutex);
    if (m_operatorsDue) {
        m_operatorsDue = false;
        // A new list is built instead of changing the old one, which a thread may be sending from
        // without a lock. The old one is freed when its last holder lets go.
        auto targets = std::make_shared<Targets>();
        for (const auto &entry : m_operatorTable) {
            const sockaddr_in6 &target = entry.second;
            if (IN6_IS_ADDR_V4MAPPED(&target.sin6_addr)) {
                sockaddr_in ipv4{};
                ipv4.sin_family = AF_INET;
                ipv4.sin_port = target.sin6_port;
                std::memcpy(&ipv4.sin_addr, target.sin6_addr.s6_addr + 12, sizeof ipv4.sin_addr);
                targets->ipv4.push_back(ipv4);
            } else {
                targets->ipv6.push_back(target);
            }
        }
        m_operators = std::move(targets);
    }
    return m_operators;
}

// Callers on several threads take turns on m_sendMutex, which also guards the creation of the
// sockets. The operator list is fetched beforehand, so the two mutexes are never held together.
void AudioLevelRelay::send(const QByteArray &frame)
{
    if (frame.isEmpty())
        return;
    const Operators targets = operators();
    if (targets->ipv4.empty() && targets->ipv6.empty())
        return;
    std::lock_guard<std::mutex> lock(m_sendMutex);
    if (!m_sendSockets)
        m_sendSockets = std::make_unique<SendSockets>(false);
    sendToAll(*m_sendSockets, {frame}, *targets);
}

// Adds up counters that keep running meanwhile, so the total is no exact snapshot. One datagram
// relayed to three operators counts as three, and what send() transmits is not included.
quint64 AudioLevelRelay::relayedCount() const
{
    quint64 total = 0;
    for (const std::unique_ptr<Shard> &shard : m_shards)
        total += shard->relayed.load(std::memory_order_relaxed);
    return total;
}

namespace {

// Sends every frame to every target over one socket and returns how many messages the kernel
// accepted. The message headers only point into frames, targets and pieces, so none of these may
// change or move before the last flush; pieces has its full size from the start for that reason.
template <typename Address>
quint64 sendEachToAll(int socket, const std::vector<QByteArray> &frames,
                      const std::vector<Address> &targets)
{
    std::vector<mmsghdr> messages;
    std::vector<iovec> pieces(frames.size());
    messages.reserve(std::min<std::size_t>(frames.size() * targets.size(), sendBatch));
    quint64 sent = 0;
    const auto flush = [&] {
        std::size_t next = 0;
        while (next < messages.size()) {
            const int count = ::sendmmsg(socket, messages.data() + next,
                                         unsigned(messages.size() - next), 0);
            // sendmmsg stops at the first message that fails and reports those before it; the
            // error shows when the next call begins with that message. Of 10 messages with the
            // fourth unroutable, the calls yield 3, then an error that skips one, then 6, so 9 are
            // counted.
            if (count > 0) {
                next += std::size_t(count);
                sent += quint64(count);
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else {
                // This one cannot go (no route, socket full without
                // waiting): nothing is queued or retried.
                ++next;
            }
        }
        messages.clear();
    };
    for (std::size_t f = 0; f < frames.size(); ++f) {
        pieces[f].iov_base = const_cast<char *>(frames[f].constData());
        pieces[f].iov_len = std::size_t(frames[f].size());
        for (const Address &target : targets) {
            mmsghdr message{};
            message.msg_hdr.msg_name = const_cast<Address *>(&target);
            message.msg_hdr.msg_namelen = sizeof target;
            message.msg_hdr.msg_iov = &pieces[f];
            message.msg_hdr.msg_iovlen = 1;
            messages.push_back(message);
            // 3 frames for 500 targets make 1500 messages: 1024 go out here and the other 476 with
            // the flush after the loops.
            if (messages.size() == std::size_t(sendBatch))
                flush();
        }
    }
    flush();
    return sent;
}

} // namespace

// A family without operators gets no socket. If a family's socket cannot be made, its operators
// are passed over and the other family is still served.
quint64 AudioLevelRelay::sendToAll(SendSockets &sockets, const std::vector<QByteArray> &frames,
                                   const Targets &targets)
{
    quint64 sent = 0;
    if (!targets.ipv4.empty()) {
        const int socket = sockets.socketFor(AF_INET);
        if (socket >= 0)
            sent += sendEachToAll(socket, frames, targets.ipv4);
    }
    if (!targets.ipv6.empty()) {
        const int socket = sockets.socketFor(AF_INET6);
        if (socket >= 0)
            sent += sendEachToAll(socket, frames, targets.ipv6);
    }
    return sent;
}

// Appends the operators' frames for everything waiting on one socket. The caller holds the shard's
// mutex, so the source and its descriptor stay valid throughout.
void AudioLevelRelay::drain(const Source &source, std::vector<QByteArray> &frames)
{
    static thread_local std::vector<char> buffers;
    // 16 buffers of 64 KiB, 1 MiB for each thread, allocated on its first call and reused for all
    // its sources.
    buffers.resize(std::size_t(readBatch) * largestDatagram);
    mmsghdr messages[readBatch];
    iovec pieces[readBatch];
    sockaddr_in senders[readBatch];
    for (;;) {
        // The headers are set up afresh each round, because recvmmsg writes the sender's address
        // length, the flags and the datagram's length into them.
        for (int i = 0; i < readBatch; ++i) {
            pieces[i].iov_base = buffers.data() + std::size_t(i) * largestDatagram;
            pieces[i].iov_len = largestDatagram;
            messages[i] = mmsghdr{};
            messages[i].msg_hdr.msg_name = &senders[i];
            messages[i].msg_hdr.msg_namelen = sizeof senders[i];
            messages[i].msg_hdr.msg_iov = &pieces[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        const int count = ::recvmmsg(source.socket, messages, readBatch, MSG_DONTWAIT, nullptr);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        for (int i = 0; i < count; ++i) {
            // Only the configured codec may feed the operators' meters: one
            // spoofed datagram would otherwise fan out to every operator.
            if (!source.codecAddressValid || senders[i].sin_family != AF_INET
                || senders[i].sin_addr.s_addr != source.codecAddress
                || (messages[i].msg_hdr.msg_flags & MSG_TRUNC)) {
                continue;
            }
            // The byte array is a view of the receive buffer, not a copy. The frame has to be
            // built before the next round overwrites that buffer.
            const QByteArray frame = levelsFrame(
                source.deviceId,
                QByteArray::fromRawData(static_cast<const char *>(pieces[i].iov_base),
                                        qsizetype(messages[i].msg_len)));
            if (!frame.isEmpty())
                frames.push_back(frame);
        }
        // A full batch suggests more is waiting, so another round follows; a short one ends the
        // read without a further call. Anything arriving just afterwards makes epoll report the
        // socket again.
        if (count < readBatch)
            return;
    }
}

// The body of a shard's thread: wait, read all reported sockets under the lock, then send without
// it. Sending may block on a full socket, and addSource() and removeSource() must not have to wait
// for that.
void AudioLevelRelay::run(Shard &shard)
{
    pthread_setname_np(pthread_self(), "tarvo-levels");
    epoll_event events[eventBatch];
    std::vector<QByteArray> frames;
    for (;;) {
        const int count = ::epoll_wait(shard.epoll, events, eventBatch, -1);
        if (count < 0 && errno != EINTR)
            return;
        {
            std::lock_guard<std::mutex> lock(shard.mutex);
            if (shard.stopping)
                return;
            // After an interrupted wait count is -1 and the loop does nothing, though stopping has
            // still been checked. The wake-up's key 0 matches no source.
            for (int i = 0; i < count; ++i) {
                const auto found = shard.sources.find(events[i].data.u64);
                if (found != shard.sources.end())
                    drain(found->second, frames);
            }
        }
        if (frames.empty())
            continue;
        const Operators targets = operators();
        // Relaxed order is enough, as the counter is a plain statistic and no other data depends
        // on it.
        shard.relayed.fetch_add(sendToAll(shard.sendSockets, frames, *targets),
                                std::memory_order_relaxed);
        frames.clear();
    }
}
