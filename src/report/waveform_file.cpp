#include "report/waveform_file.h"

#include <cerrno>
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
};

struct Recording {
  FILE* file = nullptr;
  std::string name;
  std::vector<FileSignal> signals;
  uint8_t image[kMaxWatchedBytes] = {};  // the watched bytes as the file has them
  uint64_t startCycle = 0;
  uint64_t lastTime = 0;
  uint64_t changes = 0;
  std::string problem;  // the first write that failed
  std::string pending;  // text not yet handed to the file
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

uint32_t currentValue(const FileSignal& entry) {
  const uint8_t* bytes[2] = {&recording.image[entry.slots[0]], &recording.image[entry.slots[1]]};
  return signalValue(entry.signal, bytes);
}

// Hands the text gathered so far to the file.
void flushPending() {
  std::string& pending = recording.pending;
  if (recording.file && recording.problem.empty() && !pending.empty() &&
      std::fwrite(pending.data(), 1, pending.size(), recording.file) != pending.size())
    recording.problem = std::strerror(errno);
  pending.clear();
}

void put(std::string_view text) {
  recording.pending += text;
  if (recording.pending.size() >= 65536) flushPending();
}

// "1!" for a bit, "b101 !" for a byte or word (no leading zeros).
void putValue(const FileSignal& entry, uint32_t value) {
  std::string& out = recording.pending;
  if (entry.signal.width == 1) {
    out += value ? '1' : '0';
  } else {
    out += 'b';
    int bit = entry.signal.width - 1;
    while (bit > 0 && !(value >> bit & 1)) --bit;
    for (; bit >= 0; --bit) out += (value >> bit & 1) ? '1' : '0';
    out += ' ';
  }
  out += entry.id;
  put("\n");
}

void putTime(uint64_t time) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, time).ptr;
  put("#");
  put(std::string_view(digits, static_cast<size_t>(end - digits)));
  put("\n");
}

void closeFile() {
  if (recording.file) std::fclose(recording.file);
  recording = Recording();
  clearWatchedBytes();
}

}  // namespace

void resetWaveformRecording() { closeFile(); }

bool startWaveformFile(const std::string& name, const std::string& hostPath, const std::vector<WaveSignal>& signals,
                       std::string& problem) {
  closeFile();
  std::vector<FileSignal> entries;
  for (const WaveSignal& signal : signals) {
    FileSignal entry{signal, identifierCode(entries.size()), {0, 0}, 0};
    for (int i = 0; i < (signal.width == 16 ? 2 : 1); ++i) {
      const int slot = watchByte(signal.bytes[i]);
      if (slot < 0) {
        problem = "more than " + std::to_string(kMaxWatchedBytes) + " bytes to watch";
        clearWatchedBytes();
        return false;
      }
      entry.slots[i] = static_cast<uint8_t>(slot);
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
  recording.startCycle = target.machineCycles;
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
  waveform.on = true;
  return true;
}

void writeWaveformChanges() {
  for (uint32_t i = 0; i < waveform.changeCount && recording.file; ++i) {
    const ByteChange& change = waveform.changes[i];
    recording.image[change.slot] = change.value;
    const uint64_t time = change.cycle - recording.startCycle;
    for (FileSignal& entry : recording.signals) {
      if (entry.slots[0] != change.slot && (entry.signal.width != 16 || entry.slots[1] != change.slot)) continue;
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
  waveform.changeCount = 0;
}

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
  const uint64_t end = target.machineCycles - recording.startCycle;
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
