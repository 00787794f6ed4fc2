// Benchmarks, measured side by side in one run. Run: make bench
// A benchmark named "Group:variant" is also reported as a ratio to the first variant of its
// group that ran (its baseline), so each comparison prints as one line after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      std::string name = r.benchmark_name();
      auto colon = name.find(':');
      if (colon == std::string::npos) continue;
      std::string group = name.substr(0, colon);
      if (!groups_.count(group)) order_.push_back(group);
      groups_[group].push_back({name.substr(colon + 1), r.GetAdjustedRealTime()});
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nratios (each variant against the first of its group):\n");
    for (const auto& g : order_) {
      const auto& v = groups_[g];
      for (std::size_t i = 1; i < v.size(); ++i)
        std::printf("  %-28s %-28s / %-24s = %10.2f\n", g.c_str(), v[i].first.c_str(), v[0].first.c_str(),
                    v[i].second / v[0].second);
    }
  }

 private:
  std::map<std::string, std::vector<std::pair<std::string, double>>> groups_;
  std::vector<std::string> order_;
};

}  // namespace

#if QUILLARO_DESKTOP
namespace q {
int idle_child(int argc, char** argv);  // sdl_bench.cpp
}
#endif

int main(int argc, char** argv) {
#if QUILLARO_DESKTOP
  if (argc > 1 && std::string(argv[1]) == "--idle-child") return q::idle_child(argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
