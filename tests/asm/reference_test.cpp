// The encoder against an independent assembler, as31: every instruction
// form, with operand values that reach the edges of their fields, must give
// the same bytes. as31 takes relative operands and AJMP/ACALL operands as
// target addresses, so the reference side gets the target that the
// displacement (or the low eleven bits) written on our side means.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "asm/encoder.h"
#include "console/output.h"
#include "support/session.h"

namespace {

// One instruction form per row of the encoder's table. The fields in braces
// are filled from the value lists below: {d} direct address, {b} bit
// address, {i} immediate byte, {w} 16-bit immediate, {l} 16-bit address,
// {p} AJMP/ACALL operand, {r} displacement, {n} register 0..7, {@} 0..1.
const char* const kForms[] = {
    "CLR A", "CLR C", "CPL A", "CPL C", "DA A", "DEC A", "DIV AB", "INC A", "INC DPTR",
    "JMP @A+DPTR", "MOVC A,@A+DPTR", "MOVC A,@A+PC", "MOVX A,@DPTR", "MOVX @DPTR,A", "MUL AB",
    "NOP", "RET", "RETI", "RL A", "RLC A", "RR A", "RRC A", "SETB C", "SWAP A",

    "DEC R{n}", "DEC @R{@}", "INC R{n}", "INC @R{@}", "MOV R{n},A", "MOV @R{@},A", "MOVX @R{@},A",

    "ADD A,R{n}", "ADD A,@R{@}", "ADDC A,R{n}", "ADDC A,@R{@}", "ANL A,R{n}", "ANL A,@R{@}",
    "MOV A,R{n}", "MOV A,@R{@}", "MOVX A,@R{@}", "ORL A,R{n}", "ORL A,@R{@}", "SUBB A,R{n}",
    "SUBB A,@R{@}", "XCH A,R{n}", "XCH A,@R{@}", "XCHD A,@R{@}", "XRL A,R{n}", "XRL A,@R{@}",

    "ANL {d},A", "CLR {b}", "CPL {b}", "DEC {d}", "INC {d}", "JC {r}", "JNC {r}", "JNZ {r}",
    "JZ {r}", "MOV {d},A", "MOV {b},C", "ORL {d},A", "POP {d}", "PUSH {d}", "SETB {b}",
    "SJMP {r}", "XRL {d},A",

    "ADD A,{d}", "ADD A,#{i}", "ADDC A,{d}", "ADDC A,#{i}", "ANL A,{d}", "ANL A,#{i}",
    "ANL C,{b}", "ANL C,/{b}", "MOV A,{d}", "MOV A,#{i}", "MOV C,{b}", "ORL A,{d}", "ORL A,#{i}",
    "ORL C,{b}", "ORL C,/{b}", "SUBB A,{d}", "SUBB A,#{i}", "XCH A,{d}", "XRL A,{d}", "XRL A,#{i}",

    "DJNZ R{n},{r}", "MOV R{n},{d}", "MOV R{n},#{i}", "MOV @R{@},{d}", "MOV @R{@},#{i}",

    "MOV {d},R{n}", "MOV {d},@R{@}",

    "ANL {d},#{i}", "DJNZ {d},{r}", "JB {b},{r}", "JBC {b},{r}", "JNB {b},{r}", "MOV {d},#{i}",
    "ORL {d},#{i}", "XRL {d},#{i}", "MOV {d},{d}",

    "CJNE A,{d},{r}", "CJNE A,#{i},{r}",

    "CJNE R{n},#{i},{r}", "CJNE @R{@},#{i},{r}",

    "ACALL {p}", "AJMP {p}",

    "LCALL {l}", "LJMP {l}", "MOV DPTR,#{w}",
};
constexpr size_t kInstructionRows = 111;
static_assert(std::size(kForms) == kInstructionRows);

// Directives as31 spells its own way.
const std::pair<const char*, const char*> kDirectives[] = {{"DB {i}", ".byte {i}"}, {"DW {w}", ".word {w}"}};

const char* const kSfrNames[] = {"ACC", "B",   "PSW", "SP",  "DPL",  "DPH",  "P0",     "P1",     "P2",
                                 "P3",  "IP",  "IE",  "TMOD", "TCON", "T2CON", "TH0",  "TL0",    "TH1",
                                 "TL1", "TH2", "TL2", "RCAP2H", "RCAP2L", "SCON", "SBUF", "PCON"};

struct Field {
  char kind;
  std::vector<int> numbers;  // values written as numbers
  bool withSfrNames;         // then the SFR names, written as names on both sides
};

const Field kFields[] = {
    {'d', {0x00, 0x30, 0x7F, 0x80, 0xE0, 0xFF}, true},
    {'b', {0x00, 0x2F, 0x7F, 0x80, 0xD7, 0xE7, 0xFF}, false},
    {'i', {0x00, 0x5A, 0xA5, 0xFF}, false},
    {'w', {0x0000, 0x1234, 0xABCD, 0xFFFF}, false},
    {'l', {0x0000, 0x07FF, 0x1234, 0xFFFF}, false},
    {'p', {0x000, 0x123, 0x2FF, 0x345, 0x400, 0x6AB, 0x7FF, 0xFFF, 0x4567, 0xFFFF}, false},
    {'r', {0x00, 0x01, 0x7F, 0x80, 0xFE}, false},
    {'n', {0, 1, 2, 3, 4, 5, 6, 7}, false},
    {'@', {0, 1}, false},
};

const Field& fieldOf(char kind) {
  for (const Field& field : kFields)
    if (field.kind == kind) return field;
  return kFields[0];
}

size_t choices(const Field& field) { return field.numbers.size() + (field.withSfrNames ? std::size(kSfrNames) : 0); }

std::string hexText(int value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

struct Case {
  std::string ours;
  std::string reference;
  uint16_t address;
};

// Fills the fields of one form with choice j (each field shifted by its
// position, so two fields of one form do not always take the same choice).
// The reference text's jump targets depend on the instruction's address and
// length, so they are left as markers for the caller.
struct Filled {
  std::string ours;
  std::string reference;
  bool refusedByRule = false;
};

Filled fill(const std::string& ours, const std::string& reference, size_t j) {
  Filled out;
  auto expand = [&](const std::string& form, bool referenceSide) {
    std::string text;
    size_t index = 0;
    for (size_t at = 0; at < form.size(); ++at) {
      if (form[at] != '{') {
        text += form[at];
        continue;
      }
      char kind = form[at + 1];
      at += 2;
      const Field& field = fieldOf(kind);
      size_t choice = (j + 3 * index++) % choices(field);
      if (choice >= field.numbers.size()) {
        text += kSfrNames[choice - field.numbers.size()];
        continue;
      }
      int value = field.numbers[choice];
      if (kind == 'n' || kind == '@') {
        text += static_cast<char>('0' + value);
      } else if (referenceSide && (kind == 'r' || kind == 'p')) {
        text += std::string("<") + kind + hexText(value, 4) + ">";  // resolved by the caller
      } else if (referenceSide) {
        text += "0x" + hexText(value, kind == 'w' || kind == 'l' || kind == 'p' ? 4 : 2);
      } else {
        text += "0" + hexText(value, kind == 'w' || kind == 'l' || kind == 'p' ? 4 : 2) + "H";
      }
    }
    return text;
  };
  out.ours = expand(ours, false);
  out.reference = expand(reference, true);
  // MOV A,ACC is refused by rule; as31 encodes it as E5 E0.
  out.refusedByRule = out.ours == "MOV A,ACC" || out.ours == "MOV A,0E0H";
  return out;
}

size_t combinationsOf(const std::string& form) {
  size_t most = 1;
  for (size_t at = form.find('{'); at != std::string::npos; at = form.find('{', at + 1))
    most = std::max(most, choices(fieldOf(form[at + 1])));
  return most;
}

// Replaces the markers of relative and page operands with the targets as31
// needs to produce the same bytes at address, for an instruction of length.
std::string resolveTargets(std::string text, uint16_t address, int length) {
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<')) {
    char kind = text[at + 1];
    int value = std::stoi(text.substr(at + 2, 4), nullptr, 16);
    int target;
    if (kind == 'r')
      target = (address + length + static_cast<int8_t>(value)) & 0xFFFF;
    else
      target = ((address + 2) & 0xF800) | (value & 0x7FF);
    text.replace(at, 7, "0x" + hexText(target, 4));
  }
  return text;
}

std::vector<Case> generateCases(std::vector<EncodedLine>& encoded) {
  std::vector<std::pair<std::string, std::string>> forms;
  for (const char* form : kForms) forms.emplace_back(form, form);
  for (const auto& [ours, reference] : kDirectives) forms.emplace_back(ours, reference);
  std::vector<Case> cases;
  uint16_t address = 0x0100;  // room below for backward jumps
  for (const auto& [ours, reference] : forms) {
    for (size_t j = 0; j < combinationsOf(ours); ++j) {
      Filled filled = fill(ours, reference, j);
      if (filled.refusedByRule) continue;
      EncodedLine line = assembleLine(filled.ours);
      cases.push_back({filled.ours, resolveTargets(filled.reference, address, line.length), address});
      encoded.push_back(line);
      address = static_cast<uint16_t>(address + 4);
    }
  }
  return cases;
}

// Intel HEX into a 64-KB image; -1 marks the bytes the file does not hold.
bool readIntelHex(const std::string& path, std::vector<int>& image) {
  image.assign(65536, -1);
  std::ifstream in(path);
  std::string record;
  bool any = false;
  while (std::getline(in, record)) {
    if (record.size() < 11 || record[0] != ':') continue;
    int count = std::stoi(record.substr(1, 2), nullptr, 16);
    int start = std::stoi(record.substr(3, 4), nullptr, 16);
    int type = std::stoi(record.substr(7, 2), nullptr, 16);
    if (type != 0) continue;
    for (int i = 0; i < count; ++i)
      image[(start + i) & 0xFFFF] = std::stoi(record.substr(9 + 2 * i, 2), nullptr, 16);
    any = true;
  }
  return any;
}

std::string hexBytesOf(const EncodedLine& line) {
  std::string text;
  for (int i = 0; i < line.length; ++i) text += (i ? " " : "") + hexByteText(line.bytes[i]);
  return text;
}

TEST(AsmReference, EveryFormGivesTheBytesOfAs31) {
  if (std::system("command -v as31 >/dev/null 2>&1") != 0) {
    if (std::getenv("CI")) FAIL() << "as31 is missing (Debian package as31)";
    GTEST_SKIP() << "as31 is not installed";
  }
  korvel_test::resetSystem();
  std::vector<EncodedLine> encoded;
  std::vector<Case> cases = generateCases(encoded);
  ASSERT_GT(cases.size(), 500u);

  std::string directory = korvel_test::workDirectory();
  std::string source = directory + "/reference.asm", hex = directory + "/reference.hex";
  {
    std::ofstream out(source);
    for (const Case& c : cases) out << "\t.org 0x" << hexText(c.address, 4) << "\n\t" << c.reference << "\n";
  }
  std::string command = "cd '" + directory + "' && as31 -Fhex -O'" + hex + "' '" + source + "' > as31.out 2>&1";
  int status = std::system(command.c_str());
  ASSERT_EQ(status, 0) << korvel_test::readFile(directory + "/as31.out");
  std::vector<int> image;
  ASSERT_TRUE(readIntelHex(hex, image));

  // Every opcode but A5h is reached, so no row of the table goes unchecked.
  bool reached[256] = {};
  for (size_t k = 0; k < cases.size(); ++k)
    if (cases[k].ours.rfind("DB ", 0) != 0 && cases[k].ours.rfind("DW ", 0) != 0) reached[encoded[k].bytes[0]] = true;
  int opcodes = 0;
  for (int opcode = 0; opcode < 256; ++opcode) opcodes += reached[opcode] && opcode != 0xA5;
  EXPECT_EQ(opcodes, 255);

  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    std::string reference;
    int length = 0;
    while (length < 4 && image[(c.address + length) & 0xFFFF] >= 0) {
      reference += (length ? " " : "") + hexByteText(static_cast<uint8_t>(image[c.address + length]));
      ++length;
    }
    EXPECT_EQ(hexBytesOf(encoded[k]), reference) << c.ours << "   (as31: " << c.reference << ")";
  }
}

}  // namespace
