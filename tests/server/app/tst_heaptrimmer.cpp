#include "heaptrimmer.h"

#include <QFile>
#include <QTest>

#include <cstdlib>
#include <vector>

namespace {

// The resident size of this process, from the kernel.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

class TestHeapTrimmer : public QObject
{
    Q_OBJECT

private slots:
    void freedPagesGoBackToTheSystem();
};

void TestHeapTrimmer::freedPagesGoBackToTheSystem()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the sanitizers' allocator keeps its own heap");
#endif
    // 64 MiB in 1 KiB blocks, then all freed but one block in 64: the heap
    // cannot shrink from its top, so the allocator keeps the freed pages
    // resident until they are trimmed.
    constexpr int blocks = 64 * 1024;
    std::vector<char *> memory(blocks);
    for (char *&block : memory) {
        block = static_cast<char *>(std::malloc(1024));
        QVERIFY(block);
        block[0] = 1;
        block[1023] = 1;
    }
    for (int i = 0; i < blocks; ++i) {
        if (i % 64 != 0) {
            std::free(memory[std::size_t(i)]);
            memory[std::size_t(i)] = nullptr;
        }
    }
    const qint64 before = residentKiB();
    QVERIFY(HeapTrimmer::trim());
    const qint64 after = residentKiB();
    for (char *block : memory)
        std::free(block);
    QVERIFY2(before - after > 32 * 1024,
             qPrintable(QStringLiteral("%1 KiB before, %2 KiB after").arg(before).arg(after)));
}

QTEST_GUILESS_MAIN(TestHeapTrimmer)
#include "tst_heaptrimmer.moc"
