// The register, SFR, port and TIME commands as a user types them: what they
// show, what they set and what they refuse.
#include <gtest/gtest.h>

#include <string>

#include "registers/on_screen.h"
#include "support/session.h"
#include "target/target.h"

using korvel_test::output;

namespace {

// Types register commands into a fresh session and compares the printed text, the bytes in
// target.directSpace and the screen colours with what is expected. Most checks are table rows: the
// setup lines run first and their output is dropped, then the commands run in the same session and
// their whole output must match exactly. Rows therefore depend on their own setup and not on each
// other. The tests after the tables look at what printed text cannot show, such as the address a
// value went to or the colour of a cell.
struct Case {
  const char* setup;     // lines run first, their output not looked at
  const char* commands;
  const char* shown;
};

// GoogleTest finds this through the namespace of Case, so it must stay beside the struct. Without
// it a failing row would be printed as raw bytes instead of its command lines.
void PrintTo(const Case& c, std::ostream* out) { *out << c.setup << "| " << c.commands; }

class Command : public ::testing::TestWithParam<Case> {};

TEST_P(Command, ShowsWhatItShould) {
  korvel_test::startSession();
  // Errors in the setup go unnoticed here, so a mistyped setup line shows up as a wrong result
  // below.
  output(GetParam().setup);
  EXPECT_EQ(output(GetParam().commands), GetParam().shown);
}

// Numbers are hex unless they end in T. A byte that starts with a letter is shown with a leading
// 0, otherwise with a space, so FFh is 0FFH and 12h is " 12H". PSW=98 has bits 4 and 3 set, which
// selects bank 3, so R0 is the byte at 18h. TIME fills its values from the right: one value is
// mks, two are ms and mks, and the units not given become 0, while a unit word changes its own
// unit and keeps the others.
INSTANTIATE_TEST_SUITE_P(
    Forms, Command,
    ::testing::Values(
        Case{"R1=12\nR7=FF\n", "REGS\nR1\nR7\n", "BANK 00   R0= 00H R1= 12H R2= 00H R3= 00H R4= 00H R5= 00H R6= 00H R7=0FFH\nR1= 12H\nR7=0FFH\n"},
        Case{"R1=12\nR7=FF\n", "REGS+\nREGS +\n",
             "BANK 00   R0= 00H R1= 12H R2= 00H R3= 00H R4= 00H R5= 00H R6= 00H R7=0FFH\n"
             "ACC= 00H  B= 00H  DPTR= 0000H  PSW= 00H (CY AC F0 RS1 RS0 OV - P)  SP= 07H\n"
             "BANK 00   R0= 00H R1= 12H R2= 00H R3= 00H R4= 00H R5= 00H R6= 00H R7=0FFH\n"
             "ACC= 00H  B= 00H  DPTR= 0000H  PSW= 00H (CY AC F0 RS1 RS0 OV - P)  SP= 07H\n"},
        // The working registers are those of the bank PSW selects.
        Case{"ACC=A5\nB=5A\nDPTR=A0FF\nPSW=98\nSP=60\nR0=44\nR7=A0\n", "REGS+\nRBANK\nIBYTE 18\n",
             "BANK 03   R0= 44H R1= 00H R2= 00H R3= 00H R4= 00H R5= 00H R6= 00H R7=0A0H\n"
             "ACC=0A5H  B= 5AH  DPTR=0A0FFH  PSW= 98H (CY AC F0 RS1 RS0 OV - P)  SP= 60H\n"
             "BANK 03\n18H:  44H\n"},
        Case{"PSW=81\nRBANK=2\n", "PSW\n", "PSW= 91H (CY AC F0 RS1 RS0 OV - P)\n"},
        Case{"ACC=5A\nB=A5\n", "ACC\nB\n", "ACC= 5AH\nB=0A5H\n"},
        Case{"IE=85\n", "IE\n", "IE= 85H  (10000101Y)\n"},
        Case{"SP=20\nIBYTE 20=B9\n", "SP\n", "SP= 20H    DATA[SP]=0B9H\n"},
        Case{"IP=1\nTCON=2\nTMOD=3\nSCON=4\nSBUF=5\nPCON=6\n", "IP\nTCON\nTMOD\nSCON\nSBUF\nPCON\n",
             "IP= 01H\nTCON= 02H\nTMOD= 03H\nSCON= 04H\nSBUF= 05H\nPCON= 06H\n"},
        Case{"DPTR=FFF\n", "DPTR\n", "DPTR=0FFFH\n"},
        Case{"DPTR=B000\n", "DPTR\nDPH\nDPL\n", "DPTR=0B000H\nDPH=0B0H\nDPL= 00H\n"},
        Case{"DPL=34\nDPH=12\n", "DPTR\n", "DPTR=1234H\n"},
        Case{"PC=ABCD\n", "PC\n", "PC=0ABCDH\n"},
        Case{"T0=1234\nTH1=FE\nTL1=1\n", "T0\nTL0\nTH0\nT1\nTL1\nTH1\n",
             "T0=1234H\nTL0= 34H\nTH0= 12H\nT1=0FE01H\nTL1= 01H\nTH1=0FEH\n"},
        Case{"P3=0\nP2=5A\n", "P3\nP2\nP0\n", "P3= 03H\nP2= 5AH\nP0=0FFH\n"},
        Case{"", "TIME\n", "Time=0s 0ms 0mks\n"},
        Case{"TIME=1,2,3\n", "TIME\n", "Time=1s 2ms 3mks\n"},
        Case{"TIME=1,2,3,4\n", "TIME\n", "Time=1s 2ms 3mks\n"},
        Case{"TIME=1,2,3\nTIME=7\n", "TIME\n", "Time=0s 0ms 7mks\n"},
        Case{"TIME=1,2,3\nTIME=8,9\n", "TIME\n", "Time=0s 8ms 9mks\n"},
        Case{"TIME=1,2,3\nTIME SEC=5\n", "TIME\n", "Time=5s 2ms 3mks\n"},
        Case{"TIME=1,2,3\nTIME MS = 6\n", "TIME\n", "Time=1s 6ms 3mks\n"},
        Case{"TIME=1,2,3\nTIME MKS=4\n", "TIME\n", "Time=1s 2ms 4mks\n"},
        Case{"TIME=65535T,999T,999T\n", "TIME\n", "Time=65535s 999ms 999mks\n"}));

// Two kinds of refusal are kept apart. A value too big for a byte is reported with ERROR 87 but
// its low byte is still stored, so P1=1A5 leaves A5h. A wrong count, a text or a nested command
// gives ERROR 80 and the old value stays, so P1=1,2 leaves FFh. A nested PC or IBYTE prints its
// own line before the refusal, which is why that line comes first in the expected text.
INSTANTIATE_TEST_SUITE_P(
    Errors, Command,
    ::testing::Values(
        // A byte register keeps the low byte of a value that is too big.
        Case{"R7=FF\n", "R7=1FF\nR7\n", "ERROR 87: Syntax error\nR7=0FFH\n"},
        Case{"", "ACC=100\nACC\n", "ERROR 87: Syntax error\nACC= 00H\n"},
        Case{"", "P1=1A5\nP1\n", "ERROR 87: Syntax error\nP1=0A5H\n"},
        Case{"", "R8=1\nR9\n",
             "ERROR 87: Syntax error\nERROR 80: Syntax error\n"
             "ERROR 87: Syntax error\nERROR 80: Syntax error\n"},
        Case{"PSW=81\n", "RBANK=4\nPSW\n", "ERROR 80: Syntax error\nPSW= 81H (CY AC F0 RS1 RS0 OV - P)\n"},
        Case{"", "P1=1,2\nP1\n", "ERROR 80: Syntax error\nP1=0FFH\n"},
        // Words the handlers do not know, including a pin name, which
        // becomes RBI and its bit address.
        Case{"", "R\nR=5\nRBI\nP1.0\nREGSX\nREGS=1\n", "ERROR 80: Syntax error\nERROR 80: Syntax error\n"
                                                       "ERROR 80: Syntax error\nERROR 80: Syntax error\n"
                                                       "ERROR 80: Syntax error\nERROR 80: Syntax error\n"},
        Case{"", "ACCX\nSPX\nBX\nB3\nDPX\nT01\nTL01\nP01\nPCX\nPSWX\nRBANKX\nIPX\nTIMEX\n",
             "ERROR 80: Syntax error\nERROR 80: Syntax error\nERROR 80: Syntax error\n"
             "ERROR 80: Syntax error\nERROR 80: Syntax error\nERROR 80: Syntax error\n"
             "ERROR 80: Syntax error\nERROR 80: Syntax error\nERROR 80: Syntax error\n"
             "ERROR 80: Syntax error\nERROR 80: Syntax error\nERROR 80: Syntax error\n"
             "ERROR 80: Syntax error\n"},
        Case{"TIME=1,2,3\n", "TIME=\nTIME\n", "ERROR 80: Syntax error\nTime=1s 2ms 3mks\n"},
        // The set forms take numbers: a text, a nested command or a word
        // among the values is refused, not taken as 0.
        Case{"ACC=5\n", "ACC='A'\nACC\n", "ERROR 80: Syntax error\nACC= 05H\n"},
        Case{"R0=77\nR3=5\n", "R3=PC\nR3\n", "PC=0000H\nERROR 80: Syntax error\nR3= 05H\n"},
        Case{"DPTR=1234\n", "DPTR=CD 0\nDPTR\n", "ERROR 80: Syntax error\nDPTR=1234H\n"},
        Case{"PC=100\n", "PC=CDUMP 0\nPC\n", "ERROR 80: Syntax error\nPC=0100H\n"},
        Case{"P1=5A\n", "P1='A'\nP1\n", "ERROR 80: Syntax error\nP1= 5AH\n"},
        Case{"RBANK=2\n", "RBANK='A'\nRBANK\n", "ERROR 80: Syntax error\nBANK 02\n"},
        Case{"TIME=1,2,3\n", "TIME='A'\nTIME=CD 0\nTIME\n",
             "ERROR 80: Syntax error\nERROR 80: Syntax error\nTime=1s 2ms 3mks\n"},
        // With a unit word as well: the nested CD is not the number CDh, and
        // a split that failed sets nothing.
        Case{"TIME=1,2,3\n", "TIME SEC=CD 0\nTIME MKS=5,PC\nTIME\n",
             "ERROR 80: Syntax error\nPC=0000H\nERROR 8F: Syntax error\nTime=1s 2ms 3mks\n"},
        Case{"SP=30\nIBYTE 30=9\n", "B=IBYTE 30\nB\n", "30H:  09H\nERROR 80: Syntax error\nB= 00H\n"}));

TEST(Registers, SetFormsReachTheirAddresses) {
  korvel_test::startSession();
  // Nearly every byte gets its own value, so two swapped addresses would show. The 16-bit forms
  // split low byte first: DPTR=0D0C puts 0Ch at 82h and 0Dh at 83h.
  output("IP=1\nTCON=2\nTMOD=3\nSCON=4\nSBUF=5\nPCON=6\nIE=7\nSP=8\nB=9\nACC=A\nPSW=B\n"
         "DPTR=0D0C\nT0=0F0E\nT1=1110\nP0=12\nP1=13\nP2=14\nP3=15\n");
  struct Expected {
    uint8_t address, value;
  };
  // The first entry names its type because the element type of the list is deduced from it; the
  // bare braces after it cannot supply one. P3 is expected as 17h, which is 15h with bits 0 and 1
  // read as 1.
  for (Expected e : {Expected{0xB8, 1}, {0x88, 2}, {0x89, 3}, {0x98, 4}, {0x99, 5}, {0x87, 6},
                     {0xA8, 7}, {0x81, 8}, {0xF0, 9}, {0xE0, 0xA}, {0xD0, 0xB}, {0x82, 0xC},
                     {0x83, 0xD}, {0x8A, 0xE}, {0x8C, 0xF}, {0x8B, 0x10}, {0x8D, 0x11},
                     {0x80, 0x12}, {0x90, 0x13}, {0xA0, 0x14}, {0xB0, 0x17}})
    EXPECT_EQ(target.directSpace[e.address], e.value) << std::hex << int(e.address);
  // The byte written keeps the typed 15h, without the two bits forced on in the latch.
  EXPECT_EQ(target.portWritten[3], 0x15);
}

// A set form whose value list is empty (a line that reaches the dispatcher
// without one, as a nested display that collected nothing leaves it) is
// refused and sets nothing: a missing value is not 0.
TEST(Registers, ASetFormWithoutValuesChangesNothing) {
  korvel_test::startSession();
  output("PC=1234\nACC=5\nDPTR=6789\nT1=ABC\nP1=3C\nTCON=11\n");
  for (const char* line : {"PC =", "ACC =", "DPTR =", "T1 =", "P1 =", "TCON ="}) {
    korvel_test::output("");
    commandLine = line;
    commandFailed = true;
    dispatchCommand();
    EXPECT_TRUE(commandFailed) << line;
    EXPECT_EQ(korvel_test::output(""), "ERROR 80: Syntax error\n") << line;
  }
  EXPECT_EQ(output("PC\nACC\nDPTR\nT1\nP1\nTCON\n"),
            "PC=1234H\nACC= 05H\nDPTR=6789H\nT1=0ABCH\nP1= 3CH\nTCON= 11H\n");
}

TEST(Registers, RbankKeepsTheOtherPswBits) {
  korvel_test::startSession();
  // E7h has both bank bits clear. Bank 2 is 2 shifted left by 3, or 10h, so PSW becomes F7h, and
  // bank 0 must bring back E7h exactly.
  output("PSW=E7\nRBANK=2\n");
  EXPECT_EQ(target.directSpace[0xD0], 0xF7);
  output("RBANK=0\n");
  EXPECT_EQ(target.directSpace[0xD0], 0xE7);
}

// Labels in the label colour, values in the normal colour, set flags in
// the highlight colour.
TEST(Registers, Colours) {
  korvel_test::startSession();
  // A5h sets CY, F0, OV and P and leaves AC and both bank bits clear, so set and clear flags
  // alternate along the row.
  output("PSW=A5\nACC=1\n");
  korvel_test::runOnScreen("PSW");
  EXPECT_EQ(platform::screenRowText(1), "PSW=0A5H (CY AC F0 RS1 RS0 OV - P)");
  // The h cells cover just the letters of the four set flags; the spaces, brackets and clear flags
  // stay normal.
  EXPECT_EQ(korvel_test::roles(1, 34), "llllnnnnnnhhnnnnhhnnnnnnnnnhhnnnhn");
  korvel_test::runOnScreen("REGS+");
  EXPECT_EQ(platform::screenRowText(1).substr(0, 13), "BANK 00   R0=");
  EXPECT_EQ(korvel_test::roles(1, 13), "llllnnnnnnlll");
  EXPECT_EQ(platform::screenRowText(2).substr(0, 12), "ACC= 01H  B=");
  EXPECT_EQ(korvel_test::roles(2, 12), "llllnnnnnnll");
  korvel_test::runOnScreen("TIME");
  EXPECT_EQ(korvel_test::roles(1, 6), "llllln");
}

}  // namespace
