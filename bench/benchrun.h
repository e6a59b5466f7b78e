#ifndef TARVO_BENCHRUN_H
#define TARVO_BENCHRUN_H

// The run every benchmark program ends its set-up with.
namespace BenchSupport {

// Runs the benchmarks the command line selects: Google Benchmark takes its
// options from argv, and any other argument is reported and runs nothing.
// The process's exit status: 0, or 1 for an argument not understood.
int runBenchmarks(int argc, char **argv);

} // namespace BenchSupport

#endif // TARVO_BENCHRUN_H
