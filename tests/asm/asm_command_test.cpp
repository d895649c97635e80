#include <gtest/gtest.h>

#include <string>

#include "console/execute.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/state.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "support/session.h"
#include "target/target.h"

namespace {

using korvel_test::output;
using korvel_test::run;

std::string codeBytes(uint16_t address, int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += (i ? " " : "") + hexByteText(target.codeMemory[static_cast<uint16_t>(address + i)]);
  return text;
}

// One command line as the main loop runs it; true when it left the
// command-failed flag set. (After a whole session the flag is always set:
// the main loop sets it before every line it reads.)
bool lineFails(const std::string& line) {
  commandFailed = true;
  commandLine = line;
  normaliseLine(commandLine);
  expandAliases();
  executeLine();
  platform::plainViewEmitAll();
  platform::screenClear();
  platform::plainViewTake();
  return commandFailed;
}

class AsmCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel_test::startSession();
    // The assembler must write every byte it is asked to: start from a
    // pattern no instruction here produces.
    for (uint8_t& byte : target.codeMemory) byte = 0xA5;
  }
};

TEST_F(AsmCommand, OneLineFormsWriteSilently) {
  EXPECT_EQ(output("ASM 100 MOV A,#5\n"), "");
  EXPECT_EQ(codeBytes(0x100, 3), "74 05 A5");
  EXPECT_FALSE(lineFails("ASM 100 MOV A,#5"));
  EXPECT_EQ(output("ASM 102 NOP\n"), "");
  EXPECT_EQ(codeBytes(0x102, 2), "00 A5");
  EXPECT_EQ(output("ASM NOP\n"), "");
  EXPECT_EQ(codeBytes(0, 1), "00");
  EXPECT_EQ(output("asm 200 mov dptr,#1234h\n"), "");
  EXPECT_EQ(codeBytes(0x200, 3), "90 12 34");
  EXPECT_EQ(output("ASM 300 SETB 90H\n"), "");
  EXPECT_EQ(codeBytes(0x300, 2), "D2 90");
  // Seven characters of address text at most, blanks included.
  EXPECT_EQ(output("ASM 0FFFFH NOP\n"), "");
  EXPECT_EQ(codeBytes(0xFFFF, 1), "00");
  EXPECT_EQ(output("ASM  0FFFFH NOP\n"), "ERROR 70: ASM syntax error\n");  // "H NOP" is left
  EXPECT_EQ(output("ASM 00400H NOP\n"), "");  // the 7th character is the H
  EXPECT_EQ(codeBytes(0x400, 1), "00");
}

TEST_F(AsmCommand, OneLineFailuresSetTheFlag) {
  const char* const refused[] = {
      "ASM 100",
      "ASM ADD A,R0",       // 0ADDh is the address, A,R0 the instruction
      "ASM 100 SETB P1.0",  // the pin name became RBI 90H
      "ASM 100 MOV A,ACC",
      "ASM 100 DB 1,2",
  };
  for (const char* line : refused) {
    EXPECT_EQ(output(std::string(line) + "\n"), "ERROR 70: ASM syntax error\n") << line;
    EXPECT_TRUE(lineFails(line)) << line;
  }
  EXPECT_EQ(codeBytes(0x100, 1), "A5");
  EXPECT_EQ(codeBytes(0xADD, 1), "A5");
}

// An operand 1 that does not fit its byte writes nothing at all: SJMP 200
// would otherwise be a jump to itself.
TEST_F(AsmCommand, AnOperandOneTooBigForItsByteWritesNothing) {
  for (const char* line : {"ASM 100 SJMP 200", "ASM 100 SJMP 1FEH", "ASM 100 SETB 100H"}) {
    EXPECT_EQ(output(std::string(line) + "\n"), "ERROR 77: ASM syntax error\n") << line;
    EXPECT_TRUE(lineFails(line)) << line;
  }
  EXPECT_EQ(codeBytes(0x100, 2), "A5 A5");
}

TEST_F(AsmCommand, RangeErrorsStillWrite) {
  EXPECT_EQ(output("ASM 100 MOV R8,A\n"), "ERROR 76: ASM syntax error\n");
  EXPECT_EQ(codeBytes(0x100, 1), "F8");
  EXPECT_FALSE(lineFails("ASM 100 MOV R8,A"));
  EXPECT_EQ(output("ASM 101 ADD A,#100H\nASM 103 NOP\n"), "ERROR 77: ASM syntax error\n\n");
  EXPECT_EQ(codeBytes(0x101, 3), "24 00 00");
}

TEST_F(AsmCommand, AnAddressAboveFFFFWritesNothing) {
  EXPECT_EQ(output("ASM 10000 NOP\n"), "ERROR 81: Syntax error\n");
  EXPECT_TRUE(lineFails("ASM 10000 NOP"));
  EXPECT_EQ(codeBytes(0, 1), "A5");
  // A shorter prefix that would be too big is not the address.
  EXPECT_EQ(output("ASM 65535T NOP\n"), "");
  EXPECT_EQ(codeBytes(0xFFFF, 1), "00");
}

TEST_F(AsmCommand, TheInstructionIsCutAtFortyCharacters) {
  // " CJNE A,#1," is 11 characters; the third operand is the 40th.
  std::string fits = "ASM 100 CJNE A,#1," + std::string(28, ' ') + "5\n";
  EXPECT_EQ(output(fits), "");
  EXPECT_EQ(codeBytes(0x100, 3), "B4 01 05");
  std::string cut = "ASM 200 CJNE A,#1," + std::string(29, ' ') + "5\n";
  EXPECT_EQ(output(cut), "ERROR 70: ASM syntax error\n");
}

TEST_F(AsmCommand, InteractiveModeAssemblesLineByLine) {
  std::string transcript = run(
      "ASM ORG 2000\n"
      "MOV DPTR,#4000H\n"
      " \n"
      "mov a,@r1 ; comment\n"
      "ORG 1000\n"
      "ADD A,#100H\n"
      "\n"
      "FOO\n");
  EXPECT_EQ(transcript,
            "demo> ASM ORG 2000\n"
            "               2000H ......... MOV DPTR,#4000H\n"
            "               2003H ......... NOP\n"
            "               2004H ......... MOV A,@R1 ; COMMENT\n"
            "               2005H ......... ORG 1000\n"
            "               1000H ......... ADD A,#100H\n"
            "ERROR 77: ASM syntax error\n"
            "\n"
            "demo> FOO\n"
            "ERROR 80: Syntax error\n");
  EXPECT_EQ(codeBytes(0x2000, 6), "90 40 00 00 E7 A5");
  EXPECT_EQ(codeBytes(0x1000, 3), "24 00 A5");
}

TEST_F(AsmCommand, InteractiveModeEndsOnAFailingLine) {
  EXPECT_EQ(output("ASM 100 ORG 300\nNOP\nDB 1,2\nNOP\n"),
            "               0300H ......... NOP\n"
            "               0301H ......... DB 1,2\n"
            "ERROR 70: ASM syntax error\n"
            "ERROR 80: Syntax error\n");
  EXPECT_EQ(codeBytes(0x300, 2), "00 A5");
}

TEST_F(AsmCommand, InteractiveModeWrapsAtTheTopOfMemory) {
  EXPECT_EQ(output("ASM ORG 0FFFF\nLJMP 1234H\nASM ORG\n"),
            "               FFFFH ......... LJMP 1234H\n"
            "               0002H ......... ASM ORG\n"
            "ERROR 70: ASM syntax error\n");
  EXPECT_EQ(codeBytes(0xFFFF, 3), "02 12 34");
}

TEST_F(AsmCommand, BareFormsGoOnWhereTheLastAsmStopped) {
  EXPECT_EQ(output("ASM\nNOP\n\n"), "               0000H ......... NOP\n");
  for (const char* form : {"ASM", "ASM ", "ASM ORG", "ASM ORG ", "ASM  ORG"}) {
    std::string text = output("ASM 100 NOP\n" + std::string(form) + "\nNOP\n\n");
    EXPECT_EQ(text, "               0101H ......... NOP\n") << '"' << form << '"';
  }
  // After a failing line, at the line that failed.
  EXPECT_EQ(output("ASM 300 PUSH R0\nASM\n\n"), "ERROR 70: ASM syntax error\n");
  EXPECT_EQ(output("ASM\nDB 1,2\nASM\nNOP\n\n"),
            "               0300H ......... DB 1,2\n"
            "ERROR 70: ASM syntax error\n"
            "               0300H ......... NOP\n");
}

TEST_F(AsmCommand, TheLogHoldsPromptAndLineTogether) {
  std::string logName = korvel_test::workDirectory() + "/asm.log";
  ASSERT_TRUE(openLog(logName));
  platform::pushKeys("ASM ORG 100\nNOP\n\x1b\nR\n");
  run("");
  closeLog();
  std::string log = korvel_test::readFile(logName);
  EXPECT_NE(log.find("demo> ASM ORG 100\n"
                     "               0100H ......... NOP\n"
                     "               0101H ......... \n"
                     "demo> R\n"),
            std::string::npos)
      << log;
}

// Key by key, as in a terminal.
class AsmKeys : public AsmCommand {
 protected:
  void SetUp() override {
    AsmCommand::SetUp();
    platform::setVirtualLineInput(false);
  }
  void TearDown() override { platform::setVirtualLineInput(true); }

  void runAsm(const char* line, const char* keys) {
    platform::pushKeys(keys);
    commandLine = line;
    failed = handleAsm(*findCommandRow("ASM")) == Status::Failed;
  }
  bool failed = false;
};

TEST_F(AsmKeys, EscEndsAtOnceAndSucceeds) {
  runAsm("ASM ORG 2000", "nop\rmov a,#5\x1b");
  EXPECT_FALSE(failed);
  EXPECT_EQ(codeBytes(0x2000, 2), "00 A5");  // the line ended by ESC is dropped
  int row = platform::screenRow();
  EXPECT_EQ(platform::screenRowText(row - 1), "               2000H ......... NOP");
  EXPECT_EQ(platform::screenRowText(row), "               2001H ......... MOV A,#5");
  EXPECT_EQ(platform::screenColumn(), 40);
}

TEST_F(AsmKeys, AnEmptyLineLeavesTheCursorOnThePromptRow) {
  runAsm("ASM ORG 2000", " \r\r");
  EXPECT_FALSE(failed);
  EXPECT_EQ(codeBytes(0x2000, 1), "00");
  int row = platform::screenRow();
  EXPECT_EQ(platform::screenColumn(), 1);
  EXPECT_EQ(platform::screenRowText(row - 1), "               2000H ......... NOP");
  EXPECT_EQ(platform::screenRowText(row), "");
}

TEST_F(AsmKeys, WithScreenOutputOffTheErrorsStayOnTheScreen) {
  // As from the start-up script: prompts and lines are not shown, the
  // errors are, and ending the mode must not wipe the last of them.
  screenOutput = false;
  runAsm("ASM", "nop\rmov a,#100h\r\r");
  screenOutput = true;
  EXPECT_EQ(codeBytes(0, 3), "00 74 00");
  int row = platform::screenRow();
  EXPECT_EQ(platform::screenColumn(), 1);
  EXPECT_EQ(platform::screenRowText(row - 1), "ERROR 77: ASM syntax error");
}

TEST_F(AsmKeys, ALongTypedLineIsShownOnceFromColumn32OfItsPromptRow) {
  // 60 characters: the echo runs on into the next row, and the line written
  // for the log must cover the echo, not start again below it.
  const std::string typed = "MOV A,#5" + std::string(40, ' ') + "; LONG NOTE";
  for (int promptRow : {3, platform::kScreenRows}) {  // the last row scrolls
    platform::screenClear();
    platform::screenGotoXY(1, promptRow);
    runAsm("ASM ORG 2000", (typed + "\r\x1b").c_str());
    int row = platform::screenRow();  // the next prompt's row
    EXPECT_EQ(platform::screenRowText(row - 2), "               2000H ......... " + typed.substr(0, 49));
    EXPECT_EQ(platform::screenRowText(row - 1), typed.substr(49));
    EXPECT_EQ(platform::screenRowText(row), "               2002H .........");
    EXPECT_EQ(codeBytes(0x2000, 2), "74 05");
  }
}

TEST_F(AsmKeys, BackspaceIsNoEditingKey) {
  runAsm("ASM ORG 2000", "NOPX\bP\r");
  EXPECT_TRUE(failed);
  EXPECT_EQ(codeBytes(0x2000, 1), "A5");
}

TEST_F(AsmKeys, ThePromptAndTheTypedTextHaveTheirColours) {
  runAsm("ASM ORG 2000", "\x1b");
  int row = platform::screenRow();
  auto foreground = [row](int column) { return platform::screen.cells[row - 1][column - 1].attribute & 0x0F; };
  EXPECT_EQ(foreground(1), colourTable[kNormalColour].foreground);
  EXPECT_EQ(foreground(16), colourTable[kLabelColour].foreground);
  EXPECT_EQ(foreground(20), colourTable[kLabelColour].foreground);
  EXPECT_EQ(foreground(21), colourTable[kNormalColour].foreground);
  EXPECT_EQ(platform::screenColumn(), 32);
}

}  // namespace
