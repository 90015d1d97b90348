#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace mc_bench {

// Prints as the console reporter does and keeps, for each benchmark, the median of its
// repetitions (or its one run when it has no repetitions), for the ratios printed at the end.
// A benchmark is named by its function, plus "/" and its arguments when it has any:
// "BM_Parse", "BM_Parse/1000".
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  // Wall-clock and CPU time of the named benchmark in its own unit; 0 when it did not run or failed.
  double realTime(const std::string& name) const;
  double cpuTime(const std::string& name) const;
  // A user counter of the named benchmark (its median over the repetitions); 0 when absent.
  double counter(const std::string& name, const std::string& counterName) const;

 private:
  struct Times {
    double real = 0;
    double cpu = 0;
    std::map<std::string, double> counters;
  };
  const Times* find(const std::string& name) const;
  std::map<std::string, Times> medians_;
  std::map<std::string, Times> singles_;
};

// Runs the registered benchmarks with `argv`'s options into `reporter`. Repetitions of all the
// benchmarks are interleaved at random (both sides of a ratio see the same load on a shared
// machine) unless the command line says otherwise.
// defaultRepetitions: the repetitions when the command line names none (0: the benchmarks' own).
void runInterleaved(int argc, char** argv, MedianReporter& reporter, int defaultRepetitions = 0);

}  // namespace mc_bench
