// TRACE, ECHO and VIEW: the settings, what a run records, and the listing.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "console/state.h"
#include "exec/trace.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "program.h"
#include "support/session.h"
#include "target/target.h"

using korvel_test::output;
using run_test::placeCode;
using run_test::placeNops;

namespace {

// Checks TRACE, ECHO and VIEW by feeding command lines to the console and comparing the text that
// comes back, along with the trace buffer's state and the echo mode byte. Most tests follow one
// path: place code, switch TRACE on, fill the ring with GO or STEP, then list it with VIEW. Each
// test starts a new session in SetUp, but within a test the settings carry over from line to line,
// so the order of commands and table rows matters. The tests of screen cells and paging call the
// command handlers directly, and the paging ones switch virtual line input off and on again around
// the call.
class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override { korvel_test::startSession(); }
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(TraceTest, TraceSettings) {
  // The rows share one session, and each expected line includes the columns set by the rows before
  // it. A list fills columns from the given number on and drops what goes past column 3: "TRACE
  // 3=30,31" uses 30 alone, and "TRACE 1=1,2,3,4,5" uses 1, 2 and 3. An indirect address is shown
  // in seven bits, so F0 becomes i[70H].
  struct Case {
    const char* line;
    const char* shown;
  } cases[] = {
      {"TRACE\n", "TRACE=off     R0   R1   ACC    PSW\n"},
      {"TRACE ON\n", "TRACE=on      R0   R1   ACC    PSW\n"},
      {"TRACE OFF\n", ""},
      {"TRACE=\n", "TRACE=off     R0   R1   ACC    PSW\n"},  // nothing after "=": only shown
      {"TRACE=30\n", "TRACE=on      i[30H]   R1   ACC    PSW\n"},
      {"TRACE 3=30,31\n", "TRACE=on      i[30H]   R1   ACC    i[30H]\n"},
      {"TRACE 1=1,2,3,4,5\n", "TRACE=on      i[30H]   i[01H]   i[02H]   i[03H]\n"},
      {"TRACE 2=F0\n", "TRACE=on      i[30H]   i[01H]   i[70H]   i[03H]\n"},
      {"TRACE 1=ACC\n", "TRACE=on      i[30H]   ACC    i[70H]   i[03H]\n"},
      {"TRACE 0=P2\n", "TRACE=on      P2   ACC    i[70H]   i[03H]\n"},
      {"TRACE 2=ISP\n", "TRACE=on      P2   ACC    i[SP]   i[03H]\n"},
      {"TRACE 3=IE\n", "TRACE=on      P2   ACC    i[SP]   IE\n"},
      {"TRACE 3=SP\n", "TRACE=on      P2   ACC    i[SP]   SP\n"},
      {"TRACE 0=R7\n", "TRACE=on      R7   ACC    i[SP]   SP\n"},
      {"TRACE 4=1\n", "ERROR 80: Syntax error\n"},
      {"TRACE 0=FOO\n", "ERROR 80: Syntax error\n"},
      {"TRACE FOO\n", "ERROR 80: Syntax error\n"},
      {"TRACEX\n", "ERROR 80: Syntax error\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(output(c.line), c.shown) << c.line;
}

TEST_F(TraceTest, TraceEqualsEmptiesTheBufferAndSwitchesOn) {
  placeNops(0x0100, 4);
  // The end address is not executed: the NOPs at 0100h, 0101h and 0102h run, which makes three
  // entries.
  output("TRACE ON\nGO 100 TO 103\nTRACE OFF\n");
  EXPECT_EQ(trace.traceCount, 3);
  // Off keeps the entries; TRACE= starts afresh.
  EXPECT_EQ(linesOf(output("VIEW\n")).size(), 4u);
  output("TRACE=30\n");
  EXPECT_TRUE(trace.traceOn);
  EXPECT_EQ(trace.traceCount, 0);
  EXPECT_EQ(output("VIEW\n"), "Trace buffer empty\n");
}

TEST_F(TraceTest, EchoSettings) {
  // The rows build on each other. Bit 80h is on/off, 20h ACC, 10h PSW, 08h SP, 04h REGS, 01h the
  // plus and 02h PORT. OFF clears 80h and keeps the selection, so B0h becomes 30h and ON brings
  // both registers back; ON with nothing selected picks ACC. ECHO=13 sets the byte as it stands:
  // 10h + 02h + 01h, hence a plus without REGS.
  struct Case {
    const char* line;
    uint8_t mode;
    const char* shown;
  } cases[] = {
      {"ECHO\n", 0x00, "ECHO=off\n"},
      {"ECHO ON\n", 0xA0, "ECHO=on   ACC\n"},
      {"ECHO OFF\n", 0x20, ""},
      {"ECHO PSW\n", 0xB0, "ECHO=on   ACC PSW\n"},
      {"ECHO OFF\n", 0x30, ""},
      {"ECHO ON\n", 0xB0, "ECHO=on   ACC PSW\n"},
      {"ECHO REMOVE\n", 0x00, ""},
      {"ECHO SP\n", 0x88, "ECHO=on   SP\n"},
      {"ECHO REGS\n", 0x8C, "ECHO=on   SP REGS\n"},
      {"ECHO REGS+\n", 0x8D, "ECHO=on   SP REGS+\n"},
      {"ECHO PORT\n", 0x8F, "ECHO=on   SP REGS+ PORT\n"},
      {"ECHO ACC\n", 0xAF, "ECHO=on   ACC SP REGS+ PORT\n"},
      {"ECHO=13\n", 0x13, "ECHO=off  PSW + PORT\n"},
      {"ECHO ALL\n", 0xBF, "ECHO=on   ACC PSW SP REGS+ PORT\n"},
      {"ECHO FOO\n", 0xBF, "ERROR 80: Syntax error\n"},
      {"ECHO 12\n", 0xBF, "ERROR 80: Syntax error\n"},
      {"ECHO=1,2\n", 0xBF, "ERROR 80: Syntax error\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(output(c.line), c.shown) << c.line;
    // Checked after the error rows too: a rejected line must leave the mode at BFh.
    EXPECT_EQ(echoMode, c.mode) << c.line;
  }
}

TEST_F(TraceTest, EchoOnWritesOneBlankAfterAcc) {
  output("ECHO ON\n");
  // The grid keeps what the plain text drops: "ACC " and one blank.
  platform::screenClear();
  commandLine = "ECHO";
  splitCommandLine();
  handleTrace(*findCommandRow("ECHO"));
  EXPECT_EQ(platform::screenRowText(1), "ECHO=on   ACC");
  EXPECT_EQ(platform::screen.cells[0][15].character, ' ');
  EXPECT_EQ(platform::screenColumn(), 1);
}

TEST_F(TraceTest, RunRecordsEveryInstructionUpToTheBreakpoint) {
  // MOV R0,#11; MOV R1,#22; MOV A,#33; NOP; NOP
  placeCode(0x0100, {0x78, 0x11, 0x79, 0x22, 0x74, 0x33, 0x00, 0x00});
  // The breakpoint at 0106h stops the run before the first NOP, so three entries remain. Each row
  // holds the registers as they are after its instruction: the oldest already shows R0 as 11H.
  output("TRACE ON\nBR0=106\n");
  EXPECT_EQ(output("GO 100\n").find("Meet Break") != std::string::npos, true);
  EXPECT_EQ(output("VIEW\n"),
            "trace           PC     OBJ     DASM            R0      R1      ACC     PSW\n"
            "-02H:          0100H   7811    MOV R0,#11      11H     00H     00H     00H\n"
            "-01H:          0102H   7922    MOV R1,#22      11H     22H     00H     00H\n"
            "-00H:          0104H   7433    MOV A,#33       11H     22H     33H     00H\n");
}

TEST_F(TraceTest, ColumnsReadTheActiveBank) {
  // MOV PSW,#10 (bank 2); MOV R0,#0A; MOV R1,#0B
  placeCode(0x0100, {0x75, 0xD0, 0x10, 0x78, 0x0A, 0x79, 0x0B});
  // Bank 2 keeps R0 and R1 at 10h and 11h. The EEh in bank 0's bytes would show up if the columns
  // read 00h and 01h instead.
  target.directSpace[0x00] = 0xEE;
  target.directSpace[0x01] = 0xEE;
  output("TRACE ON\nGO 100 TO 107\n");
  std::vector<std::string> lines = linesOf(output("VIEW 0 TO 1\n"));
  ASSERT_EQ(lines.size(), 3u);
  // Column 47 is where the four register values begin: 31 characters up to the disassembly, then
  // its 16.
  EXPECT_EQ(lines[1].substr(47), "0AH     00H     00H     10H");
  EXPECT_EQ(lines[2].substr(47), "0AH     0BH     00H     10H");
}

TEST_F(TraceTest, ColumnsOfEveryKindRecordTheirRegister) {
  // MOV 30h,#11; MOV SP,#50; MOV 50h,#22; MOV P1,#33; MOV IE,#44
  placeCode(0x0100, {0x75, 0x30, 0x11, 0x75, 0x81, 0x50, 0x75, 0x50, 0x22, 0x75, 0x90, 0x33, 0x75, 0xA8, 0x44});
  // i[SP] follows the stack pointer as it is when the entry is recorded: after MOV SP,#50 it reads
  // byte 50h, which holds 22h at the end.
  struct Case {
    const char* columns;
    const char* values;
  } cases[] = {
      {"TRACE=30\nTRACE 1=ISP\nTRACE 2=P1\nTRACE 3=IE\n", "11H     22H     33H     44H"},
      {"TRACE=50\nTRACE 1=SP\nTRACE 2=R0\nTRACE 3=PSW\n", "22H     50H     00H     00H"},
  };
  for (const Case& c : cases) {
    output(c.columns);
    output("GO 100 TO 10F\n");
    std::vector<std::string> lines = linesOf(output("VIEW 0\n"));
    // A header and five instructions. The second case also gets five, not ten, because its TRACE=
    // empties the buffer first.
    ASSERT_EQ(lines.size(), 6u) << c.columns;
    EXPECT_EQ(lines.back().substr(47), c.values) << c.columns;
  }
}

TEST_F(TraceTest, ThreeHundredInstructionsKeep255Entries) {
  placeNops(0x0000, 0x012C);
  output("TRACE ON\nGO 0 TO 12C\n");
  EXPECT_EQ(trace.traceCount, 255);
  std::vector<std::string> lines = linesOf(output("VIEW\n"));
  ASSERT_EQ(lines.size(), 256u);  // in batch: no paging, one header
  // 012Ch is 300 instructions, of which the first 45 have been overwritten. The oldest one left is
  // therefore at 45 = 002Dh, with age 254 = FEh.
  EXPECT_EQ(lines[1], "-FEH:          002DH   00      NOP             00H     00H     00H     00H");
  EXPECT_EQ(lines[255].substr(0, 20), "-00H:          012BH");
  for (size_t i = 1; i < lines.size(); ++i) {
    unsigned age = 255 - static_cast<unsigned>(i);
    EXPECT_EQ(lines[i].substr(1, 2), hexByteText(static_cast<uint8_t>(age))) << i;
  }
}

TEST_F(TraceTest, ViewRanges) {
  placeNops(0x0000, 10);
  output("TRACE ON\nGO 0 TO 0A\n");
  // Ten entries have the ages 09 to 00. A range is cut at the oldest entry, so 8 TO 20 gives two
  // lines. A single number picks one entry, except 0, which lists the whole buffer; an age past
  // the oldest leaves the header alone.
  struct Case {
    const char* line;
    std::vector<std::string> ages;
  } cases[] = {
      {"VIEW 0 TO 4\n", {"04", "03", "02", "01", "00"}},
      {"VIEW 3\n", {"03"}},
      {"VIEW 8 TO 20\n", {"09", "08"}},
      {"VIEW 0\n", {"09", "08", "07", "06", "05", "04", "03", "02", "01", "00"}},
      {"VIEW 0A\n", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = linesOf(output(c.line));
    ASSERT_EQ(lines.size(), c.ages.size() + 1) << c.line;
    for (size_t i = 0; i < c.ages.size(); ++i) EXPECT_EQ(lines[i + 1].substr(1, 2), c.ages[i]) << c.line;
  }
}

TEST_F(TraceTest, LongDisassemblyGetsNoFiller) {
  placeCode(0x0100, {0x85, 0xCB, 0xCA});  // MOV RCAP2L,RCAP2H
  output("TRACE ON\nSTEP 100\n");
  std::vector<std::string> lines = linesOf(output("VIEW\n"));
  ASSERT_EQ(lines.size(), 2u);
  // The disassembly has 17 characters for a field of 16, so the first value follows it directly
  // and the columns shift right by one.
  EXPECT_EQ(lines[1], "-00H:          0100H   85CBCA  MOV RCAP2L,RCAP2H00H     00H     00H     00H");
}

TEST_F(TraceTest, ViewPagesAfter22Lines) {
  placeNops(0x0000, 60);
  output("TRACE ON\nGO 0 TO 3C\n");
  // Key by key, as at the terminal: one key goes on, ESC ends the listing.
  platform::setVirtualLineInput(false);
  // The blank answers the prompt after the first page, and the ESC answers the one after the
  // second.
  platform::pushKeys(" \x1b");
  platform::screenClear();
  platform::plainViewTake();
  commandLine = "VIEW";
  splitCommandLine();
  handleView(*findCommandRow("VIEW"));
  platform::plainViewEmitAll();
  std::vector<std::string> lines = linesOf(platform::plainViewTake());
  // Restored before the assertions, since a failing ASSERT leaves the test at once and the setting
  // would stay off.
  platform::setVirtualLineInput(true);
  std::vector<std::string> headers, data;
  for (const std::string& line : lines) {
    if (line.rfind("trace", 0) == 0) headers.push_back(line.substr(0, 16));
    if (line.rfind("-", 0) == 0) data.push_back(line.substr(1, 2));
  }
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0], "trace           ");
  EXPECT_EQ(headers[1], "trace    PC     ");
  // Two pages of 22 out of 60 entries: ages 59 = 3Bh down to 59 - 43 = 16 = 10h.
  ASSERT_EQ(data.size(), 44u);
  EXPECT_EQ(data.front(), "3B");
  EXPECT_EQ(data.back(), "10");
}

// A listing that ends with a full page asks nothing more: the key after it
// is the next command's.
TEST_F(TraceTest, ViewAsksNoKeyAfterAnExactlyFullLastPage) {
  placeNops(0x0000, 60);
  output("TRACE ON\nGO 0 TO 3C\n");
  platform::setVirtualLineInput(false);
  // The blank is for the prompt between the two pages. The X must still be waiting afterwards; a
  // prompt after the last page would have consumed it.
  platform::pushKeys(" X");
  platform::screenClear();
  platform::plainViewTake();
  commandLine = "VIEW 0 TO 2B";  // 44 lines: two pages of 22
  splitCommandLine();
  handleView(*findCommandRow("VIEW"));
  platform::plainViewEmitAll();
  std::string shown = platform::plainViewTake();
  bool keyLeft = platform::keyWaiting();
  platform::setVirtualLineInput(true);
  size_t prompts = 0;
  for (size_t at = shown.find("Press any key"); at != std::string::npos; at = shown.find("Press any key", at + 1))
    ++prompts;
  EXPECT_EQ(prompts, 1u) << shown;
  EXPECT_TRUE(keyLeft);
  EXPECT_NE(shown.find("-00H:"), std::string::npos);
}

// GO keeps the newest slot with the run and hands it back at the end: the
// ring goes on from there, for a long run as for a STEP after it.
TEST_F(TraceTest, LongRunsAndStepsShareTheRing) {
  // The code goes on past the breakpoint at 1388h, so that the STEP after the run has a NOP to
  // execute there.
  placeNops(0x0000, 0x1390);
  const uint8_t index = trace.traceIndex;
  output("TRACE ON\nBR0=1388\n");
  EXPECT_NE(output("GO 0\n").find("Meet Break"), std::string::npos);
  // The index is one byte and wraps: 1388h = 5000 instructions move it on by 88h.
  EXPECT_EQ(trace.traceIndex, static_cast<uint8_t>(index + 0x1388));
  EXPECT_EQ(trace.traceCount, 255);
  output("STEP\n");
  std::vector<std::string> lines = linesOf(output("VIEW 0 TO 2\n"));
  ASSERT_EQ(lines.size(), 4u);
  // The newest entry comes from STEP and the two before it from GO, with no gap or repeat where
  // one hands over to the other.
  EXPECT_EQ(lines[1].substr(0, 20), "-02H:          1386H");
  EXPECT_EQ(lines[2].substr(0, 20), "-01H:          1387H");
  EXPECT_EQ(lines[3].substr(0, 20), "-00H:          1388H");
}

}  // namespace
