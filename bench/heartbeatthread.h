#ifndef TARVO_HEARTBEATTHREAD_H
#define TARVO_HEARTBEATTHREAD_H

#include <QThread>

#include <atomic>
#include <vector>

// Well-behaved operators on a thread of their own: each sends a heartbeat
// (answered by the server alone) every 10 ms, whether or not the last one
// was answered, and the time to each answer is kept while measuring.
class HeartbeatThread : public QThread
{
public:
    HeartbeatThread(quint16 port, int operators);

    std::vector<qint64> latencies; // nanoseconds; read once the thread ended
    std::atomic<bool> stopping{false};
    std::atomic<bool> measuring{false};
    std::atomic<int> connected{0};
    std::atomic<int> failed{0};
    // Signal messages (broadcast events) the operators took meanwhile.
    std::atomic<int> events{0};

protected:
    void run() override;

private:
    quint16 port;
    int operators;
};

#endif // TARVO_HEARTBEATTHREAD_H
