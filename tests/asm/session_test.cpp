// Whole sessions: code typed in with ASM, read back with DASM, in-process and
// through the real program in batch mode.
#include <gtest/gtest.h>

#include <string>

#include "support/session.h"
#include "support/shell.h"
#include "target/target.h"

namespace {

// The four instructions take 3, 2, 1 and 2 bytes, hence the addresses 2000H, 2003H, 2005H and
// 2006H; the ESC line ends the input. LEN 4 counts instructions, not bytes. GO stops in front of
// its TO address, so the time covers 2 + 1 + 2 machine cycles, shown as 5mks.
TEST(AsmSession, CodeTypedInReadsBackWithDasmAndRuns) {
  korvel_test::startSession();
  std::string transcript = korvel_test::output(
      "ASM ORG 2000\n"
      "MOV DPTR,#4000H\n"
      "MOV A,#5\n"
      "MOVX @DPTR,A\n"
      "SJMP 0FEH\n"
      "\x1b\n"
      "DASM 2000 LEN 4\n"
      "GO 2000 TO 2006\n");
  EXPECT_EQ(transcript,
            "               2000H ......... MOV DPTR,#4000H\n"
            "               2003H ......... MOV A,#5\n"
            "               2005H ......... MOVX @DPTR,A\n"
            "               2006H ......... SJMP 0FEH\n"
            "               2000H   904000  MOV DPTR,#4000\n"
            "               2003H   7405    MOV A,#05\n"
            "               2005H   F0      MOVX @DPTR,A\n"
            "               2006H   80FE    SJMP FE\n"
            "               2000H   904000  MOV DPTR,#4000\n"
            "               ...\n"
            "               2005H   F0      MOVX @DPTR,A\n"
            "Next command:  2006H   80FE    SJMP FE         Time=0s 0ms 5mks\n");
  // SJMP FE jumps to itself, so this address alone would not tell whether it ran; the 5mks above
  // does.
  EXPECT_EQ(target.pc, 0x2006);
  EXPECT_EQ(target.directSpace[0xE0], 0x05);
  EXPECT_EQ(target.dataMemory[0x4000], 0x05);
}

TEST(AsmSession, SymbolsAreReplacedOnTheCommandLineOnly) {
  korvel_test::startSession();
  korvel_test::writeFile(korvel_test::workDirectory() + "/SYMS.TXT", ".START=2000H\n\n");
  EXPECT_EQ(korvel_test::output("INCLUDE SYMS.TXT SYMBOL\n"
                                "ASM 100 LJMP .START\n"
                                "ASM 103 LJMP .NONE\n"
                                "ASM ORG 200\n"
                                "LJMP .START\n"
                                "DASM 100\n"),
            ".START=2000H\n"
            "ERROR 70: ASM syntax error\n"
            "               0200H ......... LJMP .START\n"
            "ERROR 70: ASM syntax error\n"
            "               0100H   022000  LJMP 2000\n");
}

std::string runBatch(const std::string& input) {
  return korvel_test::runBatchIn(korvel_test::workDirectory(), input);
}

// In batch mode ASM 103 without an instruction is an error and opens no input, so the NOP after it
// is taken for an unknown command. The rejected MOV A,ACC leaves 103H at 00, which reads back as
// NOP.
TEST(AsmSession, BatchModeOneLineForms) {
  korvel_test::startSession();
  std::string transcript = runBatch(
      "ASM 100 MOV A,#5\n"
      "ASM 102 NOP\n"
      "ASM 103 MOV A,ACC\n"
      "DASM 100 LEN 2\n"
      "ASM 103\n"
      "NOP\n"
      "\n"
      "DASM 103\n");
  std::string expected =
      "demo> ASM 100 MOV A,#5\n"
      "demo> ASM 102 NOP\n"
      "demo> ASM 103 MOV A,ACC\n"
      "ERROR 70: ASM syntax error\n"
      "demo> DASM 100 LEN 2\n"
      "               0100H   7405    MOV A,#05\n"
      "               0102H   00      NOP\n"
      "demo> ASM 103\n"
      "ERROR 70: ASM syntax error\n"
      "demo> NOP\n"
      "ERROR 80: Syntax error\n"
      "demo>\n"
      "demo> DASM 103\n"
      "               0103H   00      NOP\n";
  EXPECT_NE(transcript.find(expected), std::string::npos) << transcript;
}

}  // namespace
