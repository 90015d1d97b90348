/*
 * Runs the benchmarks and keeps their results for later comparison. runInterleaved completes the
 * command line and starts the run; meanwhile ReportRuns stores times and counters by benchmark
 * name and passes the runs on to the console. The look-ups share find, which prefers a median to a
 * single run, so they have something to return only after runInterleaved.
 */
#include "bench/support/BenchSupport.h"

namespace mc_bench {

namespace {

std::string nameOf(const benchmark::BenchmarkReporter::Run& run) {
  // Leaves out settings such as a minimum time or repetitions, which the library's full name would
  // append, so callers can ask for plain "BM_Parse/1000".
  std::string name = run.run_name.function_name;
  if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
  return name;
}

}  // namespace

void MedianReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const auto& run : runs) {
    if (run.error_occurred) continue;
    Times times{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), {}};
    for (const auto& [counterName, value] : run.counters) times.counters[counterName] = value.value;
    if (run.run_type == Run::RT_Aggregate) {
      if (run.aggregate_name == "median") medians_[nameOf(run)] = times;
    } else if (run.repetitions <= 1) {
      singles_[nameOf(run)] = times;
    }
  }
  ConsoleReporter::ReportRuns(runs);
}

const MedianReporter::Times* MedianReporter::find(const std::string& name) const {
  if (auto it = medians_.find(name); it != medians_.end()) return &it->second;
  if (auto it = singles_.find(name); it != singles_.end()) return &it->second;
  return nullptr;
}

double MedianReporter::realTime(const std::string& name) const {
  const Times* times = find(name);
  return times ? times->real : 0;
}

double MedianReporter::cpuTime(const std::string& name) const {
  const Times* times = find(name);
  return times ? times->cpu : 0;
}

double MedianReporter::counter(const std::string& name, const std::string& counterName) const {
  const Times* times = find(name);
  if (!times) return 0;
  auto it = times->counters.find(counterName);
  return it == times->counters.end() ? 0 : it->second;
}

void runInterleaved(int argc, char** argv, MedianReporter& reporter, int defaultRepetitions) {
  std::vector<char*> args(argv, argv + argc);
  auto given = [&](const char* flag) {
    for (int i = 1; i < argc; ++i) {
      if (std::string(argv[i]).rfind(flag, 0) == 0) return true;
    }
    return false;
  };
  // args holds pointers into these two strings, so they must live until Initialize has read them.
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string repetitions = "--benchmark_repetitions=" + std::to_string(defaultRepetitions);
  // Inserted right after the program name, which has to stay first.
  if (!given("--benchmark_enable_random_interleaving")) args.insert(args.begin() + 1, interleave.data());
  if (defaultRepetitions > 0 && !given("--benchmark_repetitions")) args.insert(args.begin() + 1, repetitions.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks(&reporter);
}

}  // namespace mc_bench
