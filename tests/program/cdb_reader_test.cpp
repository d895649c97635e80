// The debug-file reader and the queries of the program-symbol store, on a
// small file in the layout the compiler writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "program/cdb_reader.h"
#include "program/program_symbols.h"
#include "support/session.h"

namespace {

// Two modules; main calls helper, a file static; a constant table follows
// the code; line 12 and 14 start at one address; the last instruction of
// helper (its RET at 0048h) lies after its end record.
constexpr char kDebugFile[] =
    "M:prog\n"
    "F:G$main$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n"
    "F:Fprog$helper$0_0$0({2}DF,SC:U),C,0,0,0,0,0\n"
    "S:G$main$0_0$0({2}DF,SV:S),C,0,0\n"
    "S:G$counter$0_0$0({1}SC:U),E,0,0\n"
    "S:G$buffer$0_0$0({32}DA32d,SC:U),F,0,0\n"
    "S:G$ibuf$0_0$0({4}DA4d,SC:U),G,0,0\n"
    "S:G$flag$0_0$0({1}SB0$1:U),H,0,0\n"
    "S:Lprog.helper$calls$1_0$2({1}SC:U),E,0,0\n"
    "S:Lprog.main$i$1_0$6({1}SC:U),R,0,0,[r7]\n"
    "S:Fprog$table$0_0$0({4}DA4d,SC:U),D,0,0\n"
    "T:Fprog$point[({0}S:S$x$0_0$0({1}SC:U),Z,0,0)]\n"
    "L:G$counter$0_0$0:8\n"
    "L:G$buffer$0_0$0:100\n"
    "L:G$ibuf$0_0$0:90\n"
    "L:G$flag$0_0$0:3\n"
    "L:Lprog.helper$calls$1_0$2:9\n"
    "L:A$prog$100:40\n"
    "L:C$prog.c$5$0_0$2:40\n"
    "L:Fprog$helper$0$0:40\n"
    "L:A$prog$101:42\n"
    "L:C$prog.c$6$1_0$2:42\n"
    "L:A$prog$102:46\n"
    "L:XFprog$helper$0$0:46\n"
    "L:A$prog$103:48\n"
    "L:A$prog$120:49\n"
    "L:C$prog.c$12$1_0$6:49\n"
    "L:C$prog.c$14$3_0$8:49\n"
    "L:G$main$0$0:49\n"
    "L:A$prog$121:4C\n"
    "L:C$prog.c$15$1_0$6:4C\n"
    "L:C$prog.c$14$3_0$8:50\n"
    "L:A$prog$122:50\n"
    "L:A$prog$123:53\n"
    "L:XG$main$0$0:53\n"
    "L:Fprog$table$0_0$0:54\n"
    "M:util\n"
    "F:G$wait$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n"
    "L:G$wait$0$0:60\n"
    "L:XG$wait$0$0:62\n"
    "L:C$util.c$3$1_0$1:60\n";

// The code bytes that matter: the RET that ends helper, and those of main
// and wait.
uint8_t lengthOf(uint16_t address) { return address == 0x48 || address == 0x53 || address == 0x62 ? 1 : 2; }

// Gives each test a newly read copy of the sample file. The query functions take no store as an
// argument and work on the installed programSymbols, so reading alone would not be enough.
class ProgramSymbolsTest : public testing::Test {
 protected:
  void SetUp() override {
    korvel_test::resetSystem();
    ProgramSymbols read;
    // The reader fills a local store first, and only a complete one is installed. lengthOf
    // supplies the instruction lengths that the records do not carry.
    std::optional<CdbError> error = readCdb(kDebugFile, read, lengthOf);
    ASSERT_FALSE(error) << error->line << ": " << error->reason;
    installProgramSymbols(std::move(read));
  }
};

// Functions are expected in address order, not file order: main's record comes first in the file,
// but helper at 40h is element 0. The end is the address of the last instruction and belongs to
// the function, so helper ends at 48h although its end record says 46h.
TEST_F(ProgramSymbolsTest, FunctionsHaveTheirRangesUpToTheirLastInstruction) {
  ASSERT_EQ(programSymbols.functions.size(), 3u);
  const ProgramFunction& helper = programSymbols.functions[0];
  EXPECT_EQ(helper.name, "helper");
  EXPECT_EQ(helper.module, "prog");
  EXPECT_TRUE(helper.isStatic);
  EXPECT_EQ(helper.start, 0x40);
  EXPECT_EQ(helper.end, 0x48);
  const ProgramFunction& main = programSymbols.functions[1];
  EXPECT_EQ(main.name, "main");
  EXPECT_FALSE(main.isStatic);
  EXPECT_EQ(main.start, 0x49);
  EXPECT_EQ(main.end, 0x53);
  EXPECT_EQ(programSymbols.functions[2].module, "util");

  EXPECT_EQ(functionAt(0x3F), nullptr);
  EXPECT_EQ(functionAt(0x48)->name, "helper");
  EXPECT_EQ(functionAt(0x49)->name, "main");
  // main's last instruction is the single byte at 53h, so 54h is already outside it.
  EXPECT_EQ(functionAt(0x54), nullptr);  // the table
  EXPECT_EQ(functionAt(0x62)->name, "wait");
  EXPECT_EQ(functionAt(0x63), nullptr);
  EXPECT_EQ(functionOffsetText(0x49), "main");
  // The offset counts from the function's start: 52h - 49h = 9.
  EXPECT_EQ(functionOffsetText(0x52), "main+9");
  EXPECT_EQ(functionOffsetText(0x58), "");
}

// Size and address come from different records. For buffer the {32} in its S record gives 32
// bytes, and the L record gives 100, read as hexadecimal. The function field is filled only for a
// variable local to a function, such as calls.
TEST_F(ProgramSymbolsTest, VariablesHaveTheirSpaceAndAddress) {
  struct Case {
    const char* name;
    MemorySpace space;
    uint16_t address;
    uint16_t size;
    const char* function;
  } cases[] = {
      {"counter", MemorySpace::Data, 0x08, 1, ""},   {"buffer", MemorySpace::Xdata, 0x100, 32, ""},
      {"ibuf", MemorySpace::Idata, 0x90, 4, ""},     {"flag", MemorySpace::Bit, 0x03, 1, ""},
      {"calls", MemorySpace::Data, 0x09, 1, "helper"}, {"table", MemorySpace::Code, 0x54, 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lookup gives a pointer that is null for an unknown name, so the check after it must stop
    // the test before the fields are read.
    const ProgramVariable* variable = variableNamed(c.name);
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->space, c.space);
    EXPECT_EQ(variable->address, c.address);
    EXPECT_EQ(variable->size, c.size);
    EXPECT_EQ(variable->function, c.function);
  }
  // A register variable has no address; a function is no variable.
  EXPECT_EQ(variableNamed("i"), nullptr);
  EXPECT_EQ(variableNamed("main"), nullptr);
  // The total shows that i was not stored at all, rather than stored and hidden from the lookup.
  // The type record for point adds no variable either.
  EXPECT_EQ(programSymbols.variables.size(), 6u);
}

TEST_F(ProgramSymbolsTest, NamesAreFoundWithoutRegardToCase) {
  EXPECT_EQ(addressOfName("MAIN"), 0x49);
  EXPECT_EQ(addressOfName("Helper"), 0x40);
  // The result is a bare number without its memory space: 08h here is a data address, while the
  // two above are code addresses.
  EXPECT_EQ(addressOfName("COUNTER"), 0x08);
  EXPECT_EQ(addressOfName("nothing"), std::nullopt);
  ASSERT_NE(codeLabelAt(0x54), nullptr);
  // A constant table in code memory supplies a label just as a function does.
  EXPECT_EQ(*codeLabelAt(0x54), "table");
  EXPECT_EQ(*codeLabelAt(0x60), "wait");
  // C and assembler lines start at 42h, but a line record alone makes no label.
  EXPECT_EQ(codeLabelAt(0x42), nullptr);
}

TEST_F(ProgramSymbolsTest, CLinesCoverTheirCodeWithinTheirFunction) {
  struct Case {
    uint16_t address;
    const char* file;
    uint32_t line;  // 0: no line
  } cases[] = {
      {0x3F, "", 0},       {0x40, "prog.c", 5},  {0x41, "prog.c", 5},  {0x42, "prog.c", 6},
      {0x48, "prog.c", 6}, {0x49, "prog.c", 14}, {0x4B, "prog.c", 14}, {0x4C, "prog.c", 15},
      {0x53, "prog.c", 14}, {0x54, "", 0},       {0x60, "util.c", 3},  {0x62, "util.c", 3},
      {0x63, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const SourceLine* line = sourceLineAt(c.address);
    if (c.line == 0) {
      EXPECT_EQ(line, nullptr);
      continue;
    }
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(sourceFileName(*line), c.file);
    EXPECT_EQ(line->line, c.line);
  }
  EXPECT_TRUE(startsSourceLine(0x49));
  EXPECT_TRUE(startsSourceLine(0x50));
  EXPECT_FALSE(startsSourceLine(0x4A));

  std::vector<AddressRange> loop = addressesOfLine("PROG.C", 14);
  ASSERT_EQ(loop.size(), 2u);
  EXPECT_EQ(loop[0].first, 0x49);
  EXPECT_EQ(loop[0].end, 0x4Cu);
  EXPECT_EQ(loop[1].first, 0x50);
  EXPECT_EQ(loop[1].end, 0x54u);
  EXPECT_TRUE(addressesOfLine("prog.c", 99).empty());

  ASSERT_NE(asmLineAt(0x48), nullptr);
  EXPECT_EQ(asmLineAt(0x48)->line, 103u);
  EXPECT_EQ(programSymbols.modules[asmLineAt(0x48)->module], "prog");
  // Assembler lines are found only at their exact address. 47h lies inside the instruction at 46h
  // and gives nothing, whereas a C line would cover it.
  EXPECT_EQ(asmLineAt(0x47), nullptr);
}

TEST(CdbReader, ADamagedRecordLeavesNothingAndSaysWhere) {
  using namespace std::string_literals;
  struct Case {
    // A std::string and the s suffix keep the zero byte in the last case, where a plain literal
    // would be cut short.
    std::string text;
    size_t line;
  } cases[] = {
      {"M:prog\ngarbage\n", 2},
      {"M:prog\nL:G$main$0$0:1G0\n", 2},
      {"M:prog\nL:G$main$0$0:10000\n", 2},
      {"M:prog\nL:C$prog.c$x$0$0:10\n", 2},
      {"M:prog\nL:A$prog:10\n", 2},
      {"M:prog\nS:G$counter$0_0$0({1}SC:U\n", 2},
      {"M:prog\nS:G$counter$0_0$0({1}SC:U),\n", 2},
      {"M:prog\nF:Q$main$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n", 2},
      {"M:\n", 1},
      {"M:prog\nL:G$main$0$0:40\nM:\x01\x02\x00\x03\n"s, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ProgramSymbols symbols;
    // No length function is given here. Each text must be refused because of its records alone.
    std::optional<CdbError> error = readCdb(c.text, symbols, nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->line, c.line);
    EXPECT_FALSE(error->reason.empty());
    // The valid M record before the damaged line must be gone too, so a caller never sees part of
    // a file.
    EXPECT_TRUE(symbols.functions.empty() && symbols.asmLines.empty() && symbols.modules.empty());
  }
}

// A file cut anywhere (a copy stopped short, a full disk) reads as far as
// its records are whole, or is refused whole: never a crash, never a store
// left half filled.
TEST(CdbReader, AFileCutAnywhereReadsWholeOrNotAtAll) {
  const std::string file = kDebugFile;
  // The bounds take in both extremes, the empty file and the whole one.
  for (size_t cut = 0; cut <= file.size(); ++cut) {
    SCOPED_TRACE(cut);
    ProgramSymbols symbols;
    std::optional<CdbError> error = readCdb(std::string_view(file).substr(0, cut), symbols, lengthOf);
    if (error) {
      EXPECT_TRUE(symbols.functions.empty() && symbols.variables.empty() && symbols.sourceLines.empty() &&
                  symbols.asmLines.empty());
      // Only the last, cut line can be wrong.
      EXPECT_EQ(error->line, static_cast<size_t>(std::count(file.begin(), file.begin() + cut, '\n') + 1));
      continue;
    }
    // A cut can fall between a function's start record and its end record. Such a function may
    // still be stored, but its range must not run backwards.
    for (const ProgramFunction& function : symbols.functions) EXPECT_GE(function.end, function.start);
  }
}

}  // namespace
