/*
 * Runs the two measurement loops declared in the header. Each one resets the link state, starts a
 * simulated module holding a seeded block of preset registers, and opens a Sy/Max link to it:
 * through a NoiseProxy for the noise run, or straight to the module's device for the long run. It
 * then loops over transfers and checks every fully returned value against what the module can
 * hold. Outcomes are tallied into the result rather than asserted. A setup failure returns at once
 * with setup_error set and every count still zero.
 */
#include "link_runs.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>

#include "vantsim/simulator.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link/link_state.h"

namespace robustness {
namespace {

// The module holds 160 preset registers, 6000 to 6159, and writes go to 32 registers from 7000 on,
// so the two blocks never overlap.
constexpr int kPresetFirst = 6000, kPresetCount = 160;
constexpr int kScratchFirst = 7000, kScratchCount = 32;

using Clock = std::chrono::steady_clock;

// Size of Links().owned, read under its pool_lock. RunLongReads reads it after the first read and
// again at the end, to see whether buffers were added along the way.
std::size_t BuffersMade() {
  std::lock_guard<std::mutex> g(Links().pool_lock);
  return Links().owned.size();
}

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The values depend only on the seed. The module's preset (through ModuleOptions) and the values
// the callers expect therefore match as long as both use the same seed.
std::vector<std::uint16_t> PresetValues(std::uint64_t seed) {
  std::mt19937_64 random(seed * 7919 + 1);
  std::vector<std::uint16_t> values(kPresetCount);
  for (auto& v : values) v = static_cast<std::uint16_t>(random());
  return values;
}

// With paced false the module answers at once. crc picks the module's check mode, and the caller
// must pass the same flag to OpenLink.
vantsim::SimOptions ModuleOptions(bool paced, int baud, bool crc, std::uint64_t seed) {
  vantsim::SimOptions o;
  o.pacing.fast = !paced;
  o.pacing.baud = baud;
  o.check = crc ? vantsim::symax::CheckMode::Crc : vantsim::symax::CheckMode::Bcc;
  o.holding_presets.push_back({kPresetFirst, PresetValues(seed)});
  return o;
}

// Returns an open, configured link, or null with error filled. A handle whose LinkSetParameters
// does not return 1 is closed first, so the caller never holds a half-set link.
LinkHandle* OpenLink(const std::string& device, int baud, bool crc, int timeout_steps, std::string* error) {
  LinkHandle* link = LinkOpenSyMax(device, 0, LinkRoute{});
  if (!link) {
    *error = LinkOpenLastError();
    return nullptr;
  }
  if (LinkSetParameters(link, baud, 1, 1, static_cast<std::uint16_t>(timeout_steps), 8) != 1) {
    *error = LinkLastError(link);
    LinkClose(link);
    return nullptr;
  }
  LinkSetOptions(link, crc ? 1 : 0, 0);
  return link;
}

std::string Hex(std::uint16_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", v);
  return text;
}

}  // namespace

// atol skips the spaces after the 6-character "VmRSS:" tag and stops at the unit. Returns 0 when
// the file or the line is missing.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

NoiseRunResult RunNoiseTransfers(const NoiseRunOptions& options) {
  NoiseRunResult result;
  const auto start = Clock::now();
  ResetLinkState();
  vantsim::Simulator module(ModuleOptions(options.paced, options.baud, options.crc, options.seed));
  std::string error;
  if (!module.Open(&error) || !module.Start()) {
    result.setup_error = "module: " + error;
    return result;
  }
  auto proxy = NoiseProxy::Create(module.DevicePath(), options.rate, options.seed, &error);
  // The link opens the proxy's pty rather than the module's device, so every byte in both
  // directions passes through the noise.
  LinkHandle* link = proxy ? OpenLink(proxy->Path(), options.baud, options.crc, options.timeout_steps, &error) : nullptr;
  if (!link) {
    result.setup_error = "line: " + error;
    return result;
  }

  const std::vector<std::uint16_t> preset = PresetValues(options.seed);
  // What each scratch register may hold: the last value written for sure,
  // and any written after it by a write that failed.
  std::vector<std::set<std::uint16_t>> scratch(kScratchCount, std::set<std::uint16_t>{0});
  std::mt19937_64 random(options.seed + 17);
  auto wrong = [&](const std::string& what) {
    ++result.wrong_accepted;
    if (result.wrong_examples.size() < 5) result.wrong_examples.push_back(what);
  };
  for (int i = 0; i < options.transfers; ++i) {
    std::uint16_t values[32];
    int asked = 0, got = 0;
    // Kinds rotate: preset read, scratch write, scratch read-back. Every third transfer therefore
    // checks the writes made since the last read-back.
    const int kind = i % 3;
    if (kind == 0) {  // preset block
      asked = 1 + static_cast<int>(random() % 32);
      // The block stays inside the preset range. For asked = 32 the offset is drawn from 0 to 128,
      // and 128 + 32 = 160.
      const int offset = static_cast<int>(random() % (kPresetCount - asked + 1));
      got = LinkReadRegisters(link, kPresetFirst + offset, asked, values);
      if (got == asked) {
        for (int k = 0; k < asked; ++k)
          if (values[k] != preset[offset + k]) {
            wrong("read " + std::to_string(kPresetFirst + offset + k) + " = " + Hex(values[k]) + ", module holds " +
                  Hex(preset[offset + k]));
            break;
          }
      }
    } else if (kind == 1) {  // write the scratch block
      asked = 1 + static_cast<int>(random() % 8);
      const int offset = static_cast<int>(random() % (kScratchCount - asked + 1));
      for (int k = 0; k < asked; ++k) values[k] = static_cast<std::uint16_t>(random());
      got = LinkWriteRegisters(link, kScratchFirst + offset, asked, values);
      // A full write pins each register to its new value. A failed or partial write only adds the
      // new value as possible, since it may have reached the module.
      for (int k = 0; k < asked; ++k) {
        if (got == asked) scratch[offset + k].clear();
        scratch[offset + k].insert(values[k]);
      }
    } else {  // read the scratch block back
      asked = kScratchCount;
      got = LinkReadRegisters(link, kScratchFirst, asked, values);
      if (got == asked) {
        for (int k = 0; k < asked; ++k) {
          if (!scratch[k].count(values[k])) {
            wrong("scratch " + std::to_string(kScratchFirst + k) + " = " + Hex(values[k]) + ", never written");
            break;
          }
          // A matching read shows which candidate the module holds, so the set shrinks back to
          // that one value.
          scratch[k] = {values[k]};
        }
      }
    }
    ++result.transfers;
    // Partial counts stay out of failed and record no failure text.
    if (got == asked) {
      ++result.succeeded;
    } else if (got != 0) {
      ++result.partial_counts;  // taken as success, but not what was asked
    } else {
      ++result.failed;
      const std::string text = LinkLastError(link);
      if (text.empty()) ++result.textless_failures;
      ++result.failure_texts[text];
    }
  }
  // The link is closed before Counters is read, which lets the line go quiet. Resetting the proxy
  // then joins its thread before the module stops.
  LinkClose(link);
  result.noise = proxy->Counters();
  proxy.reset();
  module.Stop();
  result.seconds = Since(start);
  return result;
}

LongRunResult RunLongReads(const LongRunOptions& options) {
  LongRunResult result;
  const auto start = Clock::now();
  ResetLinkState();
  // Checksum mode and seed 1 for the presets. The fault settings make the module misbehave after
  // every fault_every good frames, for fault_burst frames each time.
  vantsim::SimOptions module_options = ModuleOptions(options.paced, options.baud, false, 1);
  module_options.faults.every = options.fault_every;
  module_options.faults.burst = options.fault_burst;
  vantsim::Simulator module(module_options);
  std::string error;
  if (!module.Open(&error) || !module.Start()) {
    result.setup_error = "module: " + error;
    return result;
  }
  LinkHandle* link = OpenLink(module.DevicePath(), options.baud, false, options.timeout_steps, &error);
  if (!link) {
    result.setup_error = "line: " + error;
    return result;
  }
  const std::vector<std::uint16_t> preset = PresetValues(1);
  bool last_failed = false;
  int failure_run = 0;
  // Memory is first sampled after a tenth of the reads, capped at 1000; 3000 reads give a sample
  // after read 300. With fewer than 10 reads the sample is never taken and stays 0.
  const int warmup = std::min(options.reads / 10, 1000);
  for (int i = 0; i < options.reads; ++i) {
    // Offsets step by 37 modulo 144, so each 16-register read ends at or before 6159. For example,
    // read 4 starts at offset 148 % 144 = 4.
    const int offset = (i * 37) % (kPresetCount - 16);
    std::uint16_t values[16];
    const int got = LinkReadRegisters(link, kPresetFirst + offset, 16, values);
    ++result.reads;
    if (got == 16) {
      ++result.succeeded;
      if (!std::equal(values, values + 16, preset.begin() + offset)) ++result.wrong_values;
      last_failed = false;
      failure_run = 0;
    } else {
      ++result.failed;
      const std::string text = LinkLastError(link);
      if (text.empty()) ++result.textless_failures;
      if (text.find("Buffer shortage") != std::string::npos) ++result.shortages;
      ++result.failure_texts[text];
      // failure_run resets on every success, so longest_failure_run is the longest stretch of
      // failures in a row.
      if (last_failed) ++result.failed_after_failure;
      last_failed = true;
      result.longest_failure_run = std::max(result.longest_failure_run, ++failure_run);
    }
    // The first read sets the baseline for pool_min, pool_max and the buffers made.
    const int pool = PoolSize();
    if (i == 0) {
      result.pool_after_first = result.pool_min = result.pool_max = pool;
      result.buffers_made_after_first = BuffersMade();
    }
    result.pool_min = std::min(result.pool_min, pool);
    result.pool_max = std::max(result.pool_max, pool);
    if (i + 1 == warmup) result.rss_kb_after_warmup = ResidentKb();
    if (i + 1 == options.reads / 2) result.rss_kb_halfway = ResidentKb();
  }
  result.buffers_made_at_end = BuffersMade();
  result.rss_kb_at_end = ResidentKb();
  LinkClose(link);
  module.Stop();
  // max(1, ...) keeps a zero fault_every from dividing by zero. For example, 3000 good frames with
  // fault_every 300 give 10.
  result.faults_started = module.SymaxStats().good / std::max(1, options.fault_every);
  result.seconds = Since(start);
  return result;
}

}  // namespace robustness
