// VCD: waveform recordings of GO and STEP, read back with a parser of the
// format and, where installed, by GTKWave's vcd2fst and fst2vcd.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/commands.h"
#include "console/handlers.h"
#include "report/waveform_file.h"
#include "report/waveform_signals.h"
#include "run/program.h"
#include "support/session.h"
#include "exec/chip.h"
#include "exec/run_limit.h"
#include "target/target.h"

using korvel_test::output;
using korvel_test::readFile;
using korvel_test::workDirectory;
using run_test::placeCode;

namespace {

// A value change dump as a viewer reads it: the variables by reference name
// with their widths, and every change in order with its time.
struct Change {
  uint64_t time;
  std::string value;  // "0", "1" or the binary digits of a vector
  bool operator==(const Change&) const = default;
};
void PrintTo(const Change& change, std::ostream* out) { *out << "#" << change.time << ":" << change.value; }
struct Dump {
  std::string timescale;
  std::map<std::string, int> widths;
  std::map<std::string, std::vector<Change>> changes;  // by reference name
  uint64_t lastTime = 0;
};

// Parses the header and the value changes; a failed expectation for any
// token that is not where the format puts it.
Dump parseVcd(const std::string& text) {
  Dump dump;
  std::istringstream in(text);
  std::map<std::string, std::string> names;  // identifier code -> reference
  std::string token;
  bool definitions = true;
  uint64_t time = 0;
  while (in >> token) {
    if (definitions) {
      if (token == "$var") {
        std::string type, width, code, reference, next;
        in >> type >> width >> code >> reference >> next;
        EXPECT_EQ(type, "wire");
        if (next != "$end") in >> next;
        EXPECT_EQ(next, "$end") << reference;
        names[code] = reference;
        dump.widths[reference] = std::stoi(width);
      } else if (token == "$timescale") {
        std::string part;
        while (in >> part && part != "$end") dump.timescale += part;
      } else if (token == "$enddefinitions") {
        in >> token;
        EXPECT_EQ(token, "$end");
        definitions = false;
      } else if (token[0] == '$') {
        while (token != "$end" && in >> token) {
        }
      } else {
        ADD_FAILURE() << "stray token in the header: " << token;
      }
      continue;
    }
    if (token == "$dumpvars" || token == "$end") continue;
    if (token[0] == '#') {
      const uint64_t next = std::stoull(token.substr(1));
      EXPECT_GE(next, time) << "time runs backwards";
      time = next;
      dump.lastTime = time;
    } else if (token[0] == 'b') {
      std::string code;
      in >> code;
      EXPECT_TRUE(names.count(code)) << code;
      dump.changes[names[code]].push_back({time, token.substr(1)});
    } else {
      const std::string code = token.substr(1);
      EXPECT_TRUE(token[0] == '0' || token[0] == '1') << token;
      EXPECT_TRUE(names.count(code)) << code;
      dump.changes[names[code]].push_back({time, token.substr(0, 1)});
    }
  }
  EXPECT_FALSE(definitions) << "no $enddefinitions";
  return dump;
}

bool gtkwaveAvailable() { return std::system("vcd2fst --help >/dev/null 2>&1") == 0 || std::system("command -v vcd2fst >/dev/null") == 0; }

class VcdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel_test::startSession();
    // CPL P1.0 every 100 cycles, ten times: MOV R6,#0A; then CPL P1.0 (1),
    // MOV R7,#30 (1), DJNZ R7,$ (48 x 2), DJNZ R6 back (2).
    placeCode(0x0000, {0x7E, 0x0A, 0xB2, 0x90, 0x7F, 0x30, 0xDF, 0xFE, 0xDE, 0xF8, 0x00});
  }
};

TEST_F(VcdTest, ToggleEveryHundredCyclesGivesEdgesAHundredMicrosecondsApart) {
  EXPECT_EQ(output("VCD WAVE.VCD P1.0 P1 R7X\n"), "Unknown signal R7X (see HELP VCD)\nERROR 80: Syntax error\n");
  EXPECT_EQ(output("VCD WAVE.VCD P1.0 P1\n"), "VCD=WAVE.VCD  P1.0 P1  0 changes\n");
  output("GO 0 TO A\nVCD OFF\n");
  EXPECT_EQ(output("VCD\n"), "VCD=off\n");
  const std::string text = readFile(workDirectory() + "/WAVE.VCD");
  const Dump dump = parseVcd(text);
  EXPECT_EQ(dump.timescale, "1us");
  EXPECT_EQ(dump.widths.at("P1_0"), 1);
  EXPECT_EQ(dump.widths.at("P1"), 8);
  const std::vector<Change>& edges = dump.changes.at("P1_0");
  ASSERT_EQ(edges.size(), 11u);  // the value at the start and ten edges
  EXPECT_EQ(edges[0], (Change{0, "1"}));
  for (size_t i = 1; i < edges.size(); ++i) {
    EXPECT_EQ(edges[i].value, i % 2 ? "0" : "1");
    if (i > 1) {
      EXPECT_EQ(edges[i].time - edges[i - 1].time, 100u) << i;
    }
  }
  EXPECT_EQ(edges[1].time, 2u);  // MOV R6 and the first CPL
  EXPECT_EQ(dump.changes.at("P1").back(), (Change{902, "11111111"}));
  EXPECT_EQ(dump.lastTime, target.machineCycles);  // the end of the recording

  if (!gtkwaveAvailable()) {
    if (std::getenv("CI")) FAIL() << "vcd2fst is needed for this test (Debian package gtkwave)";
    GTEST_SKIP() << "gtkwave is not installed";
  }
  // GTKWave's converter reads the file, and its way back gives the same
  // changes.
  ASSERT_EQ(std::system("vcd2fst WAVE.VCD wave.fst >vcd2fst.out 2>&1 && fst2vcd wave.fst >back.vcd 2>&1"), 0)
      << readFile(workDirectory() + "/vcd2fst.out");
  const Dump back = parseVcd(readFile(workDirectory() + "/back.vcd"));
  EXPECT_EQ(back.changes.at("P1_0"), edges);
  EXPECT_EQ(back.changes.at("P1").size(), dump.changes.at("P1").size());
}

// Each kind of signal reads its byte and bit; STEP records as GO does, and
// what a command changed between runs counts from the next run's start.
TEST_F(VcdTest, EveryKindOfSignalAndStep) {
  placeCode(0x0100, {0x90, 0x12, 0x34,   // MOV DPTR,#1234
                     0xD2, 0x8C,         // SETB TR0
                     0x75, 0x30, 0x05,   // MOV 30,#05
                     0xF0,               // MOVX @DPTR,A (A = 0)
                     0x00});
  target.dataMemory[0x1234] = 0x77;
  output("VCD W.VCD DPTR TR0 TCON 30 30.2 X:1234 ACC.7\nSTEP 100\nS\nS\nACC=80\nS\nS\nVCD OFF\n");
  const Dump dump = parseVcd(readFile(workDirectory() + "/W.VCD"));
  const std::map<std::string, int> widths = {{"DPTR", 16}, {"TR0", 1}, {"TCON", 8}, {"30", 8},
                                             {"30_2", 1},  {"X_1234", 8}, {"ACC_7", 1}};
  EXPECT_EQ(dump.widths, widths);
  using Changes = std::vector<Change>;
  EXPECT_EQ(dump.changes.at("DPTR"), (Changes{{0, "0"}, {2, "1001000110100"}}));
  EXPECT_EQ(dump.changes.at("TR0"), (Changes{{0, "0"}, {3, "1"}}));
  EXPECT_EQ(dump.changes.at("TCON"), (Changes{{0, "0"}, {3, "10000"}}));
  EXPECT_EQ(dump.changes.at("30"), (Changes{{0, "0"}, {5, "101"}}));
  EXPECT_EQ(dump.changes.at("30_2"), (Changes{{0, "0"}, {5, "1"}}));
  // ACC=80 before the fourth step: at its start; MOVX then writes 80h.
  EXPECT_EQ(dump.changes.at("ACC_7"), (Changes{{0, "0"}, {5, "1"}}));
  EXPECT_EQ(dump.changes.at("X_1234"), (Changes{{0, "1110111"}, {7, "10000000"}}));
}

// The history takes the model back to an earlier cycle; the file's time
// goes on from where it was, with the values restored at that moment.
TEST_F(VcdTest, AfterAStepBackTheFileGoesOn) {
  placeCode(0x0000, {0x05, 0x90, 0x05, 0x90, 0x05, 0x90, 0x80, 0xF8});  // INC P1 three times, SJMP 0000
  output("HISTORY ON\nVCD H.VCD P1\nPC=0\nSTEP COUNT 6\nSTEP BACK 4\nSTEP COUNT 3\nVCD OFF\n");
  const Dump dump = parseVcd(readFile(workDirectory() + "/H.VCD"));
  using Changes = std::vector<Change>;
  EXPECT_EQ(dump.changes.at("P1"), (Changes{{0, "11111111"}, {1, "0"}, {2, "1"}, {3, "10"}, {6, "11"}, {7, "100"},
                                            {7, "1"}, {8, "10"}, {11, "11"}}));
  EXPECT_EQ(dump.lastTime, 11u);
}

TEST(VcdSignals, NamesAndWidths) {
  korvel_test::startSession();
  const struct {
    const char* name;
    int width;
    const uint8_t* byte;
    int bit;
  } cases[] = {
      {"P1", 8, &target.directSpace[0x90], 0},     {"PIN3", 8, &target.directSpace[0xB0], 0},
      {"P1.3", 1, &target.directSpace[0x90], 3},   {"PIN3.1", 1, &target.directSpace[0xB0], 1},
      {"TXD", 1, &target.directSpace[0xB0], 1},    {"RXD", 1, &target.directSpace[0xB0], 0},
      {"CY", 1, &target.directSpace[0xD0], 7},     {"TL0", 8, &target.directSpace[0x8A], 0},
      {"SBUF", 8, &target.directSpace[0x99], 0},   {"7F", 8, &target.directSpace[0x7F], 0},
      {"0FFH", 8, &target.directSpace[0xFF], 0},   {"20.7", 1, &target.directSpace[0x20], 7},
      {"X:FFFF", 8, &target.dataMemory[0xFFFF], 0}, {"DPTR", 16, &target.directSpace[0x82], 0},
  };
  for (const auto& c : cases) {
    WaveSignal signal;
    ASSERT_TRUE(parseSignal(c.name, signal)) << c.name;
    EXPECT_EQ(signal.width, c.width) << c.name;
    EXPECT_EQ(signal.bytes[0], c.byte) << c.name;
    if (c.width == 1) {
      EXPECT_EQ(signal.bit, c.bit) << c.name;
    }
  }
  for (const char* bad : {"FOO", "P4", "PIN4", "P1.8", "P1.", "100", "X:10000", "X:", "DPTR.1", "TR0.1", "R7"}) {
    WaveSignal signal;
    EXPECT_FALSE(parseSignal(bad, signal)) << bad;
  }
}

TEST_F(VcdTest, BadInputGetsAClearErrorAndTheRunGoesOn) {
  EXPECT_EQ(output("VCD W.VCD\n"), "VCD needs a file name and the signals to record\nERROR 80: Syntax error\n");
  EXPECT_EQ(output("VCD NOWHERE\\W.VCD P1\n"),
            "Cannot write NOWHERE\\W.VCD: No such file or directory\nERROR 30: File error\n");
  EXPECT_EQ(output("VCD\n"), "VCD=off\n");
  output("VCD W.VCD P1\n");
  EXPECT_EQ(output("VCD X.VCD P2\n"), "A recording runs already: VCD OFF ends it\nERROR 80: Syntax error\n");
  EXPECT_EQ(output("VCD W.VCD 0 1 2 3 4 5 6 7 8 9 A B C D E F 10\n"),
            "A recording runs already: VCD OFF ends it\nERROR 80: Syntax error\n");
  output("VCD OFF\n");
  EXPECT_EQ(output("VCD W.VCD 0 1 2 3 4 5 6 7 8 9 A B C D E F 10\n"),
            "Cannot write W.VCD: more than 16 bytes to watch\nERROR 30: File error\n");
  // A disk that fills while the program runs: the run ends as it would,
  // the error follows its report, and the recording has stopped.
  output("VCD W.VCD P1.0\n");
  const std::string shown = korvel_test::outputWithFileSizeLimit("GO 0 TO A\n", 200);
  EXPECT_NE(shown.find("Next command:  000AH"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Cannot write W.VCD: File too large; the recording has stopped\nERROR 30: File error\n"),
            std::string::npos)
      << shown;
  EXPECT_EQ(target.pc, 0x000A);
  EXPECT_EQ(output("VCD\n"), "VCD=off\n");
}

TEST_F(VcdTest, OffSaysWhatItWroteAndWorksInAMacro) {
  // CPL P1.0 twice: two changes of P1.
  for (uint8_t i = 0; i < 4; ++i) target.codeMemory[0x200 + i] = i % 2 ? 0x90 : 0xB2;
  output("VCD W.VCD P1\nGO 200 TO 204\n");
  EXPECT_EQ(output("VCD OFF\n"), "VCD=off  W.VCD written, 2 changes\n");
  std::fill_n(target.codeMemory + 0x200, 4, 0);
  EXPECT_EQ(output("VCD OFF\n"), "VCD=off\n");
  // A macro line has lost its blanks: VCDOFF and VCD still work.
  output("VCD W.VCD P1\nDEFINE :STOP\nVCD\nVCD OFF\nEM\n");
  EXPECT_EQ(output(":STOP\n"), "VCD=W.VCD  P1  0 changes\nVCD=off  W.VCD written, 0 changes\n");
  EXPECT_FALSE(waveformStatus().recording);
}

TEST(VcdDispatch, TheWordReachesItsHandler) {
  const CommandRow* row = findCommandRow("VCD W.VCD P1");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->handler, handleVcd);
  for (const char* line : {"VIEW", "VIEW 0 TO 3"}) EXPECT_NE(findCommandRow(line)->handler, handleVcd) << line;
}

}  // namespace

namespace {

// A byte's value at every machine cycle of a recording, from its changes.
std::vector<unsigned> valuesByCycle(const std::vector<Change>& changes, uint64_t end) {
  std::vector<unsigned> values(end + 1, 0);
  size_t next = 0;
  unsigned value = 0;
  for (uint64_t t = 0; t <= end; ++t) {
    for (; next < changes.size() && changes[next].time == t; ++next) value = std::stoul(changes[next].value, nullptr, 2);
    values[t] = value;
  }
  return values;
}

// A timer's count bytes while it runs: a value change at every machine cycle
// that changes them, reloads, carries, writes, stops and counted pin edges
// included, by GO and by STEP alike. Each case gives the bytes at each cycle
// by the data sheet's rules: the timer counts from the cycle after the
// instruction that starts it ends, and an instruction's write stands at its
// end.
struct CountCase {
  const char* name;
  const char* model;
  std::vector<uint8_t> code;
  const char* signals;
  uint64_t cycles;
  std::function<std::map<std::string, unsigned>(uint64_t t)> expected;  // by signal, at cycle t
};

std::vector<CountCase> countCases() {
  return {
      // Mode 2 reloading 9Ch, 100 counts a period; MOV A,TL0 reads the
      // count as the program goes, and MOV 30,A shows what it read.
      {"mode 2", "8051",
       {0x75, 0x89, 0x02, 0x75, 0x8C, 0x9C, 0x75, 0x8A, 0x9C, 0xD2, 0x8C,  // TMOD, TH0, TL0, SETB TR0 (ends at 7)
        0xE5, 0x8A, 0xF5, 0x30, 0x00, 0x80, 0xF9},                          // MOV A,TL0; MOV 30,A; NOP; SJMP
       "TL0 TH0 TF0 30", 420,
       [](uint64_t t) {
         const unsigned tl0 = t < 6 ? 0 : t <= 7 ? 0x9C : 0x9C + static_cast<unsigned>((t - 7) % 100);
         return std::map<std::string, unsigned>{
             {"TL0", tl0}, {"TH0", t < 4 ? 0u : 0x9Cu}, {"TF0", t >= 7 + 100 ? 1u : 0u}};
       }},
      // Mode 1 from 12F0h: TH0 takes the carries of TL0.
      {"mode 1", "8051",
       {0x75, 0x89, 0x01, 0x75, 0x8C, 0x12, 0x75, 0x8A, 0xF0, 0xD2, 0x8C,  // TMOD, TH0, TL0, SETB TR0 (ends at 7)
        0x00, 0x80, 0xFD},                                                  // NOP; SJMP
       "TL0 TH0", 600,
       [](uint64_t t) {
         const unsigned count = t < 4 ? 0 : t < 6 ? 0x1200 : t <= 7 ? 0x12F0 : 0x12F0 + static_cast<unsigned>(t - 7);
         return std::map<std::string, unsigned>{{"TL0", count & 0xFF}, {"TH0", count >> 8}};
       }},
      // A write while it runs counts on from what was written; CLR TR0
      // stops it after its own cycle.
      {"write and stop", "8051",
       {0x75, 0x89, 0x01, 0x75, 0x8A, 0xF8, 0xD2, 0x8C,  // TMOD, TL0 = F8h (at 4), SETB TR0 (ends at 5)
        0x00, 0x00, 0x00, 0x00, 0x75, 0x8A, 0x40,        // four NOPs, MOV TL0,#40 (ends at 11)
        0x00, 0x00, 0xC2, 0x8C, 0x80, 0xFE},             // two NOPs, CLR TR0 (ends at 14), SJMP $
       "TL0 TH0", 60,
       [](uint64_t t) {
         const unsigned tl0 = t < 4      ? 0
                              : t <= 5   ? 0xF8
                              : t < 11   ? 0xF8 + static_cast<unsigned>(t - 5)
                              : t <= 14  ? 0x40 + static_cast<unsigned>(t - 11)
                                         : 0x43;
         return std::map<std::string, unsigned>{{"TL0", tl0}, {"TH0", 0}};
       }},
      // Counter mode: T0 (P3.4) falls at the end of every other CPL.
      {"counter", "8051",
       {0x75, 0x89, 0x05, 0xD2, 0x8C,                           // TMOD = 05h, SETB TR0 (ends at 3)
        0xB2, 0xB4, 0xB2, 0xB4, 0x00, 0xB2, 0xB4, 0x80, 0xFE},  // CPL P3.4 (falls at 4, rises at 5), NOP, CPL (7)
       "TL0 TH0 P3.4", 40,
       [](uint64_t t) {
         return std::map<std::string, unsigned>{
             {"TL0", t < 4 ? 0u : t < 7 ? 1u : 2u}, {"TH0", 0}, {"P3_4", t >= 4 && (t < 5 || t >= 7) ? 0u : 1u}};
       }},
      // Timer 2 as a baud-rate generator counts six states a machine cycle,
      // reloading FFF0h: the recording shows the count of each cycle.
      {"timer 2 baud rate", "8052",
       {0x75, 0xCA, 0xF0, 0x75, 0xCB, 0xFF, 0x75, 0xCC, 0xF0, 0x75, 0xCD, 0xFF,  // RCAP2L, RCAP2H, TL2, TH2 (at 8)
        0x75, 0xC8, 0x34, 0x00, 0x80, 0xFD},                                     // T2CON = 34h (ends at 10); loop
       "TL2 TH2", 200,
       [](uint64_t t) {
         const unsigned tl2 = t < 6 ? 0 : t <= 10 ? 0xF0 : 0xF0 + static_cast<unsigned>(6 * (t - 10) % 16);
         return std::map<std::string, unsigned>{{"TL2", tl2}, {"TH2", t < 8 ? 0u : 0xFFu}};
       }},
  };
}

TEST(VcdTimerCounts, EveryCountAtItsCycle) {
  for (const CountCase& c : countCases()) {
    for (const char* run : {"GO 0", "PC=0\nSTEP COUNT FFFF"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + run);
      korvel_test::startSession();
      for (size_t i = 0; i < c.code.size(); ++i) target.codeMemory[i] = c.code[i];
      runLimit.maxCycles = c.cycles;
      output(std::string("CHIP ") + c.model + "\nVCD C.VCD " + c.signals + "\n" + run + "\nVCD OFF\n");
      const Dump dump = parseVcd(readFile(workDirectory() + "/C.VCD"));
      ASSERT_GE(dump.lastTime, c.cycles);
      const std::map<std::string, unsigned> names = c.expected(0);
      for (const auto& [name, changes] : dump.changes) {
        if (!names.count(name)) continue;
        const std::vector<unsigned> values = valuesByCycle(changes, dump.lastTime);
        int wrong = 0;
        for (uint64_t t = 0; t <= dump.lastTime && wrong < 3; ++t) {
          const unsigned expected = c.expected(t).at(name);
          if (values[t] != expected) {
            ADD_FAILURE() << name << " at " << t << ": " << values[t] << ", expected " << expected;
            ++wrong;
          }
        }
        for (size_t i = 1; i < changes.size(); ++i)
          EXPECT_NE(changes[i].value, changes[i - 1].value) << name << " at " << changes[i].time;
      }
      if (dump.changes.count("30")) {
        // What MOV A,TL0 read at its end stands in 30h after MOV 30,A.
        const std::vector<unsigned> tl0 = valuesByCycle(dump.changes.at("TL0"), dump.lastTime);
        const std::vector<Change>& copies = dump.changes.at("30");
        EXPECT_GT(copies.size(), 50u);
        for (size_t i = 1; i < copies.size(); ++i)
          EXPECT_EQ(std::stoul(copies[i].value, nullptr, 2), tl0[copies[i].time - 1]) << "at " << copies[i].time;
      }
      if (std::string(c.name) != "mode 1" || !gtkwaveAvailable()) continue;
      // GTKWave's converter takes a change every cycle, and gives it back
      // (with leading zeros).
      ASSERT_EQ(std::system("vcd2fst C.VCD c.fst >vcd2fst.out 2>&1 && fst2vcd c.fst >back.vcd 2>&1"), 0)
          << readFile(workDirectory() + "/vcd2fst.out");
      const Dump back = parseVcd(readFile(workDirectory() + "/back.vcd"));
      for (const char* name : {"TL0", "TH0"})
        EXPECT_EQ(valuesByCycle(back.changes.at(name), dump.lastTime), valuesByCycle(dump.changes.at(name), dump.lastTime))
            << name;
    }
  }
  if (!gtkwaveAvailable() && std::getenv("CI")) FAIL() << "vcd2fst is needed for this test (Debian package gtkwave)";
}

}  // namespace

namespace {

// The level of a line at each bit time from a first edge on: the frame
// read back from its edges.
std::string levelsAt(const std::vector<Change>& changes, uint64_t first, uint64_t bitCycles, int bits) {
  std::string levels;
  for (int bit = 0; bit < bits; ++bit) {
    const uint64_t middle = first + bitCycles * static_cast<uint64_t>(bit) + bitCycles / 2;
    std::string level = "1";
    for (const Change& change : changes)
      if (change.time <= middle) level = change.value;
    levels += level;
  }
  return levels;
}

// With a chip model the serial port's frames are drawn on TXD and RXD: the
// start bit, the data bits from bit 0, the stop bit, each one bit time
// (here 32 cycles: timer 1 overflowing every cycle, SMOD 0).
TEST(VcdSerialLines, FramesOnTxdAndRxd) {
  korvel_test::startSession();
  // Timer 1 in mode 2 reloading FFh, running; SCON mode 1 with REN; then
  // SBUF = 55h and wait for TI.
  placeCode(0x0000, {0x75, 0x89, 0x20, 0x75, 0x8D, 0xFF, 0x75, 0x8B, 0xFF, 0xD2, 0x8E, 0x75, 0x98, 0x50,
                     0x75, 0x99, 0x55, 0x30, 0x99, 0xFD, 0x00});
  output("CHIP 8051\nUART SEND A\nVCD S.VCD TXD RXD TI RI\nGO 0 TO 14\nVCD OFF\n");
  const Dump dump = parseVcd(readFile(workDirectory() + "/S.VCD"));
  const std::vector<Change>& txd = dump.changes.at("TXD");
  ASSERT_EQ(txd.size(), 11u) << "the idle level and ten edges (55h alternates)";
  for (size_t i = 2; i < txd.size(); ++i) EXPECT_EQ(txd[i].time - txd[i - 1].time, 32u) << i;
  // Start bit, 55h from bit 0, stop bit; TI is seen the cycle after the
  // stop bit begins.
  EXPECT_EQ(levelsAt(txd, txd[1].time, 32, 10), std::string("0") + "10101010" + "1");
  const std::vector<Change>& ti = dump.changes.at("TI");
  ASSERT_EQ(ti.size(), 2u);
  EXPECT_EQ(ti[1].time, txd.back().time + 1);
  // 'A' (41h) came in on RXD: bit 1 starts 32 cycles after bit 0.
  const std::vector<Change>& rxd = dump.changes.at("RXD");
  ASSERT_GE(rxd.size(), 2u);
  EXPECT_EQ(rxd[1].value, "0");
  EXPECT_EQ(levelsAt(rxd, rxd[2].time, 32, 9), std::string("10000010") + "1");
}

}  // namespace

namespace {

// GO records in a demo loop of its own, which keeps the run's cycles in a
// register; STEP COUNT in the general loop, which updates the time after
// every instruction. On random code, with watched bytes of every kind that
// instructions reach, both give the same file; so they do with a
// watchpoint set, which GO looks at in a loop of its own.
// Code, internal RAM and external data at random for a seed: the code
// writes ports, RAM, registers, the stack, DPTR, B and external data (P2 0:
// MOVX @Ri reaches 0000h-00FFh).
void fillAtRandom(unsigned seed) {
  uint32_t state = seed * 2654435761u;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
  };
  for (int address = 0; address < 0x10000; ++address) target.codeMemory[address] = next();
  for (int address = 0; address < 0x80; ++address) target.directSpace[address] = next();
  for (int address = 0; address < 0x10000; ++address) target.dataMemory[address] = next();
  target.directSpace[sfr::SP] = 0x30;
  target.directSpace[sfr::P2] = 0x00;
}

// The recording of GO and of STEP COUNT from 0000h for at most `cycles`
// machine cycles, after the setup lines.
std::array<std::string, 2> recordBothWays(unsigned seed, const std::string& setup, const std::string& signals,
                                          uint64_t cycles = 50000, const std::function<void()>& prepare = [] {}) {
  std::array<std::string, 2> files;
  for (int stepped = 0; stepped < 2; ++stepped) {
    korvel_test::startSession();
    fillAtRandom(seed);
    prepare();
    runLimit.maxCycles = cycles;
    const std::string name = "R" + std::to_string(stepped) + ".VCD";
    output(setup + "VCD " + name + " " + signals + (stepped ? "\nPC=0\nSTEP COUNT FFFF\nVCD OFF\n" : "\nGO 0\nVCD OFF\n"));
    files[stepped] = readFile(workDirectory() + "/" + name);
  }
  return files;
}

// Where two files part: the line of each, with the time it falls at; empty
// when they are the same. (A comparison of the whole texts would print
// them both.)
std::string firstDifference(const std::string& go, const std::string& stepped) {
  std::istringstream a(go), b(stepped);
  std::string lineA, lineB, time;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(a, lineA)), moreB = static_cast<bool>(std::getline(b, lineB));
    if (!moreA && !moreB) return "";
    if (!moreA || !moreB || lineA != lineB)
      return "line " + std::to_string(line) + " after " + time + ": GO '" + (moreA ? lineA : "(end)") +
             "', STEP COUNT '" + (moreB ? lineB : "(end)") + "'";
    if (!lineA.empty() && lineA[0] == '#') time = lineA;
  }
}

TEST(VcdLoops, GoRecordsWhatTheGeneralLoopRecords) {
  const char* const signalSets[] = {
      "20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F",
      "00 05 0F 1F 30 31 32 50 7F P0 P1 P3.1 TL0 X:0010 X:0080 X:00FF",
      "SP DPL DPH B TCON SCON IE IP P2 X:0100 X:01FF",
      "ACC PSW 08",
      // No byte of internal RAM and not SP: GO's loop looks after fewer
      // instructions.
      "P0 P1 P2 P3 TL0 TH0 SCON IE",
      "DPL DPH B P1 X:0000 X:0010",
      "10 18 1F",
      "7F 40 P1.3",
  };
  for (const char* signals : signalSets) {
    size_t changes = 0;
    for (unsigned seed = 1; seed <= 100; ++seed) {
      const std::string watch = seed > 88 ? "WATCH SFR C0\n" : "";
      const std::array<std::string, 2> files = recordBothWays(seed, watch, signals);
      ASSERT_FALSE(files[0].empty());
      EXPECT_EQ(firstDifference(files[0], files[1]), "") << signals << ", seed " << seed;
      for (const auto& [name, list] : parseVcd(files[0]).changes) changes += list.size() - 1;
    }
    EXPECT_GT(changes, 100u) << signals;
  }
}

// The same in the chip models, with the timers running from the start: the
// counts are spelled out cycle by cycle, and random code sets and stops
// them, changes their modes, takes interrupts and sleeps.
TEST(VcdLoops, GoRecordsWhatTheGeneralLoopRecordsInTheChipModels) {
  // The outside drive of T0, INT0, T2 and T2EX: changes from cycle 0 (due
  // as the run begins) on.
  std::string schedule;
  for (unsigned i = 0; i < 400; ++i)
    schedule += std::to_string(i * 23 + i % 7) + ", " + (const char*[]){"T0", "INT0", "P1.0", "P1.1"}[i % 4] + ", " +
                std::to_string(i / 4 % 2) + "\n";
  // A sender that polls TI (JNB TI,$), which GO counts without running
  // while nothing is due.
  const std::vector<uint8_t> sender = {0x75, 0x89, 0x20, 0x75, 0x8D, 0xFD, 0xD2, 0x8E, 0x75, 0x98, 0x40,
                                       0xF5, 0x99, 0x30, 0x99, 0xFD, 0xC2, 0x99, 0x04, 0x80, 0xF6};
  const struct {
    const char* model;
    const char* signals;
    bool driven;
    const std::vector<uint8_t>* code;  // nullptr: random
  } sets[] = {
      {"8051", "TL0 TH0 TL1 TH1 TCON TMOD", false, nullptr},
      {"8051", "TL0 P3 SP 30 TXD SCON IE PCON", false, nullptr},
      {"8052", "TL2 TH2 T2CON RCAP2L TL1 TH0", false, nullptr},
      {"8052", "PIN3 PIN1 TL0 TH0 TL2 TCON T2CON P1", true, nullptr},
      {"8051", "SCON TI TXD ACC TL1 TCON", false, &sender},
  };
  for (const auto& set : sets) {
    size_t changes = 0;
    for (unsigned seed = 1; seed <= (set.code ? 3u : 30u); ++seed) {
      const std::string setup = std::string("CHIP ") + set.model + (set.driven ? "\nDRIVE FILE D.TXT\n" : "\n");
      const std::array<std::string, 2> files =
          recordBothWays(seed, setup, set.signals, 10000, [seed, &set, &schedule] {
            if (set.driven) korvel_test::writeFile(workDirectory() + "/D.TXT", schedule);
            if (set.code) std::copy(set.code->begin(), set.code->end(), target.codeMemory);
            target.directSpace[sfr::TMOD] = static_cast<uint8_t>(seed * 37);
            target.directSpace[sfr::TCON] = 0x50;
            target.directSpace[chip_sfr::T2CON] = seed % 2 ? 0x04 : 0x34;
          });
      ASSERT_FALSE(files[0].empty());
      EXPECT_EQ(firstDifference(files[0], files[1]), "") << set.model << " " << set.signals << ", seed " << seed;
      changes += static_cast<size_t>(std::count(files[0].begin(), files[0].end(), '\n'));
    }
    EXPECT_GT(changes, 10000u) << set.signals;
  }
}

}  // namespace
