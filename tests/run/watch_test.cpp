// WATCH end to end: which accesses stop a run, what the stop says, the
// list and its errors.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/commands.h"
#include "console/handlers.h"
#include "exec/chip.h"
#include "exec/watchpoints.h"
#include "program.h"
#include "support/session.h"
#include "target/target.h"

using korvel_test::output;
using run_test::placeCode;

namespace {

class WatchTest : public ::testing::Test {
 protected:
  void SetUp() override { korvel_test::startSession(); }
};

const std::string kBlank15 = "               ";

// The session of the issue: who writes the stack byte 08h? The PUSH.
TEST_F(WatchTest, WatchOnAStackByteStopsAtThePush) {
  // MOV A,#05; PUSH ACC; SJMP $
  placeCode(0x0100, {0x74, 0x05, 0xC0, 0xE0, 0x80, 0xFE});
  EXPECT_EQ(output("WATCH IRAM 8\nGO 100\n"),
            kBlank15 + "0100H   7405    MOV A,#05\n" + kBlank15 + "...\n" + kBlank15 +
                "0102H   C0E0    PUSH ACC\n"
                "Watch 1: 0102H writes IRAM 08H: 00H -> 05H\n"
                "Next command:  0104H   80FE    SJMP FE         Time=0s 0ms 3mks\n");
}

// Each case: a program at 0200h, the watch, and the stop it gives (empty:
// the program runs to its SJMP $ at 0210h without one).
struct AccessCase {
  const char* name;
  std::vector<uint8_t> code;
  const char* watch;
  const char* stop;
};

const AccessCase kAccessCases[] = {
    {"DirectWrite", {0x75, 0x30, 0x12}, "WATCH 30", "Watch 1: 0200H writes IRAM 30H: 00H -> 12H"},
    {"DirectRead", {0xE5, 0x30}, "WATCH 30", "Watch 1: 0200H reads IRAM 30H: 00H"},
    {"ReadOnlyIgnoresAWrite", {0x75, 0x30, 0x12}, "WATCH 30 READ", ""},
    {"WriteOnlyIgnoresARead", {0xE5, 0x30}, "WATCH 30 WRITE", ""},
    {"Indirect", {0x78, 0x31, 0x76, 0x07}, "WATCH 31", "Watch 1: 0202H writes IRAM 31H: 00H -> 07H"},
    {"RegisterOfBank1", {0x75, 0xD0, 0x08, 0x7A, 0x44}, "WATCH 0A",
     "Watch 1: 0203H writes IRAM 0AH: 00H -> 44H"},
    {"RegisterOfAnotherBank", {0x7A, 0x44}, "WATCH 0A", ""},
    {"PointerRegisterIsRead", {0xE6}, "WATCH 0 READ", "Watch 1: 0200H reads IRAM 00H: 00H"},
    {"CallPushesTheReturn", {0x12, 0x02, 0x05, 0x00, 0x00, 0x22}, "WATCH 09",
     "Watch 1: 0200H writes IRAM 09H: 00H -> 02H"},
    {"ReturnPopsIt", {0x12, 0x02, 0x05, 0x00, 0x00, 0x22}, "WATCH 9 READ",
     "Watch 1: 0205H reads IRAM 09H: 02H"},
    {"Pop", {0x75, 0x81, 0x30, 0xD0, 0xF0}, "WATCH SFR F0", "Watch 1: 0203H writes SFR F0H: 00H -> 00H"},
    {"MovxDptrWrite", {0x90, 0x12, 0x34, 0x74, 0x55, 0xF0}, "WATCH XRAM 1234",
     "Watch 1: 0205H writes XRAM 1234H: 00H -> 55H"},
    {"MovxRiRead", {0x75, 0xA0, 0x12, 0x78, 0x34, 0xE2}, "WATCH XRAM 1200 TO 12FF",
     "Watch 1: 0205H reads XRAM 1234H: 00H"},
    {"MovcDptr", {0x90, 0x03, 0x00, 0x74, 0x05, 0x93}, "WATCH CODE 300 LEN 10",
     "Watch 1: 0205H reads CODE 0305H: 00H"},
    {"MovcPc", {0x74, 0x10, 0x83}, "WATCH CODE 213", "Watch 1: 0202H reads CODE 0213H: 00H"},
    {"BitOperationOnAWatchedByte", {0xD2, 0x0A}, "WATCH 21", "Watch 1: 0200H writes IRAM 21H: 00H -> 04H"},
    {"BitWatchByItsBit", {0xD2, 0x0A}, "WATCH BIT 0A", "Watch 1: 0200H writes BIT 0AH: 0 -> 1"},
    {"BitWatchNotByAnotherBit", {0xD2, 0x0B}, "WATCH BIT 0A", ""},
    {"BitWatchByAByteWrite", {0x75, 0x21, 0xFF}, "WATCH BIT 0A", "Watch 1: 0200H writes BIT 0AH: 0 -> 1"},
    {"CarryByAnAddition", {0x74, 0xFF, 0x24, 0x01}, "WATCH BIT D7", "Watch 1: 0202H writes BIT D7H: 0 -> 1"},
    {"AccumulatorAsAnSfr", {0x04}, "WATCH SFR E0", "Watch 1: 0200H writes SFR E0H: 00H -> 01H"},
    {"StackPointer", {0xC0, 0x30}, "WATCH SFR 81 WRITE", "Watch 1: 0200H writes SFR 81H: 07H -> 08H"},
    {"Exchange", {0xC5, 0x30}, "WATCH 30", "Watch 1: 0200H writes IRAM 30H: 00H -> 00H"},
    {"UntouchedRange", {0x75, 0x30, 0x12, 0xF5, 0x40}, "WATCH 31 TO 3F", ""},
};

class WatchAccess : public WatchTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(WatchAccess, StopsWhereTheInstructionTouchesTheWatch) {
  const AccessCase& c = GetParam();
  // The memories outlast a session: the bytes the cases touch start at 00h.
  for (int a = 0x0200; a < 0x0320; ++a) target.codeMemory[a] = 0x00;
  target.dataMemory[0x1234] = 0x00;
  for (size_t k = 0; k < c.code.size(); ++k) target.codeMemory[0x0200 + k] = c.code[k];
  placeCode(0x0210, {0x80, 0xFE});
  output(std::string(c.watch) + "\n");
  const std::string shown = output("GO 200 TO 210\n");
  if (*c.stop) {
    EXPECT_NE(shown.find(std::string(c.stop) + "\n"), std::string::npos) << shown;
  } else {
    EXPECT_EQ(shown.find("Watch"), std::string::npos) << shown;
    EXPECT_EQ(target.pc, 0x0210);
  }
}

INSTANTIATE_TEST_SUITE_P(Accesses, WatchAccess, ::testing::ValuesIn(kAccessCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Against the simulator itself: whatever byte an instruction changes (the
// parity flag aside, which follows A by itself) is one its write watches
// see, in every opcode, from random states. Through STEP, which takes
// the general loop; the cases above take GO's demo loop.
TEST_F(WatchTest, EveryChangedByteIsAWatchedWrite) {
  std::mt19937 random(12);
  output("WATCH IRAM 0 TO 7F WRITE\nWATCH SFR 80 TO FF WRITE\nWATCH XRAM 0 TO FFFF WRITE\n");
  for (int opcode = 0; opcode < 256; ++opcode) {
    if (opcode == 0xA5) continue;
    for (int round = 0; round < 12; ++round) {
      for (int a = 0; a < 0x80; ++a) target.directSpace[a] = static_cast<uint8_t>(random());
      target.directSpace[sfr::SP] = static_cast<uint8_t>(0x10 + random() % 0x60);
      target.directSpace[sfr::PSW] = static_cast<uint8_t>(random() & 0xFE);
      target.directSpace[sfr::ACC] = static_cast<uint8_t>(random());
      target.directSpace[sfr::B] = static_cast<uint8_t>(random());
      target.directSpace[sfr::DPL] = static_cast<uint8_t>(random());
      target.directSpace[sfr::DPH] = static_cast<uint8_t>(random());
      // Indirect pointers below 80h, as the core model's SFR bytes there are
      // the same bytes by either address.
      for (int bank = 0; bank < 0x20; bank += 8) {
        target.directSpace[bank] &= 0x7F;
        target.directSpace[bank + 1] &= 0x7F;
      }
      target.directSpace[sfr::PSW] = static_cast<uint8_t>(
          (target.directSpace[sfr::PSW] & ~1) | __builtin_parity(target.directSpace[sfr::ACC]));
      for (int a = 0; a < 0x10000; a += 0x111) target.dataMemory[a] = static_cast<uint8_t>(random());
      const uint16_t pc = 0x4000;
      target.codeMemory[pc] = static_cast<uint8_t>(opcode);
      target.codeMemory[pc + 1] = static_cast<uint8_t>(random());
      target.codeMemory[pc + 2] = static_cast<uint8_t>(random());
      TargetState before = target;
      target.pc = pc;
      if (output("STEP\n").find("Watch") != std::string::npos) continue;
      // No watch stopped it: then the instruction changed nothing.
      const TargetState& after = target;
      bool changed = false;
      for (int a = 0; a < 256; ++a) {
        uint8_t mask = a == sfr::PSW ? 0xFE : 0xFF;
        if ((before.directSpace[a] ^ after.directSpace[a]) & mask) changed = true;
      }
      for (int a = 0; a < 0x10000; ++a)
        if (before.dataMemory[a] != after.dataMemory[a]) changed = true;
      EXPECT_FALSE(changed) << "opcode " << std::hex << opcode << " round " << round;
    }
  }
}

TEST_F(WatchTest, TheUpperRamOfThe8052) {
  // MOV R0,#90h; MOV @R0,#5
  placeCode(0x0200, {0x78, 0x90, 0x76, 0x05, 0x80, 0xFE});
  output("CHIP 8052\nWATCH IRAM 90\n");
  EXPECT_NE(output("GO 200 TO 204\n").find("Watch 1: 0202H writes IRAM 90H: 00H -> 05H"), std::string::npos);
  EXPECT_EQ(chip.upperRam[0x10], 0x05);
}

// In the chip models the timers count on while GO runs: the old value of a
// watched count is the one the byte holds as the instruction begins, the
// same in GO's loop as step by step.
TEST_F(WatchTest, TheOldValueOfARunningTimerCount) {
  // MOV TMOD,#11h; SETB TR0; SETB TR1; MOV R7,#200; DJNZ R7,$; MOV TL0,#0;
  // MOV TH1,#0; SJMP $
  placeCode(0x0200, {0x75, 0x89, 0x11, 0xD2, 0x8C, 0xD2, 0x8E, 0x7F, 0xC8, 0xDF, 0xFE, 0x75, 0x8A, 0x00, 0x75,
                     0x8D, 0x00, 0x80, 0xFE});
  for (const char* model : {"8051", "8052"}) {
    for (const char* watch : {"8A", "8D"}) {
      output(std::string("CHIP ") + model + "\nINIT\nWATCH REMOVE\nWATCH SFR " + watch + " WRITE\n");
      const std::string stepped = output("PC=200\nSTEP COUNT 300T\n");
      const std::string gone = output("PC=200\nINIT\nGO 200\n");
      const auto line = [](const std::string& text) { return text.substr(text.find("Watch 1:"), 40); };
      ASSERT_NE(stepped.find("Watch 1:"), std::string::npos) << stepped;
      ASSERT_NE(gone.find("Watch 1:"), std::string::npos) << gone;
      EXPECT_EQ(line(gone), line(stepped)) << model << " " << watch;
    }
  }
}

TEST_F(WatchTest, BreakpointsAndTraceGoOnBesideTheWatch) {
  placeCode(0x0200, {0x04, 0x04, 0xF5, 0x30, 0x80, 0xFE});
  output("WATCH 30\nBR0=201\nTRACE ON\n");
  EXPECT_NE(output("GO 200\n").find("Meet Break"), std::string::npos);
  EXPECT_NE(output("GO\n").find("Watch 1: 0202H writes IRAM 30H: 00H -> 02H"), std::string::npos);
  EXPECT_NE(output("VIEW 0\n").find("0202"), std::string::npos);
}

TEST_F(WatchTest, ListRemoveAndErrors) {
  EXPECT_EQ(output("WATCH\n"), "No watchpoints\n");
  output("WATCH XRAM 100 LEN 10 WRITE\nWATCH BIT 0\nWATCH SFR 81 READ\nWATCH 7F\nWATCH 7F\n");
  EXPECT_EQ(output("WATCH\n"),
            "Watch 1: XRAM 0100H TO 010FH write\n"
            "Watch 2: BIT 00H read/write\n"
            "Watch 3: SFR 81H read\n"
            "Watch 4: IRAM 7FH read/write\n");
  output("WATCH REMOVE 2\n");
  EXPECT_EQ(output("WATCH\n"),
            "Watch 1: XRAM 0100H TO 010FH write\n"
            "Watch 2: SFR 81H read\n"
            "Watch 3: IRAM 7FH read/write\n");
  const struct {
    const char* line;
    const char* error;
  } errors[] = {
      {"WATCH SFR 7F\n", "85"},      {"WATCH IRAM 100\n", "85"},  {"WATCH 30 TO 20\n", "85"},
      {"WATCH REMOVE 9\n", "85"},    {"WATCH CODE 5 WRITE\n", "80"}, {"WATCH X\n", "80"},
      {"WATCH 1 LEN 0\n", "80"},     {"WATCH 1 = 3\n", "80"},     {"WATCH READ\n", "80"},
      {"WATCH REMOVE X\n", "80"},    {"WATCHES\n", "80"},         {"WATCH 1234567890\n", "80"},
  };
  for (const auto& e : errors)
    EXPECT_EQ(output(e.line), std::string("ERROR ") + e.error + ": Syntax error\n") << e.line;
  output("WATCH 1\nWATCH 2\nWATCH 3\nWATCH 4\nWATCH 5\n");
  EXPECT_EQ(output("WATCH 6\n"), "ERROR 89: Syntax error\n");
  output("WATCH REMOVE\n");
  EXPECT_EQ(output("WATCH\n"), "No watchpoints\n");
  EXPECT_FALSE(watchpointsSet());
}

// A program variable named alone is watched in its own memory, all its
// bytes; a space word, a range or the symbol table's own name keeps the
// address as typed.
TEST_F(WatchTest, AProgramVariableIsWatchedWhereItLives) {
  korvel_test::writeFile(korvel_test::workDirectory() + "/PROG.CDB",
                         "M:prog\n"
                         "S:G$count$0_0$0({2}SI:U),F,0,0\n"
                         "S:G$buf$0_0$0({4}DA4d,SC:U),F,0,0\n"
                         "S:G$ticks$0_0$0({1}SC:U),E,0,0\n"
                         "S:G$table$0_0$0({3}DA3d,SC:U),D,0,0\n"
                         "L:G$count$0_0$0:5\n"
                         "L:G$buf$0_0$0:1\n"
                         "L:G$ticks$0_0$0:30\n"
                         "L:G$table$0_0$0:13F\n");
  output("LOAD PROG.CDB\n");
  output("WATCH .count WRITE\nWATCH .ticks\nWATCH .table READ\nWATCH IRAM .count\nWATCH .buf TO 2\n");
  EXPECT_EQ(output("WATCH\n"),
            "Watch 1: XRAM 0005H TO 0006H write\n"
            "Watch 2: IRAM 30H read/write\n"
            "Watch 3: CODE 013FH TO 0141H read\n"
            "Watch 4: IRAM 05H read/write\n"
            "Watch 5: XRAM 0001H TO 0002H read/write\n");
  // MOV DPTR,#0006; MOVX @DPTR,A; SJMP $: the count's high byte.
  placeCode(0x0200, {0x90, 0x00, 0x06, 0xF0, 0x80, 0xFE});
  EXPECT_NE(output("GO 200 TO 204\n").find("Watch 1: 0203H writes XRAM 0006H"), std::string::npos);
  // A name of the symbol table is looked up first and has no memory space.
  korvel_test::writeFile(korvel_test::workDirectory() + "/PROG.SYT", ".COUNT=40\n");
  output("WATCH REMOVE\nINCLUDE PROG.SYT SYMBOL\nWATCH .COUNT\n");
  EXPECT_EQ(output("WATCH\n"), "Watch 1: IRAM 40H read/write\n");
}

TEST_F(WatchTest, MacroLinesAndTheTable) {
  placeCode(0x0200, {0x75, 0x30, 0x12, 0x80, 0xFE});
  output("DEFINE :W\nWATCH 30 WRITE\nGO 200\nEM\n");
  EXPECT_NE(output(":W\n").find("Watch 1: 0200H writes IRAM 30H"), std::string::npos);
  EXPECT_EQ(findCommandRow("WATCH")->handler, handleWatch);
  EXPECT_EQ(findCommandRow("WA"), nullptr);
  EXPECT_EQ(findCommandRow("W"), nullptr);
}

}  // namespace
