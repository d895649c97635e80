// One instruction at a time on the model: the flag, addressing and jump
// rules where a plain reading of the instruction set goes wrong most often.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "exec/simulator.h"
#include "support/pod_standin.h"
#include "support/session.h"
#include "target/access.h"
#include "target/target.h"

namespace {

// Masks for bits of the PSW byte. The table compares PSW as a whole, so an expected value has to
// name every flag left set, including P when ACC ends with an odd number of ones: ACC = 10h has
// one, so P is expected, while FFh has eight, so it is not.
constexpr uint8_t CY = 0x80, AC = 0x40, OV = 0x04, P = 0x01;
// Direct addresses of these registers in bank 0. They hold only while RS1 and RS0 are clear in
// PSW; with PSW = 10h the registers start at 10h, so the bank 2 row writes 13h for R3.
constexpr int R0 = 0x00, R1 = 0x01, R3 = 0x03;

// One row of the table: the bytes to set up, one instruction, and what it must leave. Bytes
// missing from the after list are not compared, so a row that leaves out PSW says nothing about
// the flags.
struct Case {
  const char* name;
  uint16_t at;
  std::vector<uint8_t> code;
  std::vector<std::pair<int, int>> before;  // direct address, value
  std::vector<std::pair<int, int>> after;
  int pc;      // expected PC afterwards
  int cycles;  // expected microseconds
  int branch;  // expected branchTaken
};

// Places the instruction in the model's code memory, points PC at it and runs it once. The opcode
// is fetched here and handed over, while executeInstruction fetches the operands itself. Nothing
// is reset, so registers, flags and elapsed time carry over from one call to the next. The cast
// wraps the address, so code placed at FFFFh continues at 0000h.
void execute(uint16_t at, const std::vector<uint8_t>& code) {
  for (size_t i = 0; i < code.size(); ++i) target.codeMemory[static_cast<uint16_t>(at + i)] = code[i];
  target.pc = at;
  executeInstruction(readCodeAt(at));
}

// Some rows worked through. SUBB with borrow: 05h - 05h - 1 = FFh, borrowing from both nibbles,
// hence CY and AC. DA on FAh: the low nibble adds 6 and gives 100h, and that carry makes the high
// nibble add 60h, leaving 60h with CY set. AJMP at 07FEh: the next instruction is at 0800h, so the
// upper five address bits come from there and the target is 0800h, not 0000h. JMP @A+DPTR: 10h +
// 20F8h = 2108h, so the sum carries into the high byte.
const Case kCases[] = {
    // ADDC and SUBB: the half carry with the carry in.
    {"ADDC half carry from the carry in", 0x100, {0x34, 0x00}, {{sfr::ACC, 0x0F}, {sfr::PSW, CY}},
     {{sfr::ACC, 0x10}, {sfr::PSW, AC | P}}, 0x102, 1, 0},
    {"ADDC without half carry", 0x100, {0x34, 0x10}, {{sfr::ACC, 0x10}}, {{sfr::ACC, 0x20}, {sfr::PSW, P}}, 0x102,
     1, 0},
    {"ADD signed overflow", 0x100, {0x24, 0x01}, {{sfr::ACC, 0x7F}}, {{sfr::ACC, 0x80}, {sfr::PSW, AC | OV | P}},
     0x102, 1, 0},
    {"ADD carry out without overflow", 0x100, {0x25, 0x30}, {{sfr::ACC, 0xFF}, {0x30, 0x01}},
     {{sfr::ACC, 0x00}, {sfr::PSW, CY | AC}}, 0x102, 1, 0},
    {"SUBB equal with borrow in", 0x100, {0x94, 0x05}, {{sfr::ACC, 0x05}, {sfr::PSW, CY}},
     {{sfr::ACC, 0xFF}, {sfr::PSW, CY | AC}}, 0x102, 1, 0},
    {"SUBB signed overflow", 0x100, {0x94, 0x01}, {{sfr::ACC, 0x80}}, {{sfr::ACC, 0x7F}, {sfr::PSW, AC | OV | P}},
     0x102, 1, 0},
    {"SUBB from Rn of bank 2", 0x100, {0x9B}, {{sfr::ACC, 0x10}, {sfr::PSW, 0x10}, {0x13, 0x01}},
     {{sfr::ACC, 0x0F}, {sfr::PSW, 0x10 | AC}}, 0x101, 1, 0},

    // MUL, DIV, DA.
    {"MUL overflow", 0x100, {0xA4}, {{sfr::ACC, 0x10}, {sfr::B, 0x10}, {sfr::PSW, CY}},
     {{sfr::ACC, 0x00}, {sfr::B, 0x01}, {sfr::PSW, OV}}, 0x101, 4, 0},
    {"MUL small", 0x100, {0xA4}, {{sfr::ACC, 0x02}, {sfr::B, 0x03}, {sfr::PSW, OV}},
     {{sfr::ACC, 0x06}, {sfr::B, 0x00}, {sfr::PSW, 0}}, 0x101, 4, 0},
    {"DIV by zero", 0x100, {0x84}, {{sfr::ACC, 0x35}, {sfr::B, 0x00}, {sfr::PSW, CY}},
     {{sfr::ACC, 0x35}, {sfr::B, 0x00}, {sfr::PSW, OV}}, 0x101, 4, 0},
    {"DIV clears OV", 0x100, {0x84}, {{sfr::ACC, 0xFB}, {sfr::B, 0x12}, {sfr::PSW, OV | CY}},
     {{sfr::ACC, 0x0D}, {sfr::B, 0x11}, {sfr::PSW, P}}, 0x101, 4, 0},
    {"DA both nibbles", 0x100, {0xD4}, {{sfr::ACC, 0x9A}}, {{sfr::ACC, 0x00}, {sfr::PSW, CY}}, 0x101, 1, 0},
    {"DA after half carry", 0x100, {0xD4}, {{sfr::ACC, 0x3B}, {sfr::PSW, AC}},
     {{sfr::ACC, 0x41}, {sfr::PSW, AC}}, 0x101, 1, 0},
    {"DA keeps a set carry", 0x100, {0xD4}, {{sfr::ACC, 0x12}, {sfr::PSW, CY}},
     {{sfr::ACC, 0x72}, {sfr::PSW, CY}}, 0x101, 1, 0},
    {"DA low nibble carries into CY", 0x100, {0xD4}, {{sfr::ACC, 0xFA}},
     {{sfr::ACC, 0x60}, {sfr::PSW, CY}}, 0x101, 1, 0},
    {"DA leaves a high nibble of 9", 0x100, {0xD4}, {{sfr::ACC, 0x95}}, {{sfr::ACC, 0x95}, {sfr::PSW, 0}}, 0x101, 1,
     0},

    // Rotates and exchanges.
    {"RRC through carry", 0x100, {0x13}, {{sfr::ACC, 0x01}, {sfr::PSW, 0}}, {{sfr::ACC, 0x00}, {sfr::PSW, CY}},
     0x101, 1, 0},
    {"RL leaves carry", 0x100, {0x23}, {{sfr::ACC, 0x81}, {sfr::PSW, 0}}, {{sfr::ACC, 0x03}, {sfr::PSW, 0}},
     0x101, 1, 0},
    {"XCHD swaps low nibbles", 0x100, {0xD7}, {{sfr::ACC, 0x12}, {R1, 0x40}, {0x40, 0x34}},
     {{sfr::ACC, 0x14}, {0x40, 0x32}}, 0x101, 1, 0},
    {"INC DPTR carries", 0x100, {0xA3}, {{sfr::DPL, 0xFF}, {sfr::DPH, 0x12}}, {{sfr::DPL, 0x00}, {sfr::DPH, 0x13}},
     0x101, 2, 0},

    // Addressing.
    {"MOV direct,direct: source first", 0x100, {0x85, 0x30, 0x40}, {{0x30, 0x5A}}, {{0x40, 0x5A}}, 0x103, 2, 0},
    {"indirect 90h reaches the P1 latch", 0x100, {0xE6}, {{R0, 0x90}, {sfr::P1, 0x3C}}, {{sfr::ACC, 0x3C}}, 0x101,
     1, 0},
    {"SETB of a RAM bit", 0x100, {0xD2, 0x7F}, {{0x2F, 0x00}}, {{0x2F, 0x80}}, 0x102, 1, 0},
    {"CPL of an SFR bit", 0x100, {0xB2, 0xF3}, {{sfr::B, 0xFF}}, {{sfr::B, 0xF7}}, 0x102, 1, 0},
    {"ANL C,/bit with the bit set", 0x100, {0xB0, 0x00}, {{0x20, 0x01}, {sfr::PSW, CY}}, {{sfr::PSW, 0}}, 0x102, 2,
     0},
    {"ORL C,/bit with the bit clear", 0x100, {0xA0, 0x00}, {{0x20, 0x00}}, {{sfr::PSW, CY}}, 0x102, 2, 0},
    {"POP SP ends below the popped byte", 0x100, {0xD0, 0x81}, {{sfr::SP, 0x30}, {0x30, 0x55}}, {{sfr::SP, 0x54}},
     0x102, 2, 0},
    {"PUSH increments first", 0x100, {0xC0, 0xF0}, {{sfr::SP, 0x07}, {sfr::B, 0x99}}, {{sfr::SP, 0x08}, {0x08, 0x99}},
     0x102, 2, 0},
    {"MOV P1,A writes the latch", 0x100, {0xF5, 0x90}, {{sfr::ACC, 0x0F}}, {{sfr::P1, 0x0F}}, 0x102, 1, 0},

    // Jumps, calls and returns.
    {"AJMP into the page of the next instruction", 0x07FE, {0x01, 0x00}, {}, {}, 0x0800, 2, 1},
    {"AJMP page bits from the opcode", 0x1234, {0xE1, 0x23}, {}, {}, 0x1723, 2, 1},
    {"ACALL pushes low byte first", 0x1234, {0xF1, 0x23}, {{sfr::SP, 0x07}},
     {{sfr::SP, 0x09}, {0x08, 0x36}, {0x09, 0x12}}, 0x1723, 2, 1},
    {"LCALL", 0x0100, {0x12, 0x20, 0x00}, {{sfr::SP, 0x07}}, {{sfr::SP, 0x09}, {0x08, 0x03}, {0x09, 0x01}}, 0x2000,
     2, 1},
    {"RET pops high byte first", 0x0100, {0x22}, {{sfr::SP, 0x09}, {0x08, 0x34}, {0x09, 0x12}}, {{sfr::SP, 0x07}},
     0x1234, 2, 1},
    {"RETI acts as RET", 0x0100, {0x32}, {{sfr::SP, 0x09}, {0x08, 0x34}, {0x09, 0x12}}, {{sfr::SP, 0x07}}, 0x1234, 2,
     1},
    {"SJMP back onto itself", 0x0100, {0x80, 0xFE}, {}, {}, 0x0100, 2, 1},
    {"SJMP back across 0000h", 0x0000, {0x80, 0xF0}, {}, {}, 0xFFF2, 2, 1},
    {"JZ not taken", 0x0100, {0x60, 0x10}, {{sfr::ACC, 0x01}}, {}, 0x0102, 2, 0},
    {"JMP @A+DPTR", 0x0100, {0x73}, {{sfr::ACC, 0x10}, {sfr::DPL, 0xF8}, {sfr::DPH, 0x20}}, {}, 0x2108, 2, 1},
    {"JBC clears a set bit and jumps", 0x0100, {0x10, 0x00, 0x05}, {{0x20, 0x01}}, {{0x20, 0x00}}, 0x0108, 2, 1},
    {"JBC leaves a clear bit", 0x0100, {0x10, 0x01, 0x05}, {{0x20, 0x01}}, {{0x20, 0x01}}, 0x0103, 2, 0},
    {"CJNE below sets CY and jumps", 0x0100, {0xB4, 0x20, 0x10}, {{sfr::ACC, 0x1F}}, {{sfr::PSW, CY | P}}, 0x0113, 2,
     1},
    {"CJNE equal clears CY", 0x0100, {0xBB, 0x20, 0x10}, {{R3, 0x20}, {sfr::PSW, CY}}, {{sfr::PSW, 0}}, 0x0103, 2, 0},
    {"DJNZ to zero falls through", 0x0100, {0xD5, 0x30, 0xFD}, {{0x30, 0x01}}, {{0x30, 0x00}}, 0x0103, 2, 0},
    {"DJNZ Rn jumps", 0x0100, {0xD8, 0xFE}, {{R0, 0x00}}, {{R0, 0xFF}}, 0x0100, 2, 1},

    // The undefined opcode and the parity flag.
    {"A5h does nothing", 0x0100, {0xA5}, {{sfr::ACC, 0x00}}, {{sfr::ACC, 0x00}}, 0x0101, 1, 0},
    {"MOV A,#1 brings P in step", 0x0100, {0x74, 0x01}, {{sfr::PSW, 0}}, {{sfr::PSW, P}}, 0x0102, 1, 0},
    {"a P set by hand follows ACC after the next instruction", 0x0100, {0x80, 0x00}, {{sfr::PSW, P}},
     {{sfr::PSW, 0x00}}, 0x0102, 2, 1},
    {"a written P follows ACC again", 0x0100, {0x75, 0xD0, 0x01}, {{sfr::ACC, 0x03}}, {{sfr::PSW, 0x00}}, 0x0103, 2,
     0},
};

TEST(Instruction, Table) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each row needs its own reset: the cycle check below compares the total elapsed time, not a
    // difference, and flags left by the row before would change results such as ADDC's.
    korvel_test::resetSystem();
    // Written straight into the array, not by an instruction, so a row can begin with a P flag
    // that does not match ACC.
    for (const auto& [address, value] : c.before) target.directSpace[address] = static_cast<uint8_t>(value);
    execute(c.at, c.code);
    for (const auto& [address, value] : c.after)
      EXPECT_EQ(target.directSpace[address], value) << "at direct address " << std::hex << address;
    EXPECT_EQ(target.pc, c.pc);
    EXPECT_EQ(target.elapsedTime.microseconds, c.cycles);
    // Unconditional jumps, calls and returns count as taken too; a conditional jump that falls
    // through must leave 0.
    EXPECT_EQ(branchTaken, c.branch);
  }
}

TEST(Instruction, MovxThroughTheAccessOperations) {
  korvel_test::resetSystem();
  uint8_t* d = target.directSpace;
  // P2 and R0 together form the address 1234h.
  d[sfr::P2] = 0x12;
  d[0x00] = 0x34;  // R0
  d[sfr::ACC] = 0x5A;
  execute(0x100, {0xF2});  // MOVX @R0,A: P2 gives the high byte
  EXPECT_EQ(target.dataMemory[0x1234], 0x5A);
  EXPECT_EQ(target.accessAddress, 0x1234);  // a write here does not advance

  target.dataMemory[0x1234] = 0x77;
  // Runs without a reset in between, so R0 and P2 still give 1234h. The read moves the cursor on
  // to 1235h, unlike the write before it.
  execute(0x100, {0xE2});  // MOVX A,@R0 reads with readDataNext
  EXPECT_EQ(d[sfr::ACC], 0x77);
  EXPECT_EQ(target.accessAddress, 0x1235);

  d[sfr::DPH] = 0xAB;
  d[sfr::DPL] = 0xCD;
  target.dataMemory[0xABCD] = 0x42;
  execute(0x100, {0xE0});  // MOVX A,@DPTR reads with readDataHere
  EXPECT_EQ(d[sfr::ACC], 0x42);
  // Fetching the opcode at 0100h also moves the cursor, so finding ABCDh here shows that the data
  // access set it last and did not advance it.
  EXPECT_EQ(target.accessAddress, 0xABCD);
  // Three MOVX instructions of two cycles each since the reset.
  EXPECT_EQ(target.elapsedTime.microseconds, 6);
}

// MOVX and MOVC in demo mode leave the cursor and the pod pointer's state
// as the access operations they stand for, with the block of the address
// the user's or not.
TEST(Instruction, MovxAndMovcLeaveTheRoutingOfTheAccessOperations) {
  // Says which access operation an opcode is compared with: code selects readCodeNext, otherwise
  // advance chooses between readDataNext and readDataHere.
  struct Access {
    uint8_t opcode;
    bool code, advance;
  };
  // In order: MOVX A,@DPTR; MOVX A,@R0; MOVX @DPTR,A; MOVX @R1,A; MOVC A,@A+DPTR. The two writes
  // are compared with readDataHere because only the cursor and the pointer state are checked, not
  // the data, and a write leaves the cursor where it is.
  const Access accesses[] = {{0xE0, false, false}, {0xE2, false, true}, {0xF0, false, false},
                             {0xF3, false, false}, {0x93, true, true}};
  for (const Access& access : accesses) {
    for (bool users : {false, true}) {
      korvel_test::resetSystem();
      uint8_t* d = target.directSpace;
      // DPH and P2 get the same high byte, and DPL, R0 and R1 the same low byte, so every opcode
      // in the list reaches 2810h whichever way it forms its address.
      d[sfr::DPH] = d[sfr::P2] = 0x28;  // block 5
      d[sfr::DPL] = 0x10;
      d[0x00] = d[0x01] = 0x10;  // R0, R1
      // MOVC adds A to DPTR, so A must be zero for it to reach 2810h as well.
      d[sfr::ACC] = 0;
      target.dataBlockMap[5] = target.codeBlockMap[5] = users;
      execute(0x0100, {access.opcode});
      // Both values are saved before the access is repeated by hand, since that overwrites them.
      // For opcode E2h the cursor must be 2811h both times.
      const uint16_t cursor = target.accessAddress;
      const bool known = target.podAddressKnown;

      setAccessAddress(0x2810);
      if (access.code) readCodeNext();
      else if (access.advance) readDataNext();
      else readDataHere();
      EXPECT_EQ(target.accessAddress, cursor) << std::hex << int{access.opcode} << (users ? " user's" : "");
      EXPECT_EQ(target.podAddressKnown, known) << std::hex << int{access.opcode} << (users ? " user's" : "");
    }
  }
}

// Port SFRs are plain latch bytes to the instructions: in work mode no
// instruction reads or writes the pod's pins.
TEST(Instruction, PortInstructionsKeepToTheLatchInWorkMode) {
  korvel_test::resetSystem();
  korvel_test::attachPod();
  target.workMode = true;
  // The pins are held at a value the latch never takes below, so a MOV A,P1 that read the pins
  // would give 00h instead of 8Fh.
  korvel_test::standIn.pins[1] = 0x00;
  uint8_t* d = target.directSpace;
  d[sfr::ACC] = 0x0F;
  execute(0x100, {0xF5, 0x90});  // MOV P1,A
  // Bit address 97h is bit 7 of the byte at 90h, which turns the 0Fh just written into 8Fh.
  execute(0x100, {0xD2, 0x97});  // SETB P1.7
  execute(0x100, {0xE5, 0x90});  // MOV A,P1
  EXPECT_EQ(d[sfr::P1], 0x8F);
  EXPECT_EQ(d[sfr::ACC], 0x8F);
  EXPECT_EQ(korvel_test::standIn.pins[1], 0x00);
  // The code fetches set the pod's pointer; nothing else goes to the pod.
  for (const std::string& exchange : korvel_test::standIn.exchanges) EXPECT_EQ(exchange.substr(0, 3), "41 ");
  EXPECT_TRUE(target.workMode);
  // There is no fixture here to detach the pod. The checks above are all EXPECT, which do not
  // leave the test early, so this line is still reached after a failure.
  korvel_test::detachPod();
}

TEST(Instruction, MovcReadsCodeRelativeToTheNextInstruction) {
  korvel_test::resetSystem();
  target.codeMemory[0x0111] = 0xC3;
  target.directSpace[sfr::ACC] = 0x10;
  // PC has already moved past the one-byte instruction when it is added.
  execute(0x0100, {0x83});  // MOVC A,@A+PC: 10h + 0101h
  EXPECT_EQ(target.directSpace[sfr::ACC], 0xC3);

  target.codeMemory[0x0005] = 0x99;
  // A has to be loaded again because the first MOVC replaced it. FFFFh + 06h = 10005h, which is
  // cut to 0005h.
  target.directSpace[sfr::ACC] = 0x06;
  target.directSpace[sfr::DPH] = 0xFF;
  target.directSpace[sfr::DPL] = 0xFF;
  execute(0x0100, {0x93});  // MOVC A,@A+DPTR wraps past FFFFh
  EXPECT_EQ(target.directSpace[sfr::ACC], 0x99);
}

TEST(Instruction, CodeFetchesResetTheLowBlockFlags) {
  korvel_test::resetSystem();
  target.codeBlockMap[0] = target.codeBlockMap[1] = true;
  // The code lies well outside blocks 0 and 1, so their flags are cleared by a fetch from
  // elsewhere, not only by one within them.
  execute(0x2000, {0x74, 0x12});
  EXPECT_FALSE(target.codeBlockMap[0]);
  EXPECT_FALSE(target.codeBlockMap[1]);
  EXPECT_EQ(target.accessAddress, 0x2002);  // the operand came through readCodeAt
}

TEST(Instruction, ElapsedTimeCarriesIntoSecondsAndWraps) {
  korvel_test::resetSystem();
  // The parts are microseconds, milliseconds and seconds. 998 + 4 = 1002 leaves 2 and carries 1,
  // 999 + 1 leaves 0 and carries 1, and the seconds wrap from FFFFh to 0.
  target.elapsedTime = {998, 999, 0xFFFF};
  execute(0x0100, {0x84});  // DIV AB: four cycles
  EXPECT_EQ(target.elapsedTime.microseconds, 2);
  EXPECT_EQ(target.elapsedTime.milliseconds, 0);
  EXPECT_EQ(target.elapsedTime.seconds, 0);

  // TIME may have set parts above 999; the next instruction carries them.
  target.elapsedTime = {2500, 1500, 7};
  execute(0x0100, {0x00});
  // 2500 + 1 = 2501 leaves 501 and carries 2; 1500 + 2 = 1502 leaves 502 and carries 1 into the
  // seconds.
  EXPECT_EQ(target.elapsedTime.microseconds, 501);
  EXPECT_EQ(target.elapsedTime.milliseconds, 502);
  EXPECT_EQ(target.elapsedTime.seconds, 8);
  // The microseconds do not carry here, yet the 2000 milliseconds must still become two seconds. A
  // carry done only when the microseconds overflow would miss this.
  target.elapsedTime = {5, 2000, 1};
  execute(0x0100, {0x00});
  EXPECT_EQ(target.elapsedTime.microseconds, 6);
  EXPECT_EQ(target.elapsedTime.milliseconds, 0);
  EXPECT_EQ(target.elapsedTime.seconds, 3);
  // Parts near 65535 carry without wrapping first.
  target.elapsedTime = {0xFFFF, 0xFFFF, 0};
  execute(0x0100, {0x00});
  // 65535 + 1 = 65536 leaves 536 and carries 65, then 65535 + 65 = 65600 leaves 600 and carries
  // 65. Sums held in 16 bits would wrap before the division and lose these carries.
  EXPECT_EQ(target.elapsedTime.microseconds, 536);
  EXPECT_EQ(target.elapsedTime.milliseconds, 600);
  EXPECT_EQ(target.elapsedTime.seconds, 65);
}

TEST(Instruction, PcWrapsAtTheEndOfMemory) {
  korvel_test::resetSystem();
  target.codeMemory[0xFFFF] = 0x74;  // MOV A,#55 with its operand at 0000h
  target.codeMemory[0x0000] = 0x55;
  target.pc = 0xFFFF;
  // The opcode is passed in directly, so the only fetch left is the operand, whose address must
  // wrap from FFFFh to 0000h. PC then ends one past the operand, at 0001h.
  executeInstruction(0x74);
  EXPECT_EQ(target.directSpace[sfr::ACC], 0x55);
  EXPECT_EQ(target.pc, 0x0001);
}

}  // namespace
