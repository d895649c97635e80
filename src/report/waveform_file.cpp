#include "report/waveform_file.h"

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "exec/waveform.h"
#include "report/report_file.h"
#include "target/target.h"

namespace {

// A signal as the file knows it: its identifier code and the recorder
// slots of its bytes.
struct FileSignal {
  WaveSignal signal;
  std::string id;
  uint8_t slots[2];
  uint32_t written;  // the value the file shows now
  uint32_t slotMask;  // bit per slot of its bytes
  bool line;          // TXD or RXD
};

struct Recording {
  FILE* file = nullptr;
  std::string name;
  std::vector<FileSignal> signals;
  uint8_t image[kMaxWatchedBytes] = {};  // the watched bytes as the file has them
  // A file's time runs on from where it is when the history takes the
  // model back to an earlier cycle: its time is cycle + timeShift, and
  // latestCycle the latest cycle the file has reached.
  int64_t timeShift = 0;
  uint64_t latestCycle = 0;
  uint64_t lastTime = 0;
  uint64_t changes = 0;
  std::string problem;  // the first write that failed
  // The serial lines: their levels as the file has them, and the edges of
  // the frames noted that lie ahead of the changes written.
  bool lineLevel[2] = {true, true};  // RXD, TXD
  struct Edge {
    uint64_t cycle;
    bool transmit;
    bool level;
  };
  std::vector<Edge> edges;  // by cycle
  bool framesLost = false;
  std::vector<uint32_t> unitNotes[kCountUnits];  // the timer notes of each unit, kept for their room
  // The signals on each slot and those on a line, a bit per signal in
  // words of 64: a cycle's changes reach only their own signals.
  std::vector<uint64_t> signalsOfSlot[kMaxWatchedBytes];
  std::vector<uint64_t> lineSignals;
};
Recording recording;

// Identifier codes of printable characters, "!" to "~", one or more.
std::string identifierCode(size_t index) {
  std::string code;
  do {
    code += static_cast<char>('!' + index % 94);
    index /= 94;
  } while (index-- > 0);
  return code;
}

// A name a viewer takes as one identifier: "P1.0" shows as P1_0.
std::string referenceName(const std::string& name) {
  std::string reference = name;
  for (char& c : reference)
    if (c == '.' || c == ':') c = '_';
  return reference;
}

bool isLine(const WaveSignal& signal) {
  return signal.kind == SignalKind::TxdLine || signal.kind == SignalKind::RxdLine;
}

uint32_t currentValue(const FileSignal& entry) {
  const uint8_t* bytes[2] = {&recording.image[entry.slots[0]], &recording.image[entry.slots[1]]};
  return signalValue(entry.signal, bytes, recording.lineLevel[entry.signal.kind == SignalKind::TxdLine]);
}


// Text not yet handed to the file, put together in place: a busy
// recording writes millions of short lines.
constexpr size_t kPendingRoom = 65536;
char pendingText[kPendingRoom];
size_t pendingSize = 0;

// Hands the text gathered so far to the file.
void flushPending() {
  if (recording.file && recording.problem.empty() && pendingSize != 0 &&
      std::fwrite(pendingText, 1, pendingSize, recording.file) != pendingSize)
    recording.problem = std::strerror(errno);
  pendingSize = 0;
}

// Room for a line of up to `size` characters at the end of the text.
char* lineRoom(size_t size) {
  if (pendingSize + size > kPendingRoom) flushPending();
  return pendingText + pendingSize;
}
void lineEnds(const char* end) { pendingSize = static_cast<size_t>(end - pendingText); }

void put(std::string_view text) {
  for (size_t at = 0; at < text.size(); at += 1024) {
    const std::string_view part = text.substr(at, 1024);
    lineEnds(std::copy(part.begin(), part.end(), lineRoom(part.size())));
  }
}

// "1!" for a bit, "b101 !" for a byte or word (no leading zeros).
void putValue(const FileSignal& entry, uint32_t value) {
  char* out = lineRoom(entry.id.size() + 20);
  if (entry.signal.width == 1) {
    *out++ = value ? '1' : '0';
  } else {
    *out++ = 'b';
    int bit = entry.signal.width - 1;
    while (bit > 0 && !(value >> bit & 1)) --bit;
    for (; bit >= 0; --bit) *out++ = (value >> bit & 1) ? '1' : '0';
    *out++ = ' ';
  }
  out = std::copy(entry.id.begin(), entry.id.end(), out);
  *out++ = '\n';
  lineEnds(out);
}

void putTime(uint64_t time) {
  char* const start = lineRoom(24);
  *start = '#';
  char* const end = std::to_chars(start + 1, start + 22, time).ptr;
  *end = '\n';
  lineEnds(end + 1);
}

// The frames the serial port noted become edges of their lines.
void takeFrames() {
  for (uint32_t f = 0; f < waveform.frameCount; ++f) {
    const LineFrame& frame = waveform.frames[f];
    for (unsigned bit = 0; bit < frame.bits; ++bit)
      recording.edges.push_back({frame.at[bit], frame.transmit, static_cast<bool>(frame.levels >> bit & 1)});
  }
  if (waveform.framesLost) recording.framesLost = true;
  waveform.frameCount = 0;
  waveform.framesLost = false;
  std::stable_sort(recording.edges.begin(), recording.edges.end(),
                   [](const Recording::Edge& a, const Recording::Edge& b) { return a.cycle < b.cycle; });
}

uint64_t fileTime(uint64_t cycle) { return static_cast<uint64_t>(static_cast<int64_t>(cycle) + recording.timeShift); }

// The model is at cycle: when the history took it back, the file goes on
// from the time it has reached, and the line edges noted for the moments
// the history forgot are dropped.
void reachCycle(uint64_t cycle) {
  if (cycle >= recording.latestCycle) return;
  recording.timeShift = static_cast<int64_t>(fileTime(recording.latestCycle)) - static_cast<int64_t>(cycle);
  recording.latestCycle = cycle;
  recording.edges.clear();
}

// Writes the values that changed at cycle: the signals on a touched slot,
// and the lines when lineTouched.
void writeValuesAt(uint64_t cycle, uint32_t touched, bool lineTouched) {
  const uint64_t time = fileTime(cycle);
  for (size_t word = 0; word < recording.lineSignals.size(); ++word) {
    uint64_t which = lineTouched ? recording.lineSignals[word] : 0;
    for (uint32_t slots = touched; slots != 0; slots &= slots - 1)
      which |= recording.signalsOfSlot[__builtin_ctz(slots)][word];
    for (; which != 0; which &= which - 1) {
      FileSignal& entry = recording.signals[64 * word + static_cast<size_t>(__builtin_ctzll(which))];
      const uint32_t value = currentValue(entry);
      if (value == entry.written) continue;
      if (time != recording.lastTime) {
        putTime(time);
        recording.lastTime = time;
      }
      entry.written = value;
      putValue(entry, value);
      ++recording.changes;
    }
  }
}

// A timer unit's notes spelled out: the bytes of each machine cycle from
// the first note's start to the last one's end, in order.
class CountCursor {
 public:
  void begin(std::vector<uint32_t>&& notes) {
    notes_ = std::move(notes);
    next_ = 0;
    load();
  }
  bool done() const { return done_; }
  uint64_t cycle() const { return at_; }
  // Puts the bytes of the cycle into the image; true when it touched a
  // watched slot. Then on to the next cycle.
  uint32_t take(uint8_t* image) {
    const CountNote& note = waveform.countNotes[notes_[next_ - 1]];
    uint32_t touched = 0;
    if (note.lowSlot >= 0) {
      image[note.lowSlot] = low_;
      touched |= 1u << note.lowSlot;
    }
    if (note.highSlot >= 0) {
      image[note.highSlot] = high_;
      touched |= 1u << note.highSlot;
    }
    if (at_ < note.to) {
      ++at_;
      stepCount(note, low_, high_);
    } else {
      load();
    }
    return touched;
  }
  std::vector<uint32_t> release() { return std::move(notes_); }

 private:
  void load() {
    done_ = next_ == notes_.size();
    if (done_) return;
    const CountNote& note = waveform.countNotes[notes_[next_++]];
    at_ = note.from;
    low_ = note.low;
    high_ = note.high;
  }
  std::vector<uint32_t> notes_;
  size_t next_ = 0;
  bool done_ = true;
  uint64_t at_ = 0;
  uint8_t low_ = 0, high_ = 0;
};

// The recorder's changes, the timers' counts and the lines' edges up to
// limit, in the order of their cycles. The changes of one cycle go
// together: an instruction that writes both bytes of a word changes the
// word once.
void writeChangesUpTo(uint64_t limit) {
  reachCycle(limit);
  takeFrames();
  CountCursor counts[kCountUnits];
  CountCursor* live[kCountUnits];  // the cursors with counts still to spell out
  int liveCount = 0;
  for (int unit = 0; unit < kCountUnits; ++unit) {
    std::vector<uint32_t>& notes = recording.unitNotes[unit];
    notes.clear();
    for (uint32_t n = 0; n < waveform.countNoteCount; ++n)
      if (waveform.countNotes[n].unit == unit) notes.push_back(n);
    counts[unit].begin(std::move(notes));
    if (!counts[unit].done()) live[liveCount++] = &counts[unit];
  }
  uint32_t i = 0;
  size_t edge = 0;
  std::vector<Recording::Edge>& edges = recording.edges;
  while (recording.file) {
    const uint64_t byteCycle = i < waveform.changeCount ? waveform.changes[i].cycle : UINT64_MAX;
    const uint64_t edgeCycle = edge < edges.size() && edges[edge].cycle <= limit ? edges[edge].cycle : UINT64_MAX;
    uint64_t cycle = std::min(byteCycle, edgeCycle);
    for (int c = 0; c < liveCount; ++c) cycle = std::min(cycle, live[c]->cycle());
    if (cycle == UINT64_MAX) break;
    uint32_t touched = 0;  // bit per slot
    for (; i < waveform.changeCount && waveform.changes[i].cycle == cycle; ++i) {
      recording.image[waveform.changes[i].slot] = waveform.changes[i].value;
      touched |= 1u << waveform.changes[i].slot;
    }
    for (int c = 0; c < liveCount; ++c) {
      CountCursor& count = *live[c];
      while (!count.done() && count.cycle() == cycle) touched |= count.take(recording.image);
      if (count.done()) live[c--] = live[--liveCount];
    }
    bool lineTouched = false;
    for (; edge < edges.size() && edges[edge].cycle == cycle; ++edge) {
      recording.lineLevel[edges[edge].transmit] = edges[edge].level;
      lineTouched = true;
    }
    recording.latestCycle = std::max(recording.latestCycle, cycle);
    writeValuesAt(cycle, touched, lineTouched);
  }
  recording.latestCycle = std::max(recording.latestCycle, limit);
  for (int unit = 0; unit < kCountUnits; ++unit) recording.unitNotes[unit] = counts[unit].release();
  edges.erase(edges.begin(), edges.begin() + static_cast<std::ptrdiff_t>(edge));
  waveform.changeCount = 0;
  clearCountNotes();
}

void closeFile() {
  if (recording.file) std::fclose(recording.file);
  recording = Recording();
  pendingSize = 0;
  clearWatchedBytes();
}

}  // namespace

void resetWaveformRecording() { closeFile(); }

bool startWaveformFile(const std::string& name, const std::string& hostPath, const std::vector<WaveSignal>& signals,
                       std::string& problem) {
  closeFile();
  std::vector<FileSignal> entries;
  for (const WaveSignal& signal : signals) {
    FileSignal entry{signal, identifierCode(entries.size()), {0, 0}, 0, 0, isLine(signal)};
    for (int i = 0; i < (signal.bytes[1] ? 2 : 1); ++i) {
      const int slot = watchByte(signal.bytes[i]);
      if (slot < 0) {
        problem = "more than " + std::to_string(kMaxWatchedBytes) + " bytes to watch";
        clearWatchedBytes();
        return false;
      }
      entry.slots[i] = static_cast<uint8_t>(slot);
      entry.slotMask |= 1u << slot;
    }
    entries.push_back(entry);
  }
  // Like the log, the file takes its name's place at once and grows as the
  // run goes, so that a killed session leaves what was recorded.
  platform::FileReplacement replacement;
  FILE* file = beginReportFile(replacement, hostPath, problem) ? replacement.commitAndKeepOpen() : nullptr;
  if (!file) {
    if (problem.empty()) problem = replacement.problem();
    clearWatchedBytes();
    return false;
  }
  recording.file = file;
  recording.name = name;
  recording.signals = std::move(entries);
  const size_t words = (recording.signals.size() + 63) / 64;
  for (std::vector<uint64_t>& bits : recording.signalsOfSlot) bits.assign(words, 0);
  recording.lineSignals.assign(words, 0);
  for (size_t i = 0; i < recording.signals.size(); ++i) {
    const FileSignal& entry = recording.signals[i];
    const uint64_t bit = uint64_t{1} << (i % 64);
    for (int slot = 0; slot < kMaxWatchedBytes; ++slot)
      if (entry.slotMask >> slot & 1) recording.signalsOfSlot[slot][i / 64] |= bit;
    if (entry.line) recording.lineSignals[i / 64] |= bit;
  }
  recording.timeShift = -static_cast<int64_t>(target.machineCycles);
  recording.latestCycle = target.machineCycles;
  for (int slot = 0; slot < waveform.count; ++slot) recording.image[slot] = lastWatchedValue(slot);

  put("$version KORVEL $end\n$timescale 1 us $end\n$scope module target $end\n");
  for (const FileSignal& entry : recording.signals) {
    const int width = entry.signal.width;
    put("$var wire " + std::to_string(width) + " " + entry.id + " " + referenceName(entry.signal.name) +
        (width > 1 ? " [" + std::to_string(width - 1) + ":0]" : "") + " $end\n");
  }
  put("$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n");
  for (FileSignal& entry : recording.signals) {
    entry.written = currentValue(entry);
    putValue(entry, entry.written);
  }
  put("$end\n");
  flushPending();
  if (!recording.problem.empty()) {
    problem = recording.problem;
    closeFile();
    std::remove(hostPath.c_str());
    return false;
  }
  waveform.changeCount = 0;
  for (const FileSignal& entry : recording.signals)
    if (isLine(entry.signal)) waveform.watchesLines = true;
  waveform.on = true;
  return true;
}

void writeWaveformChanges() { writeChangesUpTo(target.machineCycles); }

void reportWaveformProblem() {
  flushPending();
  if (recording.file && recording.problem.empty() && std::fflush(recording.file) != 0)
    recording.problem = std::strerror(errno);
  if (!recording.file || recording.problem.empty()) return;
  const std::string name = recording.name;
  const std::string problem = recording.problem + "; the recording has stopped";
  closeFile();
  reportUnwritableFile(name, problem);
}

bool stopWaveformFile(std::string& problem) {
  if (!recording.file) return true;
  writeWaveformChanges();
  reachCycle(target.machineCycles);
  const uint64_t end = fileTime(target.machineCycles);
  if (end != recording.lastTime) putTime(end);
  flushPending();
  problem = recording.problem;
  if (std::fclose(recording.file) != 0 && problem.empty()) problem = std::strerror(errno);
  recording.file = nullptr;
  closeFile();
  return problem.empty();
}

WaveformStatus waveformStatus() {
  WaveformStatus status{recording.file != nullptr, recording.name, {}, recording.changes};
  for (const FileSignal& entry : recording.signals) status.signals.push_back(entry.signal.name);
  return status;
}
