// Simulated instructions and machine cycles per second on CPU-bound 8051
// programs, side by side with s51 (sdcc-ucsim) on the same programs in the
// same run, and the check that both end alike: the same machine cycles to
// the stop and the same R0-R7.
//
//   korvel_bench [--runs N] [--only SETTING] PROGRAM.ihx... [--chip PROGRAM.ihx...]
//
// The programs after --chip run in the 8051 chip model (CHIP 8051), with
// its timers, serial port and interrupts; s51 simulates them too, but takes
// an interrupt one cycle sooner and enters it in one cycle, not two (see
// REFERENCES.md), so its cycle count differs there.
//
// --only runs just that setting (0 GO, 1 BR0, 2 BRV, 3 TRACE, 4 WATCH,
// 5 HISTORY, 6 BRV ISP) N times (--runs), without s51: for perf or callgrind on one
// loop.
//
// Each program must end in a jump to itself (SJMP $): both simulators stop
// there. Every figure is processor time, the median of N runs (default 3);
// run it pinned to one core (taskset -c 2 korvel_bench ...): s51 inherits
// the pinning.
//
// KORVEL runs each program through GO as a user does (GO 0 TO the final
// jump) in several settings: plain, with an address breakpoint that is never
// met, with a value breakpoint that never holds, and with the trace on (its
// four register columns R0, R1, ACC, PSW). The first line is the plain
// instruction loop of the simulator, one executeInstruction after another.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/execute.h"
#include "console/session.h"
#include "console/state.h"
#include "exec/opcodes.h"
#include "exec/simulator.h"
#include "platform/platform.h"
#include "target/access.h"
#include "target/target.h"

namespace {

bool loadHexFile(const char* path, std::vector<uint8_t>& image) {
  std::ifstream in(path);
  if (!in) return false;
  image.assign(65536, 0);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 11 || line[0] != ':') continue;
    const unsigned count = std::stoul(line.substr(1, 2), nullptr, 16);
    const unsigned address = std::stoul(line.substr(3, 4), nullptr, 16);
    const unsigned type = std::stoul(line.substr(7, 2), nullptr, 16);
    if (type == 1) break;
    if (type != 0 || line.size() < 11 + 2 * count) continue;
    for (unsigned i = 0; i < count; ++i)
      image[(address + i) & 0xFFFF] = static_cast<uint8_t>(std::stoul(line.substr(9 + 2 * i, 2), nullptr, 16));
  }
  return true;
}

// Processor time of this process, as s51 reports its own "host usage": a
// busy machine then costs neither side its waits.
double processSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

uint64_t elapsedCycles() {
  const ElapsedTime& t = target.elapsedTime;
  return t.seconds * 1000000ull + t.milliseconds * 1000ull + t.microseconds;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Run {
  uint64_t instructions = 0;
  uint64_t cycles = 0;
  double seconds = 0;
  uint16_t stopAddress = 0;
  uint8_t registers[8] = {};
};

void takeRegisters(Run& run) {
  const uint8_t* bank = target.directSpace + (target.directSpace[sfr::PSW] & 0x18);
  std::copy(bank, bank + 8, run.registers);
}

bool chipModelRuns = false;  // the programs run in the 8051 model

void execute(const std::string& line) {
  commandLine = line;
  executeLine();
}

void loadProgram(const std::vector<uint8_t>& image) {
  resetDefaults();
  resetTargetState();
  std::copy(image.begin(), image.end(), target.codeMemory);
  if (chipModelRuns) execute("CHIP 8051");
}

// Runs from 0000h until an instruction jumps to itself.
Run runCore(const std::vector<uint8_t>& image) {
  loadProgram(image);
  Run run;
  const double start = processSeconds();
  for (;;) {
    const uint16_t pc = target.pc;
    executeInstruction(readCodeAt(pc));
    ++run.instructions;
    if (target.pc == pc && branchTaken) break;
  }
  run.seconds = processSeconds() - start;
  // s51 stops in front of the jump to itself; so do the cycles compared.
  run.cycles = elapsedCycles() - opcodeTable[target.codeMemory[target.pc]].cycles;
  --run.instructions;
  run.stopAddress = target.pc;
  takeRegisters(run);
  return run;
}

// The program through GO, after the setup lines.
Run runThroughGo(const std::vector<uint8_t>& image, uint16_t stopAddress, const std::vector<std::string>& setup) {
  loadProgram(image);
  for (const std::string& line : setup) execute(line);
  char line[32];
  std::snprintf(line, sizeof line, "GO 0 TO %X", stopAddress);
  Run run;
  const double start = processSeconds();
  execute(line);
  run.seconds = processSeconds() - start;
  run.cycles = elapsedCycles();
  run.stopAddress = target.pc;
  takeRegisters(run);
  return run;
}

struct S51Run {
  double seconds = 0;
  uint64_t cycles = 0;
  uint8_t registers[8] = {};
};

// s51 reports its simulated ticks (12 per machine cycle) and the host time;
// "info registers" lists R0-R7 under a line of their names.
bool runS51(const char* program, uint16_t stopAddress, S51Run& run) {
  char commands[] = "/tmp/korvel-bench-XXXXXX";
  const int fd = mkstemp(commands);
  if (fd < 0) return false;
  std::string text = std::string("load \"") + program + "\"\nbreak " + std::to_string(stopAddress) +
                     "\nrun\ninfo registers\nquit\n";
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  if (!written) return false;
  const std::string shell = std::string("s51 -t 8051 -b -C '") + commands + "' < /dev/null 2>&1";
  FILE* pipe = popen(shell.c_str(), "r");
  if (!pipe) return false;
  std::string output;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  const int status = pclose(pipe);
  std::remove(commands);
  const size_t ticks = output.find("Simulated ");
  const size_t host = output.find("Host usage: ");
  const size_t names = output.find("R0 R1 R2 R3 R4 R5 R6 R7\n");
  if (status != 0 || ticks == std::string::npos || host == std::string::npos || names == std::string::npos)
    return false;
  run.cycles = std::stoull(output.substr(ticks + 10)) / 12;
  run.seconds = std::stod(output.substr(host + 12));
  const char* at = output.c_str() + names + 24;
  for (uint8_t& r : run.registers) {
    char* end = nullptr;
    r = static_cast<uint8_t>(std::strtoul(at, &end, 16));
    if (end == at) return false;
    at = end;
  }
  return true;
}

std::string registerText(const uint8_t* registers) {
  std::string text;
  char hex[4];
  for (int n = 0; n < 8; ++n) {
    std::snprintf(hex, sizeof hex, "%02X ", registers[n]);
    text += hex;
  }
  text.pop_back();
  return text;
}

struct Setting {
  const char* name;
  std::vector<std::string> setup;
};

// The value breakpoint watches a byte of internal RAM that none of the
// programs uses; the address breakpoint stands where no code is; the
// watchpoint is on a direct byte no program touches (no SFR is at C0h),
// so every direct, indirect and stack access is looked at.
const Setting kSettings[] = {
    {"GO", {}},
    {"GO, BR0 set, not met", {"BR0=FFF0"}},
    {"GO, BRV set, not met", {"BRV 7F", "BRV=5A", "BRV ON"}},
    {"GO, TRACE ON, 4 columns", {"TRACE ON"}},
    {"GO, WATCH set, not met", {"WATCH SFR C0"}},
    {"GO, HISTORY ON", {"HISTORY ON"}},
    // The byte at SP is a register the fast loops leave to the simulator's
    // own run: this row measures that loop (in the chip model, its chip run).
    {"GO, BRV ISP, not met", {"BRV ISP", "BRV MORE", "BRV=FF", "BRV ON"}},
};

// The plain run of one setting, for a profiler: the instructions counted by
// single steps first (which the profile then leaves out by their function).
int profileSetting(const char* path, int setting, int runs) {
  std::vector<uint8_t> image;
  if (!loadHexFile(path, image) || setting < 0 || setting >= static_cast<int>(std::size(kSettings))) return 2;
  const Run core = runCore(image);
  // --runs 20 or so makes the profile mostly GO's.
  Run go;
  for (int i = 0; i < runs; ++i) go = runThroughGo(image, core.stopAddress, kSettings[setting].setup);
  std::printf("%s: %s, %llu instructions, %.3f s\n", path, kSettings[setting].name,
              static_cast<unsigned long long>(core.instructions), go.seconds);
  return go.cycles == core.cycles ? 0 : 1;
}

int benchProgram(const char* path, int runs) {
  std::vector<uint8_t> image;
  if (!loadHexFile(path, image)) {
    std::fprintf(stderr, "korvel_bench: cannot read %s\n", path);
    return 2;
  }
  std::vector<double> times;
  Run core;
  for (int i = 0; i < runs; ++i) {
    core = runCore(image);
    times.push_back(core.seconds);
  }
  const double coreSeconds = median(times);

  S51Run s51;
  times.clear();
  for (int i = 0; i < runs; ++i) {
    if (!runS51(path, core.stopAddress, s51)) {
      std::printf("%s: s51 not run (sdcc-ucsim missing or failed)\n", path);
      return 1;
    }
    times.push_back(s51.seconds);
  }
  const double s51Seconds = median(times);

  int faults = 0;
  std::printf("\n%s: %llu instructions to %04XH, %llu machine cycles (s51: %llu%s)\n", path,
              static_cast<unsigned long long>(core.instructions), core.stopAddress,
              static_cast<unsigned long long>(core.cycles), static_cast<unsigned long long>(s51.cycles),
              s51.cycles == core.cycles ? ", the same" : ", DIFFERENT");
  std::printf("R0-R7 %s (s51: %s)\n", registerText(core.registers).c_str(), registerText(s51.registers).c_str());
  if (!chipModelRuns && (s51.cycles != core.cycles || !std::equal(core.registers, core.registers + 8, s51.registers)))
    ++faults;
  std::printf("  %-26s %9s %11s %11s %9s\n", "", "CPU s", "M instr/s", "M cycles/s", "x s51");
  const auto row = [&](const char* name, double seconds) {
    std::printf("  %-26s %9.3f %11.1f %11.1f %9.1f\n", name, seconds, core.instructions / seconds / 1e6,
                core.cycles / seconds / 1e6, s51Seconds / seconds);
  };
  row("s51", s51Seconds);
  row("instruction loop", coreSeconds);
  for (const Setting& setting : kSettings) {
    times.clear();
    for (int i = 0; i < runs; ++i) {
      const Run go = runThroughGo(image, core.stopAddress, setting.setup);
      if (go.stopAddress != core.stopAddress || go.cycles != core.cycles ||
          !std::equal(go.registers, go.registers + 8, core.registers)) {
        std::printf("  %-26s stopped at %04XH after %llu cycles, R0-R7 %s: WRONG\n", setting.name,
                    go.stopAddress, static_cast<unsigned long long>(go.cycles), registerText(go.registers).c_str());
        ++faults;
        break;
      }
      times.push_back(go.seconds);
    }
    if (times.size() == static_cast<size_t>(runs)) row(setting.name, median(times));
  }
  return faults ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  int only = -1;
  int first = 1;
  for (; first + 1 < argc; first += 2) {
    const std::string option = argv[first];
    if (option == "--chip") break;
    if (option == "--runs") {
      runs = std::max(1, std::atoi(argv[first + 1]));
    } else if (option == "--only") {
      only = std::atoi(argv[first + 1]);
    } else {
      break;
    }
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: korvel_bench [--runs N] PROGRAM.ihx...\n");
    return 2;
  }
  platform::platformStart(platform::Backend::Virtual);
  int status = 0;
  for (int i = first; i < argc; ++i) {
    if (std::string(argv[i]) == "--chip") {
      chipModelRuns = true;
      continue;
    }
    status = std::max(status, only >= 0 ? profileSetting(argv[i], only, runs) : benchProgram(argv[i], runs));
  }
  return status;
}
