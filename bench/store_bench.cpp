// The save store and the bare runtime: cached reads against reparsing, the first read of a
// hostile 10 MB save.ini against a normal one, durable writes against a bare write-and-flush,
// and one headless frame of the start screen.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

#include "platform/posix/disk_files.h"
#include "platform/headless/headless.h"
#include "runtime/game.h"
#include "screens/catalog.h"
#include "store/save_store.h"

namespace q {
namespace {

std::string bench_folder() {
  auto p = std::filesystem::temp_directory_path() / ("quillaro-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(p);
  return p.string();
}

const std::string kSave = "[save]\nlv=123\ngold=4560\nsound=1\nlv_en=77\nvote=0\n";

void Read_cached(benchmark::State& state) {
  DiskFiles files(bench_folder());
  files.write("save.ini", kSave);
  IniStore store(files);
  for (auto _ : state) benchmark::DoNotOptimize(getgold(store));
}

// What a store without a cache does on every read: open, read, parse, close.
void Read_reparse(benchmark::State& state) {
  DiskFiles files(bench_folder());
  files.write("save.ini", kSave);
  for (auto _ : state) {
    IniStore store(files);
    benchmark::DoNotOptimize(getgold(store));
  }
}

constexpr std::size_t kHostileBytes = 10u << 20;

enum class SaveKind { normal, distinct_keys, distinct_sections };

std::string save_text(SaveKind kind) {
  std::string t;
  switch (kind) {
    case SaveKind::normal: return kSave;
    // Every line a key of its own: a store that searched its keys for each line would take
    // quadratic time here.
    case SaveKind::distinct_keys:
      t = "[save]\n";
      for (int k = 0; t.size() < kHostileBytes; ++k) t += "key" + std::to_string(k) + "=" + std::to_string(k) + "\n";
      return t + "lv=12\n";
    case SaveKind::distinct_sections:
      for (int k = 0; t.size() < kHostileBytes; ++k) t += "[s" + std::to_string(k) + "]\nk=1\n";
      return t;
  }
  return t;
}

// The first read of a game: open, read, parse, look up.
void First_read(benchmark::State& state, SaveKind kind) {
  const std::string dir = bench_folder() + "/first-" + std::to_string(int(kind));
  std::filesystem::create_directories(dir);
  DiskFiles files(dir);
  files.write("save.ini", save_text(kind));
  for (auto _ : state) {
    IniStore store(files);
    benchmark::DoNotOptimize(getlv(store));
  }
  std::filesystem::remove_all(dir);
}

void Write_plain_flush(benchmark::State& state) {
  std::string path = bench_folder() + "/plain.ini";
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, kSave.data(), kSave.size()));
    ::fsync(fd);
    ::close(fd);
  }
}

void Write_durable(benchmark::State& state) {
  DiskFiles files(bench_folder());
  IniStore store(files);
  double gold = 0;
  for (auto _ : state) save_write(store, "gold", gold++);
}

void Frame_start_screen(benchmark::State& state) {
  HeadlessPlatform platform;
  Catalog catalog = game_catalog();
  Game game(platform.services, catalog, Settings(), 1);
  game.start();
  for (auto _ : state) {
    game.frame();
    if (platform.log.events().size() > 1000) platform.log.drain();
  }
}

BENCHMARK(Read_cached)->Name("StoreRead:cached");
BENCHMARK(Read_reparse)->Name("StoreRead:reopen_and_parse");
BENCHMARK_CAPTURE(First_read, normal, SaveKind::normal)
    ->Name("StoreFirstRead:normal_save")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(First_read, keys, SaveKind::distinct_keys)
    ->Name("StoreFirstRead:hostile_10MB_distinct_keys")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(First_read, sections, SaveKind::distinct_sections)
    ->Name("StoreFirstRead:hostile_10MB_distinct_sections")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Write_plain_flush)->Name("StoreWrite:write_and_fsync");
BENCHMARK(Write_durable)->Name("StoreWrite:durable_replace");
BENCHMARK(Frame_start_screen)->Name("HeadlessFrame:start_screen");

}  // namespace
}  // namespace q
