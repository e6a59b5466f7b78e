// The main of the benchmarks that need nothing but an application object
// and silence: the server's diagnostics would only slow the runs down.
#include "benchrun.h"
#include "benchsupport.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(BenchSupport::dropMessages);
    return BenchSupport::runBenchmarks(argc, argv);
}
