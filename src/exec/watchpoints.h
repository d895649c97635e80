// Watchpoints: a run stops after an instruction that reads or writes a
// watched byte or bit of internal RAM, the SFRs, external data or code.
//
// The test looks at the instruction before it runs: every address an 8051
// instruction touches is known from the state before it (the operands, Ri,
// SP, DPTR, A), so the accesses are worked out from the opcode and the
// watched ones are found without touching the simulator's bodies. A table
// per opcode says whether any of its accesses can reach a watched byte at
// all; the other opcodes cost one load. Nothing here runs while no
// watchpoint is set: the run loops take this path only then.
#pragma once
#include <array>
#include <cstdint>
#include <string>

enum class WatchSpace : uint8_t { kIram, kSfr, kBit, kXram, kCode };

namespace watchaccess {
constexpr uint8_t kRead = 1, kWrite = 2, kBoth = 3;
}

struct Watchpoint {
  WatchSpace space;
  uint16_t first;  // a byte address, or a bit address for kBit
  uint16_t last;
  uint8_t access;  // watchaccess bits
};

constexpr int kMaxWatchpoints = 8;

struct WatchList {
  Watchpoint entries[kMaxWatchpoints];
  int count;
};

extern WatchList watchList;

// The access that stopped a run.
struct WatchHit {
  int index;          // into watchList
  uint16_t pc;        // of the instruction
  bool write;
  bool bit;           // a bit watch: values are 0 or 1
  WatchSpace space;   // as the watch names it
  uint16_t address;   // byte address, or bit address for a bit watch
  uint8_t oldValue;
  uint8_t newValue;
};

// Where an instruction's access lands: the direct space (RAM 00h-7Fh and
// the SFRs), the 8052's upper RAM (80h-FFh by indirect address), external
// data, code.
enum class AccessSpace : uint8_t { kDirect, kUpper, kXdata, kCode };

namespace watch_detail {
// What the run loops test, made from watchList whenever it changes.
struct WatchPlan {
  bool any;
  bool needsCheck[256];  // the opcode may touch a watched byte
  // Per byte, the bits watched for reads and for writes (FFh for a byte).
  uint8_t directRead[256], directWrite[256];
  uint8_t upperRead[128], upperWrite[128];
  bool xdataRead[65536], xdataWrite[65536];
  bool codeRead[65536];
};
extern WatchPlan plan;

// Before the instruction at pc runs: true when it touches a watched byte;
// the hit is then noted with the old value. Out of line: it runs only for
// the opcodes the plan names, after their checker has found a watched bit.
[[gnu::noinline]] bool instructionTouchesWatch(uint16_t pc);
// One checker per opcode: its accesses, compared with the plan.
extern const std::array<bool (*)(uint16_t), 256> checkers;
}  // namespace watch_detail

inline bool watchpointsSet() { return watch_detail::plan.any; }

// The run loops' test before each instruction (whose opcode the caller has
// read): true when the run is to stop after it.
[[gnu::always_inline]] inline bool watchBefore(uint16_t pc, uint8_t opcode) {
  return watch_detail::plan.needsCheck[opcode] && watch_detail::checkers[opcode](pc);
}

// After the instruction that watchBefore named: the new value of the byte.
void watchAfter();
// Between watchBefore and the instruction: the old value read again, for a
// loop that has just brought the byte up to date (a timer count in a chip
// model's run).
void watchRereadOldValue();

// The last hit (valid after a run that stopped at a watch).
const WatchHit& lastWatchHit();

// "Watch 1: 0104H writes IRAM 30H: 05H -> 07H".
std::string watchHitText(const WatchHit& hit);
// "IRAM 30H TO 3FH read/write" (the row of the list).
std::string watchpointText(const Watchpoint& watch);

// After any change of watchList.
void rebuildWatchPlan();
void resetWatchpoints();
