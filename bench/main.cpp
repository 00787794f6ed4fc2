// Benchmarks, measured side by side in one run. Run: make bench
// A benchmark named "Group:variant" is also reported as a ratio to the first variant of its
// group that ran (its baseline), so each comparison prints as one line after the table; so is
// each counter the two share (peak memory, share of a core).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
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
      std::string variant = name.substr(colon + 1);
      variant = variant.substr(0, variant.find('/'));  // without "/iterations:1/real_time"
      if (!groups_.count(group)) order_.push_back(group);
      Variant v{variant, r.GetAdjustedRealTime(), {}};
      for (const auto& [key, counter] : r.counters) v.counters[key] = counter.value;
      groups_[group].push_back(std::move(v));
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nratios (each variant against the first of its group):\n");
    for (const auto& g : order_) {
      const auto& v = groups_[g];
      for (std::size_t i = 1; i < v.size(); ++i) {
        std::printf("  %-14s %-36s / %-28s = %10.3g\n", g.c_str(), v[i].name.c_str(), v[0].name.c_str(),
                    v[i].time / v[0].time);
        for (const auto& [key, value] : v[i].counters) {
          auto base = v[0].counters.find(key);
          if (base == v[0].counters.end() || base->second == 0) continue;
          std::printf("  %-14s %-36s / %-28s = %10.3g  (%s: %.4g against %.4g)\n", g.c_str(), v[i].name.c_str(),
                      v[0].name.c_str(), value / base->second, key.c_str(), value, base->second);
        }
      }
    }
  }

 private:
  struct Variant {
    std::string name;
    double time;
    std::map<std::string, double> counters;
  };
  std::map<std::string, std::vector<Variant>> groups_;
  std::vector<std::string> order_;
};

}  // namespace

namespace q {
int reply_server_child();  // reply_bench.cpp
}  // namespace q

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--reply-server") return q::reply_server_child();
  // The desktop's benchmarks draw offscreen, without sound, unless the environment says otherwise.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
