/*
 * Sums and ranks the counts in the global profile without changing them. profileTotals covers all
 * of the counts, while the two ranking functions order addresses or functions by cycles, drop
 * those that never ran and cut the result to a limit.
 */
#include "report/profile_report.h"

#include <algorithm>

#include "exec/profile.h"

ProfileTotals profileTotals() {
  ProfileTotals totals{};
  for (const AddressCounts& entry : profile.counts) {
    totals.executions += entry.executions;
    totals.cycles += entry.cycles;
    totals.addresses += entry.executions != 0;
  }
  return totals;
}

std::vector<uint16_t> hottestAddresses(size_t limit) {
  std::vector<uint16_t> addresses;
  // A 16-bit counter would wrap to 0 and never end the loop.
  for (uint32_t address = 0; address < 65536; ++address)
    if (profile.counts[address].executions != 0) addresses.push_back(static_cast<uint16_t>(address));
  const auto hotter = [](uint16_t a, uint16_t b) {
    const uint64_t ca = profile.counts[a].cycles, cb = profile.counts[b].cycles;
    // Equal cycles go by lower address, which fixes the order, as partial_sort is not stable.
    return ca != cb ? ca > cb : a < b;
  };
  const size_t kept = std::min(limit, addresses.size());
  std::partial_sort(addresses.begin(), addresses.begin() + static_cast<std::ptrdiff_t>(kept), addresses.end(),
                    hotter);
  addresses.resize(kept);
  return addresses;
}

std::vector<FunctionCycles> hottestFunctions(const std::vector<CodeRange>& functions, size_t limit) {
  std::vector<FunctionCycles> ranked;
  // Gives each address to the first range that holds it. With 100h-10Fh before 108h-11Fh, the
  // second sums only 110h-11Fh, so no cycle is counted twice.
  std::vector<bool> claimed(65536, false);
  for (const CodeRange& function : functions) {
    FunctionCycles sum{function.name, 0, 0};
    // The end is inclusive and may be FFFFh, hence the wider counter.
    for (uint32_t address = function.start; address <= function.end; ++address) {
      if (claimed[address]) continue;
      claimed[address] = true;
      sum.executions += profile.counts[address].executions;
      sum.cycles += profile.counts[address].cycles;
    }
    if (sum.executions != 0) ranked.push_back(sum);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const FunctionCycles& a, const FunctionCycles& b) { return a.cycles > b.cycles; });
  if (ranked.size() > limit) ranked.resize(limit);
  return ranked;
}
