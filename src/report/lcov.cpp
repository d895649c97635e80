/*
 * Builds lcov text from the execution counts and the code bytes. lcovTracefile appends one record
 * per file through appendFileRecord, which writes functions, branches and lines in turn and adds
 * to the totals kept in the Tracefile. addressListing makes a substitute source file from the
 * disassembly, whose stretches can then be passed to lcovTracefile like those of a real one. Both
 * read the global profile and target, so code memory must still hold the program that was counted.
 */
#include "report/lcov.h"

#include <algorithm>
#include <map>

#include "dasm/disassembler.h"
#include "exec/opcodes.h"
#include "exec/profile.h"
#include "target/target.h"

namespace {

struct Branch {
  uint32_t line;
  uint16_t address;
};

// The conditional jumps of a stretch, found by walking its instructions
// from its start.
void collectBranches(const LineStretch& stretch, std::vector<Branch>& branches) {
  // Stepping by instruction length keeps operand bytes from being taken for jumps, so start must
  // be the first byte of an instruction. The counter is 32 bits wide because end may be 65536.
  for (uint32_t address = stretch.start; address < stretch.end;) {
    const uint8_t opcode = target.codeMemory[address & 0xFFFF];
    if (isConditionalJump(opcode)) branches.push_back({stretch.line, static_cast<uint16_t>(address)});
    address += opcodeTable[opcode].length;
  }
}

uint64_t mostExecuted(const LineStretch& stretch) {
  uint64_t most = 0;
  // Operand bytes may be included: a byte at which no instruction ran counts 0 and cannot raise
  // the maximum.
  for (uint32_t address = stretch.start; address < stretch.end && address < 65536; ++address)
    most = std::max(most, profile.counts[address].executions);
  return most;
}

void appendFileRecord(Tracefile& tracefile, const SourceFileCode& file) {
  std::string& out = tracefile.text;
  out += "SF:" + file.path + "\n";

  std::vector<SourceFunction> functions = file.functions;
  std::stable_sort(functions.begin(), functions.end(),
                   [](const SourceFunction& a, const SourceFunction& b) { return a.line < b.line; });
  unsigned functionsHit = 0;
  for (const SourceFunction& function : functions)
    out += "FN:" + std::to_string(function.line) + "," + function.name + "\n";
  for (const SourceFunction& function : functions) {
    const uint64_t runs = profile.counts[function.entry].executions;
    functionsHit += runs != 0;
    out += "FNDA:" + std::to_string(runs) + "," + function.name + "\n";
  }
  out += "FNF:" + std::to_string(functions.size()) + "\nFNH:" + std::to_string(functionsHit) + "\n";

  std::map<uint32_t, uint64_t> lineCounts;
  std::vector<Branch> branches;
  for (const LineStretch& stretch : file.stretches) {
    uint64_t& count = lineCounts[stretch.line];
    // Stretches of one line give their maximum, not their sum: a loop line whose start ran once
    // and whose test ran 33 times counts 33. Looking the line up also enters it with 0, so lines
    // that never ran are still listed.
    count = std::max(count, mostExecuted(stretch));
    if (stretch.branches) collectBranches(stretch, branches);
  }
  // Brings the jumps of a line together even when its stretches lie apart; the block numbers below
  // depend on that.
  std::stable_sort(branches.begin(), branches.end(), [](const Branch& a, const Branch& b) {
    return a.line != b.line ? a.line < b.line : a.address < b.address;
  });
  unsigned branchesHit = 0;
  uint32_t block = 0;
  for (size_t i = 0; i < branches.size(); ++i) {
    block = (i > 0 && branches[i - 1].line == branches[i].line) ? block + 1 : 0;
    const AddressCounts& counts = profile.counts[branches[i].address];
    // Ten executions with 3 jumps give 3 taken and 7 not taken. The values are unsigned, so jumps
    // must not exceed executions.
    const uint64_t outcomes[2] = {counts.jumps, counts.executions - counts.jumps};
    for (int branch = 0; branch < 2; ++branch) {
      // A dash says the jump was never reached; 0 says it ran but never went this way.
      const std::string taken = counts.executions == 0 ? "-" : std::to_string(outcomes[branch]);
      branchesHit += counts.executions != 0 && outcomes[branch] != 0;
      out += "BRDA:" + std::to_string(branches[i].line) + "," + std::to_string(block) + "," +
             std::to_string(branch) + "," + taken + "\n";
    }
  }
  out += "BRF:" + std::to_string(branches.size() * 2) + "\nBRH:" + std::to_string(branchesHit) + "\n";
  tracefile.branchesFound += branches.size() * 2;
  tracefile.branchesHit += branchesHit;

  unsigned linesHit = 0;
  for (const auto& [line, count] : lineCounts) {
    linesHit += count != 0;
    out += "DA:" + std::to_string(line) + "," + std::to_string(count) + "\n";
  }
  out += "LF:" + std::to_string(lineCounts.size()) + "\nLH:" + std::to_string(linesHit) + "\nend_of_record\n";
  tracefile.linesFound += lineCounts.size();
  tracefile.linesHit += linesHit;
}

// The first address at or after from that ran, or 65536.
uint32_t nextExecuted(uint32_t from) {
  while (from < 65536 && profile.counts[from].executions == 0) ++from;
  // The bound is tested before the count is read, so 65536 comes back unchanged. addressListing
  // relies on this when it asks for the address after 65535.
  return from;
}

}  // namespace

Tracefile lcovTracefile(const std::string& testName, const std::vector<SourceFileCode>& files) {
  Tracefile tracefile{"TN:" + testName + "\n", 0, 0, 0, 0};
  for (const SourceFileCode& file : files) appendFileRecord(tracefile, file);
  return tracefile;
}

AddressListing addressListing(const std::string& path) {
  // The variable line must stay equal to the number of lines in text, since the stretches refer to
  // the listing by it. Each line break added to text therefore goes with one increment.
  AddressListing listing;
  listing.code.path = path;
  uint32_t line = 0;
  uint32_t address = nextExecuted(0);
  while (address < 65536) {
    uint16_t at = static_cast<uint16_t>(address);
    listing.text += instructionLineAt(at) + "\n";
    uint32_t next = address + opcodeTable[target.codeMemory[address]].length;
    listing.code.stretches.push_back({++line, static_cast<uint16_t>(address), std::min<uint32_t>(next, 65536)});
    // An instruction that ran inside the bytes of this one starts a line
    // of its own; after a long stretch that never ran, the next one that
    // did.
    const uint32_t ran = nextExecuted(address + 1);
    // Nothing more ran, so the listing ends with the last instruction that did.
    if (ran == 65536) break;
    if (ran < next) next = ran;
    // With next at 103h, an instruction that ran at 202h is reached by listing the bytes between,
    // while one at 203h is reached by a jump. The "..." line takes a number but gets no stretch,
    // so it has no count in the tracefile.
    if (ran >= next + kListingGap) {
      listing.text += "...\n";
      ++line;
      next = ran;
    }
    address = next;
  }
  return listing;
}
