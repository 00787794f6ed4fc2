// Benchmarks, measured side by side in one run. Run: make bench
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
