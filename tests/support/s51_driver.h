// Driving s51 (sdcc-ucsim), the independent 8051 simulator the
// differential tests compare against: the program goes in as an Intel HEX
// file, a command file sets it up and runs it from breakpoint to
// breakpoint, and the report it prints is read back.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace korvel_test {

// Whether s51 is on the PATH.
bool haveS51();

// In a test body: fails in CI, where s51 must be installed, and skips
// elsewhere when it is not.
#define KORVEL_REQUIRE_S51()                                                   \
  do {                                                                         \
    if (!::korvel_test::haveS51()) {                                           \
      if (std::getenv("CI")) FAIL() << "s51 (package sdcc-ucsim) is required in CI"; \
      GTEST_SKIP() << "s51 not installed";                                     \
    }                                                                          \
  } while (false)

// The image from address 0, in records of 16 bytes.
void writeHexFile(const std::string& path, const std::vector<uint8_t>& image);

// s51 commands that set count bytes of a memory ("iram", "xram", "sfr")
// from address on, 16 to a line.
std::string setMemoryCommands(const char* space, unsigned address, const uint8_t* bytes, int count);

// Writes the commands to directory/commands and runs them in s51 with the
// model ("8051", "8052"), ended after timeoutSeconds if it never quits;
// returns all it printed.
std::string runS51(const std::string& commands, const std::string& directory, const char* model,
                   int timeoutSeconds);

// The hex number after key in text (0 when key is not there).
unsigned hexAfter(const std::string& text, const std::string& key);

// The CPU's registers at one stop: before each case of a program and at
// its end.
struct CpuStop {
  uint16_t pc = 0;
  uint8_t registers[8] = {};  // R0-R7 of the bank in use
  uint8_t acc = 0, b = 0, psw = 0, sp = 0;
  uint16_t dptr = 0;
  uint64_t cycles = 0;  // since the stop before
};

// The registers of the model as they stand (cycles left 0).
CpuStop cpuStopOnKorvel();

// Where a stop ends in s51's report: each stop prints the registers of
// the bank in use, ACC, B, PSW, SP and DPTR, and the ticks (12 per machine
// cycle) of the run that led to it.
class S51StopReader {
 public:
  // A row "Stop at 0x...": true, and pc is where s51 stopped (FFFFh when it
  // did not stop at a breakpoint).
  static bool beginsStop(const std::string& row, uint16_t& pc);
  enum class Row { Other, Register, Ticks };
  // Reads one row after a "Stop at" into stop: Ticks for the row of
  // ticks, the stop's last; Other for a row that is none of the stop's.
  Row read(const std::string& row, CpuStop& stop);

 private:
  bool registersNext_ = false;
};

// Reads the rows of a dump ("0x0100   f3 58 ...") into count bytes from
// first on: the bytes stand in columns of three from a fixed column after
// the address.
void readDump(const std::vector<std::string>& rows, unsigned first, uint8_t* bytes, int count);

}  // namespace korvel_test
