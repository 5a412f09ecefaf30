// The map optimizer on a full map of 500 entries: two sorts and two rounds
// of merging. "Optimize map" runs while the operator waits for the popup,
// so a slip to quadratic work with heavy moves shows here first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "vantsw/config/map_optimizer.h"

namespace {

using vantsw::config::kMapMax;
using vantsw::config::MapEntry;
using vantsw::config::MapTable;

// A fixed shuffle, so every run measures the same input.
void Shuffle(MapTable& map) {
  std::mt19937 random(12345);
  std::shuffle(map.begin(), map.end(), random);
}

// Single registers that continue each other, in random order, with every
// tenth entry a duplicate of its neighbour: nearly everything joins.
MapTable JoiningMap() {
  MapTable map{};
  for (int i = 0; i < kMapMax; ++i) {
    const int k = i - (i % 10 == 9 ? 1 : 0);
    map[i] = {static_cast<std::uint16_t>(100 + k), static_cast<std::uint16_t>(2000 + k), 1,
              static_cast<std::uint16_t>(i % 10 == 9 ? 0x00FF : 0), 0};
  }
  Shuffle(map);
  return map;
}

// Runs with gaps between them, in random order: nothing joins, so all the
// work is sorting and walking.
MapTable SeparateMap() {
  MapTable map{};
  for (int i = 0; i < kMapMax; ++i)
    map[i] = {static_cast<std::uint16_t>(10 * i + 1), static_cast<std::uint16_t>(7000 - 10 * i), 4, 0,
              static_cast<std::uint16_t>(i % 16)};
  Shuffle(map);
  return map;
}

void RunOptimizer(benchmark::State& state, const MapTable& original) {
  int length = 0;
  for (auto _ : state) {
    MapTable map = original;  // 5000 bytes: small beside the sorts
    length = vantsw::config::OptimizeMapEntries(map);
    benchmark::DoNotOptimize(map);
  }
  state.counters["entries_after"] = length;
  state.SetItemsProcessed(state.iterations() * kMapMax);
}

void BM_OptimizeFullMapJoining(benchmark::State& state) { RunOptimizer(state, JoiningMap()); }
BENCHMARK(BM_OptimizeFullMapJoining)->Unit(benchmark::kMicrosecond);

void BM_OptimizeFullMapSeparate(benchmark::State& state) { RunOptimizer(state, SeparateMap()); }
BENCHMARK(BM_OptimizeFullMapSeparate)->Unit(benchmark::kMicrosecond);

}  // namespace
