#pragma once

// Ours and a peer timed in turns, for the benchmarks that compare one
// command with a plain client doing the same work.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace melvorn::bench {

// Runs ours and the peer in turns (each going first every other time), times
// both, and reports ours as the iteration's time, the peer and the ratio as
// counters. Each returns a number both must agree on (the count counter);
// prepara runs before ours, off the clock.
inline void aTurno(benchmark::State &state, const std::function<double()> &nostro,
                   const std::function<double()> &plain, const std::function<void()> &prepara = {})
{
    const double atteso = plain();
    if (prepara)
        prepara();
    const double ottenuto = nostro();
    if (std::abs(ottenuto - atteso) > 1e-6 * std::max(1.0, std::abs(atteso))) {
        std::fprintf(stderr, "ours %.6f, the peer %.6f\n", ottenuto, atteso);
        state.SkipWithError("ours and the peer do not agree");
        return;
    }
    double msNostro = 0, msPlain = 0;
    std::int64_t giri = 0;
    for (auto _ : state) {
        double nostroMs = 0;
        for (int turno = 0; turno < 2; ++turno) {
            if ((turno == 0) == (giri % 2 == 0)) {
                if (prepara)
                    prepara();
                QElapsedTimer t;
                t.start();
                benchmark::DoNotOptimize(nostro());
                nostroMs = double(t.nsecsElapsed()) / 1e6;
            } else {
                QElapsedTimer t;
                t.start();
                benchmark::DoNotOptimize(plain());
                msPlain += double(t.nsecsElapsed()) / 1e6;
            }
        }
        msNostro += nostroMs;
        ++giri;
        state.SetIterationTime(nostroMs / 1000.0);
    }
    state.counters["count"] = atteso;
    state.counters["plain_ms"] = msPlain / double(giri);
    state.counters["ratio"] = msNostro / msPlain;
}

} // namespace melvorn::bench
