// Simulated instructions and machine cycles per second on a CPU-bound 8051
// program, and the time s51 (sdcc-ucsim) takes for the same program in the
// same run.
//
//   korvel_bench PROGRAM.ihx
//
// The program must end in a jump to itself (SJMP $): both simulators stop
// there.
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "console/execute.h"
#include "console/session.h"
#include "console/state.h"
#include "exec/opcodes.h"
#include "exec/simulator.h"
#include "platform/platform.h"
#include "target/access.h"
#include "target/target.h"

namespace {

bool loadHexFile(const char* path) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 11 || line[0] != ':') continue;
    const unsigned count = std::stoul(line.substr(1, 2), nullptr, 16);
    const unsigned address = std::stoul(line.substr(3, 4), nullptr, 16);
    const unsigned type = std::stoul(line.substr(7, 2), nullptr, 16);
    if (type == 1) break;
    if (type != 0 || line.size() < 11 + 2 * count) continue;
    for (unsigned i = 0; i < count; ++i)
      target.codeMemory[(address + i) & 0xFFFF] =
          static_cast<uint8_t>(std::stoul(line.substr(9 + 2 * i, 2), nullptr, 16));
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

struct Run {
  uint64_t instructions = 0;
  uint64_t cycles = 0;
  double seconds = 0;
  uint16_t stopAddress = 0;
};

// Runs from 0000h until an instruction jumps to itself. The elapsed-time
// counter wraps after 65536 seconds of simulated time; the benchmark's
// programs stay far below that.
Run runCore() {
  resetTargetState();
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
  run.stopAddress = target.pc;
  return run;
}

// The same program through the GO command, as a user runs it: GO 0 TO the
// final jump, with its start and status lines on the virtual screen.
Run runThroughGo(uint16_t stopAddress) {
  resetTargetState();
  char line[32];
  std::snprintf(line, sizeof line, "GO 0 TO %X", stopAddress);
  commandLine = line;
  Run run;
  const double start = processSeconds();
  executeLine();
  run.seconds = processSeconds() - start;
  run.cycles = elapsedCycles();
  run.stopAddress = target.pc;
  return run;
}

// s51 reports its simulated ticks (12 per machine cycle) and the host time.
bool runS51(const char* program, uint16_t stopAddress, double& hostSeconds, double& wallSeconds,
            uint64_t& cycles) {
  char commands[] = "/tmp/korvel-bench-XXXXXX";
  const int fd = mkstemp(commands);
  if (fd < 0) return false;
  std::string text = std::string("load \"") + program + "\"\nbreak " + std::to_string(stopAddress) + "\nrun\nquit\n";
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return false;
  close(fd);
  const std::string shell = std::string("s51 -t 8051 -b -C '") + commands + "' < /dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  FILE* pipe = popen(shell.c_str(), "r");
  if (!pipe) return false;
  std::string output;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  const int status = pclose(pipe);
  wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::remove(commands);
  const size_t ticks = output.find("Simulated ");
  const size_t host = output.find("Host usage: ");
  if (status != 0 || ticks == std::string::npos || host == std::string::npos) return false;
  cycles = std::stoull(output.substr(ticks + 10)) / 12;
  hostSeconds = std::stod(output.substr(host + 12));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !loadHexFile(argv[1])) {
    std::fprintf(stderr, "usage: korvel_bench PROGRAM.ihx\n");
    return 2;
  }
  Run best;
  for (int i = 0; i < 5; ++i) {
    const Run run = runCore();
    if (i == 0 || run.seconds < best.seconds) best = run;
  }
  std::printf("program          %s (stops at %04XH)\n", argv[1], best.stopAddress);
  std::printf("instructions     %llu\n", static_cast<unsigned long long>(best.instructions));
  std::printf("machine cycles   %llu (to the final jump)\n", static_cast<unsigned long long>(best.cycles));
  std::printf("korvel time      %.3f s processor time, best of 5\n", best.seconds);
  std::printf("korvel speed     %.1f M instructions/s, %.1f M cycles/s\n", best.instructions / best.seconds / 1e6,
              best.cycles / best.seconds / 1e6);

  platform::platformStart(platform::Backend::Virtual);
  resetDefaults();
  double goSeconds = 0;
  for (int i = 0; i < 5; ++i) {
    const Run run = runThroughGo(best.stopAddress);
    if (run.stopAddress != best.stopAddress || run.cycles != best.cycles) {
      std::printf("GO                stopped at %04XH after %llu cycles\n", run.stopAddress,
                  static_cast<unsigned long long>(run.cycles));
      break;
    }
    if (i == 0 || run.seconds < goSeconds) goSeconds = run.seconds;
  }
  if (goSeconds > 0) {
    std::printf("korvel GO time   %.3f s processor time, best of 5\n", goSeconds);
    std::printf("korvel GO speed  %.1f M instructions/s, %.1f M cycles/s\n", best.instructions / goSeconds / 1e6,
                best.cycles / goSeconds / 1e6);
  }

  double hostSeconds = 0, wallSeconds = 0;
  uint64_t s51Cycles = 0;
  if (!runS51(argv[1], best.stopAddress, hostSeconds, wallSeconds, s51Cycles)) {
    std::printf("s51              not run (sdcc-ucsim missing or failed)\n");
    return 1;
  }
  std::printf("s51 time         %.3f s host usage (%.3f s wall), %llu machine cycles%s\n", hostSeconds, wallSeconds,
              static_cast<unsigned long long>(s51Cycles), s51Cycles == best.cycles ? "" : " (DIFFERENT)");
  std::printf("s51 speed        %.1f M instructions/s, %.1f M cycles/s\n", best.instructions / hostSeconds / 1e6,
              s51Cycles / hostSeconds / 1e6);
  std::printf("ratio            %.1f times the speed of s51 (GO: %.1f times)\n", hostSeconds / best.seconds,
              goSeconds > 0 ? hostSeconds / goSeconds : 0.0);
  return 0;
}
