/*
 * Checks the 8051 disassembler from single instructions up to the DASM command. A table of byte
 * triples is placed in code memory and formatted line by line, the register and bit names are
 * probed and counted, and all 256 opcodes are compared with the output of the external simulator
 * s51. The command tests then run DASM through a session or call its handler directly, and look at
 * the listed text, the screen attributes and the paging. Code memory, the screen and the key queue
 * are globals, so each test sets up the state it reads.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/execute.h"
#include "console/handlers.h"
#include "console/params.h"
#include "console/state.h"
#include "dasm/disassembler.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "support/session.h"
#include "target/target.h"

namespace {

// The test loads three bytes for every entry, so an entry needs three even when its instruction is
// shorter. The text shows only the bytes that belong to the instruction.
struct Line {
  std::vector<uint8_t> bytes;  // the instruction, then the bytes after it
  const char* text;            // formatDisassemblyLine with prefix "P"
};

// The system's own examples, and one instruction of every operand form.
const Line kLines[] = {
    {{0x75, 0x90, 0x0F}, "P   75900F  MOV P1,#0F"},
    {{0xA5, 0x12, 0x34}, "P   A5      DB A5"},
    {{0x80, 0xFE, 0x00}, "P   80FE    SJMP FE"},
    {{0x10, 0x20, 0x05}, "P   102005  JBC 20,05"},
    {{0x85, 0x30, 0x40}, "P   853040  MOV 40,30"},
    {{0x92, 0xD7, 0x00}, "P   92D7    MOV CY,C"},
    {{0xC2, 0xB9, 0x00}, "P   C2B9    CLR PT0"},
    {{0xD2, 0xAD, 0x00}, "P   D2AD    SETB AD"},
    {{0x90, 0x40, 0x00}, "P   904000  MOV DPTR,#4000"},
    {{0x02, 0x10, 0x00}, "P   021000  LJMP 1000"},
    {{0xF1, 0x23, 0x00}, "P   F123    ACALL 0723"},
    {{0xE1, 0x23, 0x00}, "P   E123    AJMP 0723"},
    {{0x01, 0xFF, 0x00}, "P   01FF    AJMP 00FF"},
    {{0x00, 0x00, 0x00}, "P   00      NOP"},
    {{0x03, 0x00, 0x00}, "P   03      RR A"},
    {{0x04, 0x00, 0x00}, "P   04      INC A"},
    {{0x05, 0x81, 0x00}, "P   0581    INC SP"},
    {{0x06, 0x00, 0x00}, "P   06      INC @R0"},
    {{0x0F, 0x00, 0x00}, "P   0F      INC R7"},
    {{0x12, 0xAB, 0xCD}, "P   12ABCD  LCALL ABCD"},
    {{0x13, 0x00, 0x00}, "P   13      RRC A"},
    {{0x14, 0x00, 0x00}, "P   14      DEC A"},
    {{0x15, 0x30, 0x00}, "P   1530    DEC 30"},
    {{0x17, 0x00, 0x00}, "P   17      DEC @R1"},
    {{0x20, 0xE7, 0x80}, "P   20E780  JB ACC.7,80"},
    {{0x22, 0x00, 0x00}, "P   22      RET"},
    {{0x23, 0x00, 0x00}, "P   23      RL A"},
    {{0x24, 0x0A, 0x00}, "P   240A    ADD A,#0A"},
    {{0x25, 0xF0, 0x00}, "P   25F0    ADD A,B"},
    {{0x2A, 0x00, 0x00}, "P   2A      ADD A,R2"},
    {{0x30, 0x98, 0xFD}, "P   3098FD  JNB RI,FD"},
    {{0x32, 0x00, 0x00}, "P   32      RETI"},
    {{0x33, 0x00, 0x00}, "P   33      RLC A"},
    {{0x34, 0xFF, 0x00}, "P   34FF    ADDC A,#FF"},
    {{0x35, 0xD0, 0x00}, "P   35D0    ADDC A,PSW"},
    {{0x37, 0x00, 0x00}, "P   37      ADDC A,@R1"},
    {{0x40, 0x10, 0x00}, "P   4010    JC 10"},
    {{0x42, 0x80, 0x00}, "P   4280    ORL P0,A"},
    {{0x43, 0xA8, 0x81}, "P   43A881  ORL IE,#81"},
    {{0x44, 0x01, 0x00}, "P   4401    ORL A,#01"},
    {{0x45, 0x7F, 0x00}, "P   457F    ORL A,7F"},
    {{0x4C, 0x00, 0x00}, "P   4C      ORL A,R4"},
    {{0x50, 0x00, 0x00}, "P   5000    JNC 00"},
    {{0x52, 0x82, 0x00}, "P   5282    ANL DPL,A"},
    {{0x53, 0x83, 0x0F}, "P   53830F  ANL DPH,#0F"},
    {{0x54, 0xF0, 0x00}, "P   54F0    ANL A,#F0"},
    {{0x55, 0xE0, 0x00}, "P   55E0    ANL A,ACC"},
    {{0x56, 0x00, 0x00}, "P   56      ANL A,@R0"},
    {{0x60, 0x05, 0x00}, "P   6005    JZ 05"},
    {{0x62, 0x90, 0x00}, "P   6290    XRL P1,A"},
    {{0x63, 0xB0, 0x03}, "P   63B003  XRL P3,#03"},
    {{0x64, 0x55, 0x00}, "P   6455    XRL A,#55"},
    {{0x65, 0x20, 0x00}, "P   6520    XRL A,20"},
    {{0x6D, 0x00, 0x00}, "P   6D      XRL A,R5"},
    {{0x70, 0xFE, 0x00}, "P   70FE    JNZ FE"},
    {{0x72, 0xB2, 0x00}, "P   72B2    ORL C,INT0"},
    {{0x73, 0x00, 0x00}, "P   73      JMP @A+DPTR"},
    {{0x74, 0x00, 0x00}, "P   7400    MOV A,#00"},
    {{0x75, 0xC8, 0x34}, "P   75C834  MOV T2CON,#34"},
    {{0x76, 0x12, 0x00}, "P   7612    MOV @R0,#12"},
    {{0x7B, 0x12, 0x00}, "P   7B12    MOV R3,#12"},
    {{0x82, 0x8C, 0x00}, "P   828C    ANL C,TR0"},
    {{0x83, 0x00, 0x00}, "P   83      MOVC A,@A+PC"},
    {{0x84, 0x00, 0x00}, "P   84      DIV AB"},
    {{0x85, 0xE0, 0xF0}, "P   85E0F0  MOV B,ACC"},
    {{0x87, 0x99, 0x00}, "P   8799    MOV SBUF,@R1"},
    {{0x8E, 0x87, 0x00}, "P   8E87    MOV PCON,R6"},
    {{0x93, 0x00, 0x00}, "P   93      MOVC A,@A+DPTR"},
    {{0x94, 0x01, 0x00}, "P   9401    SUBB A,#01"},
    {{0x95, 0x8A, 0x00}, "P   958A    SUBB A,TL0"},
    {{0x96, 0x00, 0x00}, "P   96      SUBB A,@R0"},
    {{0x9F, 0x00, 0x00}, "P   9F      SUBB A,R7"},
    {{0xA0, 0xD2, 0x00}, "P   A0D2    ORL C,/OV"},
    {{0xA2, 0xD0, 0x00}, "P   A2D0    MOV C,P"},
    {{0xA3, 0x00, 0x00}, "P   A3      INC DPTR"},
    {{0xA4, 0x00, 0x00}, "P   A4      MUL AB"},
    {{0xA6, 0xCA, 0x00}, "P   A6CA    MOV @R0,RCAP2L"},
    {{0xA9, 0xCD, 0x00}, "P   A9CD    MOV R1,TH2"},
    {{0xB0, 0xD1, 0x00}, "P   B0D1    ANL C,/D1"},
    {{0xB2, 0xAF, 0x00}, "P   B2AF    CPL EA"},
    {{0xB3, 0x00, 0x00}, "P   B3      CPL C"},
    {{0xB4, 0x41, 0x02}, "P   B44102  CJNE A,#41,02"},
    {{0xB5, 0x8B, 0xF0}, "P   B58BF0  CJNE A,TL1,F0"},
    {{0xB7, 0x00, 0x10}, "P   B70010  CJNE @R1,#00,10"},
    {{0xBE, 0x09, 0xFB}, "P   BE09FB  CJNE R6,#09,FB"},
    {{0xC0, 0xE0, 0x00}, "P   C0E0    PUSH ACC"},
    {{0xC2, 0xC8, 0x00}, "P   C2C8    CLR C8"},
    {{0xC3, 0x00, 0x00}, "P   C3      CLR C"},
    {{0xC4, 0x00, 0x00}, "P   C4      SWAP A"},
    {{0xC5, 0x8D, 0x00}, "P   C58D    XCH A,TH1"},
    {{0xC6, 0x00, 0x00}, "P   C6      XCH A,@R0"},
    {{0xC9, 0x00, 0x00}, "P   C9      XCH A,R1"},
    {{0xD0, 0xD0, 0x00}, "P   D0D0    POP PSW"},
    {{0xD2, 0xCF, 0x00}, "P   D2CF    SETB TF2"},
    {{0xD3, 0x00, 0x00}, "P   D3      SETB C"},
    {{0xD4, 0x00, 0x00}, "P   D4      DA A"},
    {{0xD5, 0x31, 0xFD}, "P   D531FD  DJNZ 31,FD"},
    {{0xD6, 0x00, 0x00}, "P   D6      XCHD A,@R0"},
    {{0xD7, 0x00, 0x00}, "P   D7      XCHD A,@R1"},
    {{0xDA, 0xFE, 0x00}, "P   DAFE    DJNZ R2,FE"},
    {{0xE0, 0x00, 0x00}, "P   E0      MOVX A,@DPTR"},
    {{0xE2, 0x00, 0x00}, "P   E2      MOVX A,@R0"},
    {{0xE3, 0x00, 0x00}, "P   E3      MOVX A,@R1"},
    {{0xE4, 0x00, 0x00}, "P   E4      CLR A"},
    {{0xE5, 0x88, 0x00}, "P   E588    MOV A,TCON"},
    {{0xE7, 0x00, 0x00}, "P   E7      MOV A,@R1"},
    {{0xE8, 0x00, 0x00}, "P   E8      MOV A,R0"},
    {{0xF0, 0x00, 0x00}, "P   F0      MOVX @DPTR,A"},
    {{0xF2, 0x00, 0x00}, "P   F2      MOVX @R0,A"},
    {{0xF3, 0x00, 0x00}, "P   F3      MOVX @R1,A"},
    {{0xF4, 0x00, 0x00}, "P   F4      CPL A"},
    {{0xF5, 0x89, 0x00}, "P   F589    MOV TMOD,A"},
    {{0xF6, 0x00, 0x00}, "P   F6      MOV @R0,A"},
    {{0xFF, 0x00, 0x00}, "P   FF      MOV R7,A"},
};

TEST(Disassembler, LinesOfEveryForm) {
  korvel_test::resetSystem();
  for (const Line& line : kLines) {
    SCOPED_TRACE(line.text);
    // The bytes behind a short instruction are loaded too, because the formatter reads three bytes
    // before the length is known.
    for (size_t i = 0; i < 3; ++i) target.codeMemory[0x1000 + i] = line.bytes[i];
    uint16_t address = 0x1000;
    // The call also moves address on to the next instruction. For F1 23 the top three bits of F1
    // are 7, the page, and 23 is the low byte, which gives ACALL 0723. For 85 30 40 the source
    // byte comes first in memory but last in the text, hence MOV 40,30.
    EXPECT_EQ(formatDisassemblyLine(address, "P"), line.text);
    // The step must equal the length that disassemble reports: 75 90 0F leaves 1003, A5 leaves
    // 1001.
    EXPECT_EQ(address, 0x1000 + disassemble(line.bytes[0], line.bytes[1], line.bytes[2]).length);
  }
}

TEST(Disassembler, LineReadsThreeBytesAndWrapsAtTheEnd) {
  korvel_test::resetSystem();
  target.codeMemory[0xFFFF] = 0x02;
  target.codeMemory[0x0000] = 0x12;
  target.codeMemory[0x0001] = 0x34;
  uint16_t address = 0xFFFF;
  EXPECT_EQ(formatDisassemblyLine(address, "FFFFH"), "FFFFH   021234  LJMP 1234");
  // FFFF + 3 is 10002, and the 16-bit address keeps 0002.
  EXPECT_EQ(address, 0x0002);
  EXPECT_EQ(target.accessAddress, 0x0002);  // three reads through readCodeAt
}

TEST(NameTables, EveryNameOnce) {
  // Positions of the tables that are easy to get wrong, and their sizes.
  EXPECT_STREQ(sfrName(0xC8), "T2CON");
  EXPECT_STREQ(sfrName(0xF0), "B");
  EXPECT_EQ(sfrName(0x84), nullptr);
  EXPECT_STREQ(bitName(0xAF), "EA");
  EXPECT_EQ(bitName(0xAD), nullptr);
  EXPECT_EQ(bitName(0xAE), nullptr);
  // C8 is named T2CON as a byte address but has no name as a bit, so the table above expects CLR
  // C8 with the plain number, while bit C9 has one.
  EXPECT_EQ(bitName(0xC8), nullptr);
  EXPECT_STREQ(bitName(0xC9), "C_T");
  EXPECT_EQ(bitName(0xD1), nullptr);
  EXPECT_STREQ(bitName(0xD0), "P");
  EXPECT_STREQ(bitName(0xD7), "CY");
  EXPECT_STREQ(bitName(0xBC), "PS");
  EXPECT_EQ(bitName(0xBD), nullptr);
  EXPECT_EQ(bitName(0x7F), nullptr);
  int sfrs = 0, bits = 0;
  for (int a = 0; a < 256; ++a) {
    // Each comparison adds 0 or 1. The totals catch a name that was added or dropped at an address
    // the single checks do not touch.
    sfrs += sfrName(static_cast<uint8_t>(a)) != nullptr;
    bits += bitName(static_cast<uint8_t>(a)) != nullptr;
  }
  EXPECT_EQ(sfrs, 26);
  EXPECT_EQ(bits, 89);
}

// Lengths, mnemonics and the kinds of operands of all 256 opcodes, against
// the disassembly of s51 (sdcc-ucsim). Their texts differ on purpose: s51
// shows jump targets, we show offsets and page addresses.
std::string operandKind(std::string operand) {
  // These operands must match as a whole. A comparison of the first letter alone would take a bit
  // name such as CY or C_T for the carry operand C.
  static const char* const kLiterals[] = {"A",     "C",     "AB",    "DPTR",   "@A+DPTR", "@A+PC", "@DPTR",
                                          "@R0",   "@R1",   "R0",    "R1",     "R2",      "R3",    "R4",
                                          "R5",    "R6",    "R7"};
  for (const char* literal : kLiterals)
    if (operand == literal) return operand;
  if (operand[0] == '#') return "#";
  if (operand[0] == '/') return "/";
  // Register names, bit names, hex addresses and jump offsets all fall into this one kind. That
  // lets 91 from our text equal 0x91 from s51.
  return "address";
}

// Turns an operand list into its kinds: "A,#41,02" becomes A, # and address. Empty text gives an
// empty list, so an instruction without operands compares equal on both sides.
std::vector<std::string> split(const std::string& operands) {
  std::vector<std::string> parts;
  std::stringstream in(operands);
  std::string part;
  while (std::getline(in, part, ','))
    if (!part.empty()) parts.push_back(operandKind(part));
  return parts;
}

TEST(Disassembler, AgreesWithS51OnLengthsAndOperands) {
  if (std::system("command -v s51 > /dev/null 2>&1") != 0) {
    // FAIL and GTEST_SKIP both return from the test, so nothing below runs without s51. A missing
    // tool is an error in CI and a skip elsewhere.
    if (std::getenv("CI")) FAIL() << "s51 (package sdcc-ucsim) is required in CI";
    GTEST_SKIP() << "s51 not installed";
  }
  const std::string directory = korvel_test::scratchDirectory("dasm");
  {
    // Both streams live in this block only. Their destructors flush and close the files at its
    // end, before s51 is started to read them.
    std::ofstream hex(directory + "/all.ihx");
    char row[64];
    for (int opcode = 0; opcode < 256; ++opcode) {
      // Each opcode at 4 * opcode, followed by 91h and 23h (so bit operands
      // have a name on both sides).
      const unsigned address = 4u * opcode;
      // An Intel HEX checksum covers the byte count 4, both address bytes, the record type 0 and
      // the data. For opcode 05 at 0014 the sum is 04 + 14 + 05 + 91 + 23 = D1 in hex, and the
      // checksum is 100 - D1 = 2F.
      const unsigned sum = 4 + (address >> 8) + (address & 0xFF) + opcode + 0x91 + 0x23;
      // The fourth data byte is 00 and fills the slot. The outer mask matters when the low byte of
      // the sum is 0: 100 - 0 would otherwise print three digits.
      std::snprintf(row, sizeof row, ":04%04X00%02X912300%02X\n", address, opcode, (0x100 - (sum & 0xFF)) & 0xFF);
      hex << row;
    }
    hex << ":00000001FF\n";
    std::ofstream commands(directory + "/commands");
    commands << "load \"" << directory << "/all.ihx\"\n";
    // Start and end are the same address, which asks for one instruction per opcode and keeps the
    // filler bytes out of the listing.
    for (int opcode = 0; opcode < 256; ++opcode) commands << "dc " << 4 * opcode << " " << 4 * opcode << "\n";
    commands << "quit\n";
  }
  // The time limit ends a simulator that hangs, and the empty standard input keeps it from waiting
  // for a terminal. Its error output is mixed into the text, where lines that are no instruction
  // rows are passed over later.
  FILE* pipe = popen(("timeout 20 s51 -t 8051 -b -C '" + directory + "/commands' < /dev/null 2>&1").c_str(), "r");
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  // pclose waits for the child to end, so the directory is removed only after s51 is done with it.
  pclose(pipe);
  std::system(("rm -rf '" + directory + "'").c_str());

  // "0x0014  ? 05 91    INC    0x91"
  const std::regex row(R"(^0x([0-9a-f]{4}) +\?? *((?:[0-9a-f]{2} )+) *(\S+) *(.*?) *$)");
  std::istringstream in(text);
  std::string line;
  int seen = 0;
  while (std::getline(in, line)) {
    // The groups are the address, the run of bytes, the mnemonic and the operands. Bytes match in
    // lower case only; otherwise the mnemonic DA, in upper case, would pass for one more byte.
    std::smatch m;
    if (!std::regex_search(line, m, row)) continue;
    // Undoes the spacing of the hex file: address 0014 is 20, and 20 / 4 is opcode 5.
    const int opcode = std::stoi(m[1].str(), nullptr, 16) / 4;
    // Each byte takes three characters, two digits and a blank, so "05 91 " has 6 characters and
    // gives length 2.
    const int length = static_cast<int>(m[2].str().size() / 3);
    const Disassembly ours = disassemble(static_cast<uint8_t>(opcode), 0x91, 0x23);
    SCOPED_TRACE(line);
    ++seen;
    EXPECT_EQ(ours.length, length);
    // The length of A5 has been compared by now; only its text is left out.
    if (opcode == 0xA5) continue;  // s51 shows "-", we show "DB A5"
    // A text without a blank, such as NOP, gives npos: substr then returns all of it as the
    // mnemonic, and the operands are empty.
    const size_t blank = ours.text.find(' ');
    EXPECT_EQ(ours.text.substr(0, blank), m[3].str());
    const std::string ourOperands = blank == std::string::npos ? "" : ours.text.substr(blank + 1);
    EXPECT_EQ(split(ourOperands), split(m[4].str()));
  }
  // Without this count the test would pass with nothing compared if s51 printed no row that
  // matches.
  EXPECT_EQ(seen, 256);
}

// DASM as the user types it.
TEST(DasmCommand, ListsByAddressRangeAndCount) {
  korvel_test::startSession();
  // From 0100 on these are NOP, MOV A,#12 at 0101, MOV P1,#0F at 0103, the byte A5 at 0106 and INC
  // A at 0107.
  const uint8_t code[] = {0x00, 0x74, 0x12, 0x75, 0x90, 0x0F, 0xA5, 0x04};
  std::copy(std::begin(code), std::end(code), target.codeMemory + 0x0100);
  EXPECT_EQ(korvel_test::output("DASM 100\n"), "               0100H   00      NOP\n");
  const std::string three =
      "               0100H   00      NOP\n"
      "               0101H   7412    MOV A,#12\n"
      "               0103H   75900F  MOV P1,#0F\n";
  // For DASM the length counts instructions, not bytes: these three cover the six bytes 0100 to
  // 0105.
  EXPECT_EQ(korvel_test::output("DASM 100 LENGTH 3\n"), three);
  EXPECT_EQ(korvel_test::output("DASM FROM 100 L 3\n"), three);
  // A range that ends inside an instruction still shows all of it.
  EXPECT_EQ(korvel_test::output("DASM 100 TO 104\n"), three);
  // The end address is included, so the instruction at 0107 is listed too.
  EXPECT_EQ(korvel_test::output("DASM 106 TO 107\n"),
            "               0106H   A5      DB A5\n"
            "               0107H   04      INC A\n");
}

TEST(DasmCommand, StopsAtTheEndOfMemory) {
  korvel_test::startSession();
  std::fill(target.codeMemory + 0xFFF0, target.codeMemory + 0x10000, 0x00);
  // The instruction takes its last byte from 0000h, so the address after it is 0001. The listing
  // must still stop here, although that address is below the end of the range.
  target.codeMemory[0xFFFE] = 0x02;  // LJMP whose second operand is at 0000h
  target.codeMemory[0xFFFF] = 0x12;
  target.codeMemory[0x0000] = 0x34;
  // A reversed range runs to the end of memory, and not round again.
  EXPECT_EQ(korvel_test::output("DASM FFFC TO 10\n"),
            "               FFFCH   00      NOP\n"
            "               FFFDH   00      NOP\n"
            "               FFFEH   021234  LJMP 1234\n");
}

TEST(DasmCommand, AddressInTheLabelColour) {
  korvel_test::startSession();
  target.codeMemory[0x0100] = 0x00;
  commandLine = "DASM 100";
  splitCommandLine();
  // The handler is called directly, without the prompt and echo of a session, so the listing
  // starts on the first screen row.
  handleDasm(*findCommandRow("DASM"));
  const auto& row = platform::screen.cells[0];
  EXPECT_EQ(platform::screenRowText(1), "               0100H   00      NOP");
  // The cells count from 0 while screenRowText counts rows from 1. The 15 leading blanks put the
  // address in cells 15 to 19. The shift binds before the bitwise or: background 1 and foreground
  // 11 make 1B in hex.
  EXPECT_EQ(row[15].attribute, 1 << 4 | 11);  // "0" of 0100H
  EXPECT_EQ(row[19].attribute, 1 << 4 | 11);  // "H"
  EXPECT_EQ(row[23].attribute, 1 << 4 | 7);   // the object bytes
}

TEST(DasmCommand, SyntaxErrorsListNothing) {
  korvel_test::startSession();
  EXPECT_EQ(korvel_test::output("DASM 0 TO 5 X\n"), "ERROR 8E: Syntax error\nERROR 8F: Syntax error\n");
  // ZZ is no hex number, and the refusal has another code than the two splitting errors above.
  EXPECT_EQ(korvel_test::output("DASM ZZ\n"), "ERROR 80: Syntax error\n");
}

TEST(DasmCommand, PagesEvery23LinesUntilEsc) {
  korvel_test::startSession();
  platform::setVirtualLineInput(false);
  std::fill(target.codeMemory, target.codeMemory + 0x100, 0x00);
  commandLine = "DASM 0 LENGTH 0";
  splitCommandLine();
  // The keys are queued beforehand because the handler does not return while it pages. The blank
  // lets the second page through, and Esc ends the listing after it.
  platform::pushKeys(std::string(" ") + char(platform::kKeyEscape));
  handleDasm(*findCommandRow("DASM"));
  platform::plainViewEmitAll();
  const std::string text = platform::plainViewTake();
  size_t listed = 0;
  // Counts the listed lines by the text behind the address. Two pages of 23 make 46, from 0000 to
  // 002D; the first page ends at 0016 and 002E must not appear.
  for (size_t at = text.find("H   00      NOP"); at != std::string::npos; at = text.find("H   00      NOP", at + 1))
    ++listed;
  EXPECT_EQ(listed, 46u);
  EXPECT_NE(text.find("0016H   00      NOP"), std::string::npos);
  EXPECT_NE(text.find("002DH   00      NOP"), std::string::npos);
  EXPECT_EQ(text.find("002EH"), std::string::npos);
  EXPECT_EQ(platform::screenRow(), 24);
  platform::setVirtualLineInput(true);
}

}  // namespace

namespace {

// A listing that fills its page exactly ends without waiting for a key.
TEST(DasmCommand, AFullLastPageAsksForNoKey) {
  korvel_test::startSession();
  for (int i = 0; i < 23; ++i) target.codeMemory[i] = 0x00;
  platform::setVirtualLineInput(false);
  platform::pushKeys("x");
  commandLine = "DASM 0 LENGTH 17";  // 17h = 23 lines
  commandFailed = true;
  executeLine();
  // A wait at the end of the page would have taken the queued key.
  EXPECT_TRUE(platform::keyWaiting());  // the key is still there
  platform::clearKeys();
  platform::setVirtualLineInput(true);
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(platform::screenRowText(row).find("Press any key"), std::string::npos) << row;
}

}  // namespace
