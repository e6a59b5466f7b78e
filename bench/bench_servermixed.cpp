// The server program under many hostile peers at once, with one bystander
// operator whose heartbeat (answered by the server alone) is timed every
// 10 ms. The program runs from a scratch directory with 20 configured codecs
// (plain sockets here) and a phone book of 100,000 contacts:
//   0 quiet: the bystander alone (the reference);
//   1 mix: for 40 s at once, codecs that flood 200-3,000 events in one
//     write, answer with 1-12 MiB, twice or late, stall mid-answer, stop
//     reading or announce frames over 16 MiB, 500-6,000 datagrams per burst
//     (foreign, malformed, 60 KB) to the codecs' level ports; operators that
//     fuzz frames, churn links, stop reading, pipeline 5,000 requests, send
//     a million items, and list the phone book;
//   2 lists: 20 operators list the phone book over and over for 30 s.
// The second argument picks the program: 0 the one built here, 1 the one in
// TARVO_OLD_SERVER (skipped when unset), so that both run in one run.
// Reported: the bystander's heartbeat median, p99 and max (ms), the events
// it took meanwhile, the lists answered, and the program's peak resident
// memory (MiB).
#include "benchsupport.h"
#include "heartbeatthread.h"
#include "rpcmessage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace BenchSupport;

namespace {

// Times heartbeats through a HeartbeatThread against a server program started in a child process,
// while in the loaded cases a HostileFleet works on the same server. The fleet is one loop over
// non-blocking sockets: it accepts the links that arrive at the codec listeners, lets each Peer
// read, queue and flush, then waits in a short poll. A Peer with fd -1 stands for a closed link,
// which is erased for a codec and replaced for an operator. Order matters: the listeners and files
// exist before the fork, the bystander is connected before the load starts, and its thread has
// ended before its latencies are read.
constexpr int codecCount = 20;
constexpr int operatorCount = 20;
constexpr int contactCount = 100000;
constexpr qint64 mebibyte = 1024 * 1024;

// "<settings>" with the contacts: three number sets each, about 200 bytes
// per contact in the file.
void writePhoneBook(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QByteArray text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<settings version=\"1\">\n";
    for (int i = 0; i < contactCount; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "  <bookEntry name=\"Contact " + n.rightJustified(6, '0') + "\">\n"
                "    <callInfo type=\"isdn\" numbers=\"0301" + n + ",0302" + n + "\"/>\n"
                "    <callInfo type=\"telephony\" numbers=\"0401" + n + "\"/>\n"
                "    <callInfo type=\"aoip\" numbers=\"10.1." + QByteArray::number(i % 250)
                + ".1:5004\"/>\n  </bookEntry>\n";
        // Written out in pieces of a little over 4 MiB, so that the whole book is never held in
        // memory. What is left after the last piece goes out with the closing tag.
        if (text.size() > 4 * mebibyte) {
            file.write(text);
            text.clear();
        }
    }
    text += "</settings>\n";
    file.write(text);
}

// Adds O_NONBLOCK to the flags the descriptor already has and hands the descriptor back, so that
// the call can wrap an accept or a connect. The fleet serves all its links from one loop, where
// one blocking call would hold up the others.
int nonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Connects to a loopback port while the socket still blocks, so that success or failure is known
// on return, and only then makes it non-blocking. The result is -1 when nobody listens, with the
// socket already closed; otherwise the caller owns the descriptor.
int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return nonBlocking(fd);
}

// One hostile end of a TCP link, driven by the fleet's thread: what it has
// still to write, what it read and has not yet cut into frames.
struct Peer
{
    // -1 means no link: the drive functions and pollAll test for it before they touch the socket.
    int fd = -1;
    // Read differently for the two sorts of peer. Codecs: 0 floods events, 1 answers with
    // megabytes, 2 answers twice and late, 3 stalls, 4 does not read, 5 announces oversized
    // frames. Operators: 0 fuzzes, 1 churns, 2 does not read, 3 pipelines, 4 sends a million
    // items, 5 lists the phone book.
    int kind = 0;
    QByteArray out;
    QByteArray in;
    // Milliseconds on the clock that run() starts, as are the due times in late.
    qint64 nextAction = 0;
    bool stalled = false;
    // Set to 1 when a kind 5 operator asks for a list and lowered by an answer, so that it has one
    // list under way at a time.
    int pendingLists = 0;
    // Answers held back: the time each falls due, and the finished frame.
    std::vector<std::pair<qint64, QByteArray>> late;
};

// The hostile codecs and operators, on a thread of their own.
class HostileFleet
{
public:
    HostileFleet(int scenario, quint16 serverPort, const std::vector<int> &codecListeners,
                 const std::vector<quint16> &datagramPorts)
        : scenario(scenario)
        , serverPort(serverPort)
        , listeners(codecListeners)
        , datagramPorts(datagramPorts)
    {
    }

    // Drives the links on the calling thread and returns once the time is up. Each pass accepts
    // first, then lets every peer act on the same value of now, and ends in pollAll, which keeps
    // the loop from spinning while nothing is ready. The sockets of the peers are closed here, but
    // the listeners belong to the caller.
    void run(qint64 milliseconds)
    {
        QElapsedTimer clock;
        clock.start();
        udp = ::socket(AF_INET, SOCK_DGRAM, 0);
        nonBlocking(udp);
        // accept() is tried on every listener in each pass, so it must return at once when no link
        // waits.
        for (int fd : listeners)
            nonBlocking(fd);
        if (scenario == 2) {
            for (int i = 0; i < operatorCount; ++i)
                operators.push_back(newOperator(5));
        } else {
            // Twenty operators over six kinds: kinds 0 and 1 get four each, kinds 2 to 5 three
            // each.
            for (int i = 0; i < operatorCount; ++i)
                operators.push_back(newOperator(i % 6));
        }
        while (clock.elapsed() < milliseconds) {
            const qint64 now = clock.elapsed();
            if (scenario == 1) {
                acceptCodecs(now);
                for (Peer &codec : codecs)
                    driveCodec(codec, now);
                sendDatagrams(now);
            }
            for (Peer &peer : operators)
                driveOperator(peer, now);
            pollAll();
        }
        for (Peer &peer : codecs)
            ::close(peer.fd);
        for (Peer &peer : operators)
            ::close(peer.fd);
        ::close(udp);
    }

    std::atomic<int> listsAnswered{0};

private:
    // Returns a fresh Peer that keeps its kind even when the connection fails. Its fd is then -1,
    // and driveOperator tries again on a later pass.
    Peer newOperator(int kind)
    {
        Peer peer;
        peer.kind = kind;
        peer.fd = connectTo(serverPort);
        if (kind == 2) {
            // Stops reading: a small window, never emptied.
            const int small = 4096;
            ::setsockopt(peer.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        }
        return peer;
    }

    // Takes at most one waiting link per listener and pass, then erases the codecs whose link has
    // closed. This runs before the loop over the codecs, because both steps can move the vector's
    // elements and would break a reference held into it.
    void acceptCodecs(qint64 now)
    {
        for (std::size_t i = 0; i < listeners.size(); ++i) {
            const int fd = ::accept(listeners[i], nullptr, nullptr);
            if (fd < 0)
                continue;
            Peer codec;
            // On Linux an accepted socket does not inherit O_NONBLOCK from its listener, so it is
            // set again here.
            codec.fd = nonBlocking(fd);
            // The kind follows the listener and not the link: a codec the server connects to again
            // misbehaves in the same way as before.
            codec.kind = int(i % 6);
            codec.nextAction = now;
            codecs.push_back(codec);
        }
        // Links the server dropped, or this side closed.
        codecs.erase(std::remove_if(codecs.begin(), codecs.end(),
                                    [](const Peer &peer) { return peer.fd < 0; }),
                     codecs.end());
    }

    // Cuts what was read into frames; requests (type 1) are returned.
    static std::vector<std::pair<qint32, QByteArray>> frames(Peer &peer)
    {
        // Takes whole frames off the front of peer.in and leaves a partial one there for the next
        // read. Frames of other types get the id -1, by which driveCodec skips them; driveOperator
        // looks at the bodies alone.
        std::vector<std::pair<qint32, QByteArray>> result;
        while (peer.in.size() >= rpcFrameHeaderSize) {
            const RpcFrameHeader header = RpcFrameHeader::read(peer.in.constData());
            // header.length counts the header too. The lower bound makes each round remove at
            // least a header, so that a length of 0 cannot keep the loop going forever.
            const qsizetype length = qMax<qsizetype>(rpcFrameHeaderSize, qsizetype(header.length));
            if (peer.in.size() < length)
                break;
            result.emplace_back(qint32(header.type) == 1 ? header.id : -1,
                                peer.in.mid(rpcFrameHeaderSize, length - rpcFrameHeaderSize));
            peer.in.remove(0, length);
        }
        return result;
    }

    // Reads until the socket has nothing more. True means the link still stands, with or without
    // new data; false means the other end closed it or an error broke it, and the caller then
    // closes the peer.
    bool readInto(Peer &peer)
    {
        char block[65536];
        for (;;) {
            const ssize_t n = ::recv(peer.fd, block, sizeof(block), 0);
            if (n == 0)
                return false;
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK;
            // Nobody looks at more than a frame's worth of what waits.
            if (peer.in.size() < 32 * mebibyte)
                peer.in.append(block, qsizetype(n));
        }
    }

    // Sends as much as the socket takes and keeps the rest in peer.out for a later pass. It
    // reports no failure: a broken link shows up when readInto fails. MSG_NOSIGNAL keeps a write
    // to a closed link from raising SIGPIPE, which would end the benchmark.
    void flush(Peer &peer)
    {
        while (!peer.out.isEmpty()) {
            const ssize_t n = ::send(peer.fd, peer.out.constData(), std::size_t(peer.out.size()),
                                     MSG_NOSIGNAL);
            if (n <= 0)
                return;
            peer.out.remove(0, qsizetype(n));
        }
    }

    void closePeer(Peer &peer)
    {
        ::close(peer.fd);
        peer.fd = -1;
    }

    // One turn of a codec: read, answer the requests in its kind's manner, add late answers that
    // have fallen due, queue a burst if it is time, then flush. The parts only append to
    // codec.out, so their order here is the order on the wire.
    void driveCodec(Peer &codec, qint64 now)
    {
        if (codec.fd < 0)
            return;
        // 4: stops reading and answers nothing.
        if (codec.kind != 4 && !readInto(codec)) {
            closePeer(codec);
            return;
        }
        for (auto &[id, body] : frames(codec)) {
            if (id < 0)
                continue;
            const std::string ok = "PARAM;return:OK;";
            switch (codec.kind) {
            case 1: { // answers with 1-12 MiB
                // The padding is measured with the text before it: resize() brings the whole
                // string to 1 to 12 MiB, drawn anew for each request.
                std::string big = "PARAM;return:OK;pad:";
                big.resize(std::size_t((1 + random() % 12) * mebibyte), 'p');
                big += ';';
                codec.out += frameOf(id, RpcMessage::ResponseMessage, big);
                break;
            }
            case 2: // twice, and late
                codec.out += frameOf(id, RpcMessage::ResponseMessage, ok);
                codec.out += frameOf(id, RpcMessage::ResponseMessage, ok);
                // A third answer to the same id, due two seconds after the request was read.
                codec.late.emplace_back(now + 2000, frameOf(id, RpcMessage::ResponseMessage, ok));
                break;
            case 3: // stalls in the middle of an answer
                if (!codec.stalled) {
                    // The header announces the full length, some 4,000 bytes, but only half of the
                    // frame is queued. From then on stalled keeps this link from answering, though
                    // it goes on reading requests.
                    const QByteArray answer = frameOf(id, RpcMessage::ResponseMessage, ok + "x:" + std::string(4000, 'x') + ";");
                    codec.out += answer.left(answer.size() / 2);
                    codec.stalled = true;
                }
                break;
            // Kinds 0 and 5 answer properly, once; what they do wrong is in the bursts below.
            default:
                if (codec.kind != 4)
                    codec.out += frameOf(id, RpcMessage::ResponseMessage, ok);
                break;
            }
        }
        for (auto it = codec.late.begin(); it != codec.late.end();) {
            if (it->first <= now && !codec.stalled) {
                codec.out += it->second;
                it = codec.late.erase(it);
            } else {
                ++it;
            }
        }
        // The size limit keeps bursts from piling up without end when the server does not take
        // them: above 4 MiB unsent, the codec waits. Answers are queued without this limit.
        if (now >= codec.nextAction && codec.out.size() < 4 * mebibyte) {
            codec.nextAction = now + 250;
            if (codec.kind == 0 || codec.kind == 4) {
                // Events flooded in one write.
                const int count = 200 + int(random() % 2800);
                QByteArray burst;
                for (int i = 0; i < count; ++i)
                    burst += frameOf(-1, RpcMessage::SignalMessage,
                                     "EVENT;eventType:secondaryNetwork;network:isdn;");
                codec.out += burst;
            } else if (codec.kind == 5) {
                // A frame announcing more than 16 MiB, then some of it.
                QByteArray header =
                    frameOf(1, RpcMessage::SignalMessage, "EVENT;x:y;").left(rpcFrameHeaderSize);
                // Overwrites the length field at offset 8 of a genuine header with 17 MiB. Only
                // 4,096 bytes follow it, so a receiver that waited for the whole body would take
                // the next such header for part of it.
                qToLittleEndian<quint32>(quint32(17 * mebibyte), header.data() + 8);
                codec.out += header + QByteArray(4096, 'z');
                // Replaces the 250 ms set above: these frames go out once a second.
                codec.nextAction = now + 1000;
            }
        }
        flush(codec);
    }

    // Every 500 ms sends one burst of 500 to 5,999 datagrams, spread over the ports in turn.
    // Results are ignored: the socket does not block, and a datagram that finds no room is simply
    // lost.
    void sendDatagrams(qint64 now)
    {
        if (now < nextDatagrams || datagramPorts.empty())
            return;
        nextDatagrams = now + 500;
        const int count = 500 + int(random() % 5500);
        // Close to the largest payload UDP over IPv4 can carry, 65,507 bytes.
        static const QByteArray big(60000, 'L');
        static const QByteArray foreign("GET / HTTP/1.0\r\n\r\n");
        static const QByteArray malformed("\x01\x02\x03", 3);
        for (int i = 0; i < count; ++i) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            // Port and payload turn at different rates, so with 20 ports each port meets all three
            // payloads. The first port gets the large one at i = 0, the malformed one at i = 20
            // and the foreign one at i = 40.
            address.sin_port = htons(datagramPorts[std::size_t(i) % datagramPorts.size()]);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const QByteArray &payload = i % 3 == 0 ? big : i % 3 == 1 ? foreign : malformed;
            ::sendto(udp, payload.constData(), std::size_t(payload.size()), 0,
                     reinterpret_cast<sockaddr *>(&address), sizeof(address));
        }
    }

    // One turn of an operator: connect again if the link is gone, read and count answers, then act
    // if its time has come. Kinds 0 and 1 close their own link at the end of the turn, which makes
    // the next pass open a new one.
    void driveOperator(Peer &peer, qint64 now)
    {
        if (peer.fd < 0) {
            // The whole Peer is replaced, so that half-read frames, unsent bytes and the pending
            // list of the old link do not carry over to the new one.
            peer = newOperator(peer.kind);
            if (peer.fd < 0)
                return;
        }
        if (peer.kind != 2) {
            if (!readInto(peer)) {
                closePeer(peer);
                return;
            }
            for (auto &[id, body] : frames(peer)) {
                Q_UNUSED(id)
                if (body.contains("bookEntry:") && body.contains(";return:OK;")) {
                    // Counts for kind 5 alone: kind 2 asks for lists as well, but never gets here,
                    // as it does not read.
                    ++listsAnswered;
                    --peer.pendingLists;
                }
            }
        }
        // Before its time, or with more than 4 MiB unsent, an operator queues nothing new but
        // still pushes out what it has.
        if (now < peer.nextAction || peer.out.size() > 4 * mebibyte) {
            flush(peer);
            return;
        }
        const std::string heartbeat = "PARAM;target:general;GET:heartbeat;";
        const std::string list = "PARAM;target:directory;type:isdn;LIST:bookEntry;";
        switch (peer.kind) {
        case 0: { // fuzz: a frame with its bytes garbled, then a new link
            QByteArray frame = frameOf(7, RpcMessage::RequestMessage, heartbeat);
            // Four random places get random bytes, anywhere in the frame. Header and text can both
            // be hit, so the length may be wrong as well as the request.
            for (int i = 0; i < 4; ++i)
                frame[int(random() % frame.size())] = char(random());
            peer.out += frame;
            flush(peer);
            closePeer(peer);
            peer.nextAction = now + 50;
            return;
        }
        case 1: // churn: a request, and gone
            peer.out += frameOf(1, RpcMessage::RequestMessage, heartbeat);
            flush(peer);
            closePeer(peer);
            peer.nextAction = now + 20;
            return;
        case 2: // lists and never reads
            // The requests go on while the answers stay unread in a small receive buffer, so the
            // answers have to wait at the server's end.
            peer.out += frameOf(1, RpcMessage::RequestMessage, list);
            peer.nextAction = now + 200;
            break;
        case 3: { // 5,000 pipelined requests
            QByteArray burst;
            for (int i = 1; i <= 5000; ++i)
                burst += frameOf(i, RpcMessage::RequestMessage, heartbeat);
            peer.out += burst;
            peer.nextAction = now + 1000;
            break;
        }
        case 4: { // a million items
            // Built once, at the first use, and shared by the operators of this kind. Each item
            // takes 7 bytes ("GET:i0;"), so the body comes to about 7 MB and fits the reserved 12
            // MiB without growing.
            static const std::string million = [] {
                std::string body = "PARAM;target:general;";
                body.reserve(12 * std::size_t(mebibyte));
                for (int i = 0; i < 1000000; ++i)
                    body += "GET:i" + std::to_string(i % 10) + ";";
                return body;
            }();
            peer.out += frameOf(1, RpcMessage::RequestMessage, million);
            peer.nextAction = now + 2000;
            break;
        }
        default: // lists the phone book, one list at a time
            // An unanswered list is given up after 30 seconds: asked for at 1,000 ms, it is asked
            // for again at 31,000 ms. For this kind nextAction holds the time of the last request.
            if (peer.pendingLists > 0 && now < peer.nextAction + 30000)
                break;
            peer.out += frameOf(1, RpcMessage::RequestMessage, list);
            peer.pendingLists = 1;
            peer.nextAction = now;
            break;
        }
        flush(peer);
    }

    // Waits up to 5 ms for something to do. The results are not looked at, since every peer tries
    // its socket on the next pass anyway. POLLOUT is asked for only while bytes wait, because an
    // idle socket is nearly always writable and would end the wait at once. Peers that do not read
    // leave out POLLIN for the same reason: their unread data would wake the loop each time.
    void pollAll()
    {
        std::vector<pollfd> fds;
        for (int fd : listeners)
            fds.push_back({fd, POLLIN, 0});
        for (const Peer &peer : codecs) {
            if (peer.fd >= 0)
                fds.push_back({peer.fd, short((peer.kind == 4 ? 0 : POLLIN)
                                              | (peer.out.isEmpty() ? 0 : POLLOUT)),
                               0});
        }
        for (const Peer &peer : operators) {
            if (peer.fd >= 0)
                fds.push_back({peer.fd, short((peer.kind == 2 ? 0 : POLLIN)
                                              | (peer.out.isEmpty() ? 0 : POLLOUT)),
                               0});
        }
        ::poll(fds.data(), nfds_t(fds.size()), 5);
    }

    int scenario;
    quint16 serverPort;
    std::vector<int> listeners;
    std::vector<quint16> datagramPorts;
    std::vector<Peer> codecs;
    std::vector<Peer> operators;
    int udp = -1;
    qint64 nextDatagrams = 0;
};

bool serverListens(quint16 port)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Runs one case against one program: prepares the directory, starts the program, waits for it,
// measures, and ends it. Each run has its own directory, ports and process, so that nothing
// carries over to the next.
void BM_ServerMixed(benchmark::State &state)
{
    const int scenario = int(state.range(0));
    const bool old = state.range(1) == 1;
    const QByteArray oldProgram = qgetenv("TARVO_OLD_SERVER");
    if (old && oldProgram.isEmpty()) {
        state.SkipWithError("TARVO_OLD_SERVER not set");
        return;
    }
    QTemporaryDir directory;
    const QString program = directory.filePath(QStringLiteral("TarvoManSvr"));
    // QFile::copy carries the permissions over, so the copy can be executed. It lies in the same
    // directory as the phone book and the configuration written below.
    QFile::copy(old ? QString::fromLocal8Bit(oldProgram) : QStringLiteral(TARVO_SERVER_PROGRAM),
                program);
    writePhoneBook(directory.filePath(QStringLiteral("TarvoManSvr.PhoneBook.xml")));

    std::vector<int> codecListeners;
    QByteArray devices;
    const std::vector<quint16> datagramPorts = freeDatagramPorts(codecCount);
    for (int i = 0; i < codecCount; ++i) {
        quint16 port = 0;
        // The listener is opened on port 0, and the port it got comes back through the argument,
        // to be written into the configuration.
        codecListeners.push_back(listenOnLoopback(port));
        devices += "<device id=\"" + QByteArray::number(i + 1)
                   + "\" address=\"127.0.0.1\" port=\"" + QByteArray::number(port)
                   + "\" datagramPort=\"" + QByteArray::number(datagramPorts[std::size_t(i)])
                   + "\"/>";
    }
    // Opening a listener and closing it at once yields a free port number, which the configuration
    // then gives to the server.
    quint16 serverPort = 0;
    ::close(listenOnLoopback(serverPort));
    QFile configuration(directory.filePath(QStringLiteral("TarvoManSvr.xml")));
    if (configuration.open(QIODevice::WriteOnly)) {
        configuration.write("<?xml version=\"1.0\"?><settings version=\"1\"><server listeningPort=\""
                            + QByteArray::number(serverPort) + "\"/><knownDevices>" + devices
                            + "</knownDevices></settings>");
        configuration.close();
    }

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const QByteArray path = program.toLocal8Bit();
        ::execl(path.constData(), path.constData(), static_cast<char *>(nullptr));
        // Reached only when execl fails. _Exit ends the child without running the exit handlers it
        // inherited from the benchmark; the parent then finds that no server listens.
        std::_Exit(127);
    }
    QElapsedTimer startup;
    startup.start();
    // Tries every 50 ms for up to a minute, as the program has 100,000 contacts beside it to start
    // with. The probe after the loop decides, and on failure the child is killed and reaped before
    // the run is skipped.
    while (!serverListens(serverPort) && startup.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!serverListens(serverPort)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        state.SkipWithError("the server program did not start (another one running?)");
        return;
    }

    HeartbeatThread bystander(serverPort, 1);
    bystander.start();
    // The load must not start before the bystander has its link, or the time to connect would be
    // mixed into the case. The half second after it lets the start settle.
    while (bystander.connected < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    for (auto _ : state) {
        const qint64 runFor = scenario == 0 ? 5000 : scenario == 1 ? 40000 : 30000;
        HostileFleet fleet(scenario, serverPort, codecListeners, datagramPorts);
        bystander.measuring = true;
        QElapsedTimer wall;
        wall.start();
        if (scenario == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(runFor));
        else
            fleet.run(runFor);
        // wait() returns once the thread has ended, so its latencies can be read without a lock.
        bystander.stopping = true;
        bystander.wait();
        std::vector<qint64> all = bystander.latencies;
        std::sort(all.begin(), all.end());
        state.SetIterationTime(double(wall.elapsed()) / 1000.0);
        state.counters["hb_median_ms"] = latencyPercentileMs(all, 50);
        state.counters["hb_p99_ms"] = latencyPercentileMs(all, 99);
        state.counters["hb_max_ms"] = latencyPercentileMs(all, 100);
        state.counters["hb_answered"] = double(all.size());
        state.counters["lists"] = double(fleet.listsAnswered);
        state.counters["hb_events"] = double(bystander.events);
        // VmHWM is the peak resident size in KiB that Linux keeps for a process. It has to be read
        // while the program still runs, before the SIGTERM below.
        state.counters["rss_peak_mb"] = double(statusKb(pid, "VmHWM:")) / 1024.0;
        // kill() with signal 0 also succeeds for a process that has ended but was not reaped. Only
        // waitpid() returning 0 shows that the program is still running, so both must hold.
        state.counters["alive"] = ::kill(pid, 0) == 0 && ::waitpid(pid, nullptr, WNOHANG) == 0;
    }
    ::kill(pid, SIGTERM);
    // Allows up to 20 seconds for an orderly end after SIGTERM, then forces it. The process is
    // gone before the scratch directory is removed on return.
    QElapsedTimer ending;
    ending.start();
    while (::waitpid(pid, nullptr, WNOHANG) == 0 && ending.elapsed() < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    for (int fd : codecListeners)
        ::close(fd);
}

} // namespace

// Three cases with two programs make six runs. One iteration each is required: the loop body stops
// the bystander, which is started only once, before the loop.
BENCHMARK(BM_ServerMixed)
    ->ArgNames({"case", "old"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
