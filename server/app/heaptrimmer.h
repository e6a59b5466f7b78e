#ifndef TARVO_SERVER_HEAPTRIMMER_H
#define TARVO_SERVER_HEAPTRIMMER_H

#include <QObject>
#include <QTimer>

// Hands the heap's free pages back to the system at a steady pace. A server
// that runs for months frees and reuses memory all day (answers, broadcasts,
// links made and dropped); the allocator keeps what it freed, so the
// resident size drifts up to the heap's high-water mark although the memory
// in use stays flat.
class HeapTrimmer : public QObject
{
public:
    static constexpr int defaultIntervalMs = 30000;

    explicit HeapTrimmer(int intervalMs = defaultIntervalMs, QObject *parent = nullptr);

    // Returns the free pages now; true when the allocator gave any back.
    static bool trim();

private:
    QTimer timer;
};

#endif // TARVO_SERVER_HEAPTRIMMER_H
