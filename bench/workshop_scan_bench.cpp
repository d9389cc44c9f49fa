// One readiness round's look at the server's Workshop mods: the manifest (kept from the last round
// while it stays as it was) and each mod's folders, with `mods` of the server's mods among
// `installed` items that Steam lists, every folder settled as it is between two rounds at rest.
//
//   build/bench/workshop_scan_bench
//   taskset -c 3 build/bench/workshop_scan_bench --benchmark_repetitions=5

#include "platform/steam/workshop_items.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kovra;

// A Steam folder whose Workshop holds `installed` items, listed in its manifest with their details,
// each with its addons folder and "meta.cpp".
struct Library {
  explicit Library(int installed) {
    std::string manifest = "\"AppWorkshop\"\n{\n\t\"appid\"\t\t\"221100\"\n";
    std::string listed = "\t\"WorkshopItemsInstalled\"\n\t{\n";
    std::string details = "\t\"WorkshopItemDetails\"\n\t{\n";
    for (int i = 0; i < installed; ++i) {
      const std::string id = std::to_string(1559212036 + i);
      ids.push_back(id);
      listed += fmt::format(
          "\t\t\"{}\"\n\t\t{{\n\t\t\t\"size\"\t\t\"{}\"\n\t\t\t\"timeupdated\"\t\t\"1700000000\"\n"
          "\t\t\t\"manifest\"\t\t\"{}\"\n\t\t}}\n",
          id, 1000 + i, 5550000 + i);
      details += fmt::format(
          "\t\t\"{}\"\n\t\t{{\n\t\t\t\"manifest\"\t\t\"{}"
          "\"\n\t\t\t\"timeupdated\"\t\t\"1700000000\"\n"
          "\t\t\t\"timetouched\"\t\t\"1700000001\"\n\t\t\t\"latest_manifest\"\t\t\"{}\"\n\t\t}}\n",
          id, 5550000 + i, 5550000 + i);
      const std::string content = "Steam/steamapps/workshop/content/221100/" + id;
      dir.write(content + "/addons/mod.pbo", "pbo");
      dir.write(content + "/meta.cpp", fmt::format("protocol = 1;\nname = \"Mod {}\";\n", i));
    }
    manifest += listed + "\t}\n" + details + "\t}\n}\n";
    dir.write("Steam/steamapps/workshop/appworkshop_221100.acf", manifest);
    // A stamp taken within a few seconds of a change is not kept: the rounds at rest come later.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  }
  test::TempDir dir;
  std::vector<std::string> ids;
};

void BM_WorkshopScanRound(benchmark::State& state) {
  const auto mods = static_cast<std::size_t>(state.range(0));
  const Library library(static_cast<int>(state.range(1)));
  // The server's mods are spread over the library, the last ones among them.
  std::vector<std::string> server;
  for (std::size_t i = 0; i < mods; ++i)
    server.push_back(library.ids[library.ids.size() - 1 - i * (library.ids.size() / mods)]);
  platform::WorkshopScans kept;
  const auto steam = library.dir / "Steam";
  // The first round reads everything; the rounds measured find it kept.
  benchmark::DoNotOptimize(platform::scan_workshop_items(kept, steam, server));
  for (auto _ : state)
    benchmark::DoNotOptimize(platform::scan_workshop_items(kept, steam, server));
  state.counters["mods"] = static_cast<double>(mods);
  state.counters["installed"] = static_cast<double>(state.range(1));
}
BENCHMARK(BM_WorkshopScanRound)
    ->Args({255, 255})
    ->Args({255, 4096})
    ->Args({2048, 2048})
    ->Unit(benchmark::kMillisecond);

}  // namespace
