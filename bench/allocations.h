// Every allocation of the benchmark process, counted (bench/fit_bench.cpp
// replaces operator new).
#ifndef KOLA_BENCH_ALLOCATIONS_H_
#define KOLA_BENCH_ALLOCATIONS_H_

long allocations_so_far();

#endif  // KOLA_BENCH_ALLOCATIONS_H_
