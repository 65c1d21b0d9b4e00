#pragma once

// The entry of the application benchmarks: a QApplication on the offscreen platform (unless another is
// asked for), then the registered benchmarks.

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace orvanel::bench {

inline int offscreenBenchmarkMain(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace orvanel::bench
