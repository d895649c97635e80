#include "exec/history.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "exec/breakpoints.h"
#include "exec/chip.h"
#include "exec/pins.h"
#include "exec/serial_port.h"
#include "exec/simulator.h"
#include "exec/trace.h"
#include "exec/uart.h"
#include "exec/watchpoints.h"
#include "target/target.h"

namespace {

constexpr int kBlocksPerMemory = 65536 / kBlockBytes;
using Block = std::array<uint8_t, kBlockBytes>;
using BlockPointer = std::shared_ptr<const Block>;

// The state of one moment: everything a run changes, and the position in
// the serial log.
struct Snapshot {
  uint64_t clock;
  bool atRunEnd;  // taken as a run ended (kept only while a later state needs it)
  uint8_t directSpace[256];
  uint16_t pc;
  ElapsedTime elapsedTime;
  uint64_t machineCycles;
  uint8_t branchTaken;
  TraceBuffer trace;
  ChipState chip;
  size_t serialPosition;
  BlockPointer code[kBlocksPerMemory];
  BlockPointer data[kBlocksPerMemory];
};

// One answer the host gave the serial port: which question, and the byte.
struct SerialAnswer {
  uint8_t question;  // kNext, kWaiting, kPeek
  bool yes;
  uint8_t byte;
};
constexpr uint8_t kNext = 0, kWaiting = 1, kPeek = 2;

struct History {
  bool on = false;
  uint64_t clock = 0;
  std::deque<Snapshot> snapshots;
  size_t bytes = 0;
  // The serial answers of the history; from replayFrom on, the answers of
  // a future gone back from, given again while the program asks alike.
  std::vector<SerialAnswer> serialLog;
  size_t serialPosition = 0;
  bool replaying = false;  // re-running: the answers come from the log, output is dropped
  SerialHost live{};       // the host's own functions
  bool newStateThisRun = false;  // the run began from a state a command had changed
  // The pins' drive schedule the snapshots were run with: re-running
  // applies it again, so a new schedule starts the history afresh.
  std::unique_ptr<DriveSchedule> schedule;
  // The moments where a run loop began a stretch with the CPU halted. A
  // loop traces a wake from a halted step under the last instruction it ran
  // itself, or under the halted PC when it has run none yet: the re-run
  // starts afresh at these moments as the loop did.
  std::vector<uint64_t> haltedStretchStarts;
};
History history;

// The memory as blocks, sharing each block of previous that is unchanged.
void takeBlocks(const uint8_t* memory, BlockPointer* blocks, const BlockPointer* previous) {
  for (int b = 0; b < kBlocksPerMemory; ++b) {
    const uint8_t* bytes = memory + b * kBlockBytes;
    if (previous && previous[b] && std::memcmp(previous[b]->data(), bytes, kBlockBytes) == 0) {
      blocks[b] = previous[b];
      continue;
    }
    auto block = std::make_shared<Block>();
    std::memcpy(block->data(), bytes, kBlockBytes);
    blocks[b] = std::move(block);
  }
}

bool sameBlocks(const uint8_t* memory, const BlockPointer* blocks) {
  for (int b = 0; b < kBlocksPerMemory; ++b)
    if (std::memcmp(blocks[b]->data(), memory + b * kBlockBytes, kBlockBytes) != 0) return false;
  return true;
}

// True when the model stands exactly as the snapshot holds it.
bool matches(const Snapshot& s) {
  return s.pc == target.pc && std::memcmp(s.directSpace, target.directSpace, 256) == 0 &&
         std::memcmp(&s.elapsedTime, &target.elapsedTime, sizeof s.elapsedTime) == 0 &&
         s.machineCycles == target.machineCycles && std::memcmp(&s.trace, &trace, sizeof trace) == 0 &&
         std::memcmp(&s.chip, &chip, sizeof chip) == 0 && sameBlocks(target.codeMemory, s.code) &&
         sameBlocks(target.dataMemory, s.data);
}

// The memory the snapshots hold: each snapshot, and each block where it
// differs from the snapshot before (a block is shared only along that
// chain).
size_t countBytes() {
  size_t bytes = 0;
  const Snapshot* before = nullptr;
  for (const Snapshot& s : history.snapshots) {
    bytes += sizeof(Snapshot);
    for (int b = 0; b < kBlocksPerMemory; ++b) {
      if (!before || before->code[b] != s.code[b]) bytes += kBlockBytes;
      if (!before || before->data[b] != s.data[b]) bytes += kBlockBytes;
    }
    before = &s;
  }
  return bytes;
}

// Drops the oldest snapshots the reach no longer needs, and more while the
// budget is exceeded (one always stays).
void trim() {
  while (history.snapshots.size() > 1 && history.snapshots[1].clock + kHistoryReach <= history.clock)
    history.snapshots.pop_front();
  std::erase_if(history.haltedStretchStarts,
                [](uint64_t moment) { return moment < history.snapshots.front().clock; });
  history.bytes = countBytes();
  while (history.snapshots.size() > 1 && history.bytes > kHistoryBudgetBytes) {
    history.snapshots.pop_front();
    history.bytes = countBytes();
  }
}

void takeSnapshot(bool atRunEnd = false) {
  history.snapshots.emplace_back();
  Snapshot& s = history.snapshots.back();
  s.clock = history.clock;
  s.atRunEnd = atRunEnd;
  std::memcpy(s.directSpace, target.directSpace, 256);
  s.pc = target.pc;
  s.elapsedTime = target.elapsedTime;
  s.machineCycles = target.machineCycles;
  s.branchTaken = branchTaken;
  s.trace = trace;
  s.chip = chip;
  s.serialPosition = history.serialPosition;
  const Snapshot* previous =
      history.snapshots.size() >= 2 ? &history.snapshots[history.snapshots.size() - 2] : nullptr;
  takeBlocks(target.codeMemory, s.code, previous ? previous->code : nullptr);
  takeBlocks(target.dataMemory, s.data, previous ? previous->data : nullptr);
  trim();
}

void restore(const Snapshot& s) {
  std::memcpy(target.directSpace, s.directSpace, 256);
  target.pc = s.pc;
  target.elapsedTime = s.elapsedTime;
  target.machineCycles = s.machineCycles;
  branchTaken = s.branchTaken;
  trace = s.trace;
  planColumns();
  chip = s.chip;
  chipNextEvent = kNoChipEvent;
  for (int b = 0; b < kBlocksPerMemory; ++b) {
    std::memcpy(target.codeMemory + b * kBlockBytes, s.code[b]->data(), kBlockBytes);
    std::memcpy(target.dataMemory + b * kBlockBytes, s.data[b]->data(), kBlockBytes);
  }
  history.clock = s.clock;
  history.serialPosition = s.serialPosition;
}

// Forgets the serial answers after the position now, and gives the bytes
// they had received back to the host's queue, to be received again.
void forgetSerialFuture() {
  std::string bytes;
  for (size_t i = history.serialPosition; i < history.serialLog.size(); ++i)
    if (history.serialLog[i].question == kNext && history.serialLog[i].yes)
      bytes.push_back(static_cast<char>(history.serialLog[i].byte));
  history.serialLog.resize(history.serialPosition);
  if (!bytes.empty()) uartGiveBack(bytes);
}

// The serial host as the history sees it: live answers are logged; while
// re-running, and while a future gone back from is given again, they come
// from the log.
bool answerFromLog(uint8_t question, uint8_t& byte, bool& yes) {
  if (history.serialPosition >= history.serialLog.size()) return false;
  const SerialAnswer& answer = history.serialLog[history.serialPosition];
  if (answer.question != question) {
    // The program asks otherwise than it did: the rest of that future is
    // gone; its bytes go back to the host's queue unread.
    if (history.replaying) return false;
    forgetSerialFuture();
    return false;
  }
  ++history.serialPosition;
  byte = answer.byte;
  yes = answer.yes;
  return true;
}

void logAnswer(uint8_t question, bool yes, uint8_t byte) {
  history.serialLog.push_back({question, yes, byte});
  history.serialPosition = history.serialLog.size();
}

// One question to the serial host: the log's answer where it has one;
// else, unless re-running, the host's own (askHost), logged with byte.
template <typename AskHost>
bool askSerialHost(uint8_t question, uint8_t& byte, AskHost askHost) {
  bool yes = false;
  if (answerFromLog(question, byte, yes)) return yes;
  if (history.replaying) return false;
  yes = askHost();
  logAnswer(question, yes, byte);
  return yes;
}

bool historyNextInput(uint8_t& byte) {
  return askSerialHost(kNext, byte, [&byte] { return history.live.nextInput && history.live.nextInput(byte); });
}

bool historyInputWaiting() {
  uint8_t byte = 0;  // logged as 0: the question has no byte
  return askSerialHost(kWaiting, byte, [] { return history.live.inputWaiting && history.live.inputWaiting(); });
}

bool historyPeekInput(uint8_t& byte) {
  return askSerialHost(kPeek, byte, [&byte] { return history.live.peekInput && history.live.peekInput(byte); });
}

void historyTransmitted(uint8_t byte) {
  if (history.replaying) return;  // sent once already
  if (history.live.transmitted) history.live.transmitted(byte);
}

// Everything after the moment now: the snapshots of a future gone back
// from. The serial answers stay, to be given again.
void dropFuture() {
  while (history.snapshots.size() > 1 && history.snapshots.back().clock > history.clock)
    history.snapshots.pop_back();
  std::erase_if(history.haltedStretchStarts, [](uint64_t moment) { return moment >= history.clock; });
  history.bytes = countBytes();
}

// The latest snapshot at or before moment.
const Snapshot* snapshotBefore(uint64_t moment, size_t* index = nullptr) {
  for (size_t i = history.snapshots.size(); i-- > 0;) {
    if (history.snapshots[i].clock <= moment) {
      if (index) *index = i;
      return &history.snapshots[i];
    }
  }
  return nullptr;
}

// Runs count instructions as a run of the history would, recording the
// trace as the run loops do: a halted step that wakes nothing leaves no
// entry, and a wake is traced under the last instruction run in the loop's
// stretch (the halted PC when there was none). afterEach(watched) follows
// each step.
template <typename AfterEach>
void rerun(uint64_t count, bool watching, AfterEach afterEach) {
  history.replaying = true;
  const std::vector<uint64_t>& starts = history.haltedStretchStarts;
  auto nextStart = std::lower_bound(starts.begin(), starts.end(), history.clock);
  uint16_t lastRun = target.pc;
  for (uint64_t i = 0; i < count; ++i) {
    if (nextStart != starts.end() && *nextStart == history.clock) {
      lastRun = target.pc;
      ++nextStart;
    }
    const uint16_t pc = target.pc;
    const uint8_t opcode = target.codeMemory[pc];
    const bool halted = chipHalted();
    const bool watched = watching && !halted && watchBefore(pc, opcode);
    executeInstruction(opcode);
    if (!halted) lastRun = pc;
    if (trace.traceOn && (!halted || target.pc != pc)) recordTrace(lastRun);
    ++history.clock;
    afterEach(watched);
  }
  history.replaying = false;
}

void moveTo(uint64_t moment) {
  const Snapshot* s = snapshotBefore(moment);
  restore(*s);
  rerun(moment - s->clock, false, [](bool) {});
}

}  // namespace

void setHistory(bool on) {
  if (on == history.on) return;
  if (on) {
    history = History{};
    history.on = true;
    history.live = serialHost;
    serialHost = {historyTransmitted, historyNextInput, historyInputWaiting, historyPeekInput};
    return;
  }
  serialHost = history.live;
  history = History{};
}

bool historyOn() { return history.on; }

uint64_t historyClock() { return history.clock; }

HistoryStatus historyStatus() {
  HistoryStatus status{history.on, 0, history.snapshots.size(), history.bytes};
  if (!history.snapshots.empty()) status.reach = history.clock - history.snapshots.front().clock;
  return status;
}

void historyBeginRun() {
  if (!history.on || target.workMode) return;
  history.newStateThisRun = false;
  if (!history.schedule || std::memcmp(history.schedule.get(), &driveSchedule, sizeof driveSchedule) != 0) {
    history.snapshots.clear();
    history.serialLog.clear();
    history.serialPosition = 0;
    history.haltedStretchStarts.clear();
    history.schedule = std::make_unique<DriveSchedule>(driveSchedule);
  }
  if (history.snapshots.empty() || !matches(history.snapshots.back()) ||
      history.snapshots.back().clock != history.clock) {
    history.newStateThisRun = true;
    // A command changed the state since the last run: a new start, and the
    // future of any earlier going back is no longer the program's.
    forgetSerialFuture();
    takeSnapshot();
  }
}

void historyAdvance(uint64_t executed) {
  if (!history.on || target.workMode || executed == 0) return;
  history.clock += executed;
  if (history.clock - history.snapshots.back().clock >= kSnapshotInterval) takeSnapshot();
}

void historyStretchBegins() {
  if (!history.on || target.workMode || !chipHalted()) return;
  std::vector<uint64_t>& starts = history.haltedStretchStarts;
  if (starts.empty() || starts.back() < history.clock) starts.push_back(history.clock);
}

void historyEndRun() {
  if (!history.on || target.workMode || history.snapshots.empty()) return;
  if (history.snapshots.back().clock == history.clock) return;
  // The end of the run before is not needed when this run went on from it
  // unchanged: the snapshots before it reach its moments by running
  // forward. So a session of many short runs keeps one such snapshot.
  const size_t last = history.snapshots.size() - 1;
  size_t endBefore = last;
  while (endBefore > 0 && !history.snapshots[endBefore].atRunEnd && history.snapshots[endBefore].clock < history.clock)
    --endBefore;
  const bool redundant = !history.newStateThisRun && history.snapshots[endBefore].atRunEnd && endBefore > 0 &&
                         history.snapshots[endBefore - 1].clock < history.snapshots[endBefore].clock;
  takeSnapshot(true);
  if (redundant) {
    history.snapshots.erase(history.snapshots.begin() + static_cast<long>(endBefore));
    history.bytes = countBytes();
  }
}

bool historyStepBack(uint64_t k) {
  if (!history.on || history.snapshots.empty() || k > history.clock - history.snapshots.front().clock) return false;
  moveTo(history.clock - k);
  dropFuture();
  return true;
}

bool historyRunBack(uint64_t& back, bool& watchHit) {
  if (!history.on || history.snapshots.empty()) return false;
  const uint64_t now = history.clock;
  const BreakPlan& plan = currentBreakPlan();
  const bool breaking = breakpoints.breakFlags & breakflag::kKinds;
  const bool watching = watchList.count != 0;
  if (watching) rebuildWatchPlan();
  if (!breaking && !watching) return false;
  // From the latest stretch backwards: each is run from its snapshot to the
  // next one (or now), and the last hit in it is the one wanted.
  size_t index = 0;
  if (!snapshotBefore(now - (now > 0 ? 1 : 0), &index)) return false;
  for (size_t i = index + 1; i-- > 0;) {
    const Snapshot& s = history.snapshots[i];
    const uint64_t end = i + 1 < history.snapshots.size() && history.snapshots[i + 1].clock < now
                             ? history.snapshots[i + 1].clock
                             : now;
    if (s.clock >= now) continue;
    restore(s);
    uint64_t lastHit = 0;
    bool lastWasWatch = false;
    rerun(end - s.clock, watching, [&](bool watched) {
      if (history.clock >= now) return;
      if (watched) {
        lastHit = history.clock;
        lastWasWatch = true;
      } else if (breaking && breakpointMet(plan, target.pc)) {
        lastHit = history.clock;
        lastWasWatch = false;
      }
    });
    if (lastHit != 0 && lastHit > s.clock) {
      restore(s);
      rerun(lastHit - s.clock, watching, [](bool watched) {
        if (watched) watchAfter();
      });
      back = now - lastHit;
      watchHit = lastWasWatch;
      dropFuture();
      return true;
    }
  }
  moveTo(now);
  return false;
}

void resetHistory() { setHistory(false); }
