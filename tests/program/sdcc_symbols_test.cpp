// The names and C lines of a program built by sdcc, read from its .cdb
// beside the object file, checked against the compiler's own listing (.rst)
// and the linker's map.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "program/program_symbols.h"
#include "support/session.h"
#include "target/target.h"

namespace {

using korvel_test::output;
using korvel_test::readFile;
using korvel_test::workDirectory;
using korvel_test::writeFile;

// The variables cover external, internal and code memory, and pick, table and calls are static, so
// the symbol reader meets several kinds of record.
constexpr char kProgram[] = R"(__xdata unsigned char buffer[32];
unsigned char counter;
__idata unsigned char ibuf[4];
static const unsigned char table[] = {1, 2, 3, 4};
static unsigned char pick(unsigned char k) {
  static unsigned char calls;
  calls++;
  return table[k & 3];
}
// One line per function at least: sdcc gives the first and the last line
// record of a function one label name, and the .cdb keeps only the last.
int add(int a, int b) {
  return a + b;
}
void main(void) {
  unsigned char i;
  for (i = 0; i < 32; i++) {
    buffer[i] = pick(i) + counter;
    counter++;
  }
  while (1) { counter = (unsigned char)add(counter, 3); }
}
)";

bool haveSdcc() {
  // Status 0 means the shell found sdcc and it ran.
  if (std::system("sdcc -v >/dev/null 2>&1") == 0) return true;
  // Under CI a missing compiler counts as a failure: ADD_FAILURE records it and goes on, and the
  // caller's later skip does not erase it.
  if (std::getenv("CI")) ADD_FAILURE() << "sdcc is needed for this test (Debian package sdcc)";
  return false;
}

void build(const std::string& options) {
  writeFile(workDirectory() + "/prog.c", kProgram);
  // The cd comes first because sdcc writes its output files to the current directory, where LOAD
  // and the readers below look for them.
  std::string command = "cd " + workDirectory() + " && sdcc -mmcs51 --debug " + options + " prog.c >sdcc.out 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << readFile(workDirectory() + "/sdcc.out");
}

// The linker map's addresses of the module's globals, by C name.
std::map<std::string, uint16_t> mapAddresses() {
  std::map<std::string, uint16_t> addresses;
  std::istringstream lines(readFile(workDirectory() + "/prog.map"));
  // The underscore sdcc puts before C names stays outside the capture: "  00000062  _main  prog"
  // gives main = 0062h.
  std::regex entry(R"(^\S*\s+([0-9A-F]{8})\s+_(\w+)\s+prog\s*$)");
  std::smatch match;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_match(line, match, entry))
      addresses[match[2]] = static_cast<uint16_t>(std::stoul(match[1], nullptr, 16));
  return addresses;
}

// Every C line the listing names, with the address of the first instruction
// after its comment.
std::multimap<uint32_t, uint16_t> listingLines() {
  std::multimap<uint32_t, uint16_t> found;
  std::istringstream lines(readFile(workDirectory() + "/prog.rst"));
  std::regex comment(R"(;\s*prog\.c:(\d+):)");
  std::regex code(R"(^\s+([0-9A-F]{6}) ([0-9A-F]{2} )+\s*\[)");
  // Line numbers seen since the last instruction. Several comments may precede one instruction,
  // and then all of them get its address.
  std::vector<uint32_t> waiting;
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, match, comment)) {
      waiting.push_back(static_cast<uint32_t>(std::stoul(match[1])));
    } else if (std::regex_search(line, match, code)) {
      for (uint32_t number : waiting) found.emplace(number, static_cast<uint16_t>(std::stoul(match[1], nullptr, 16)));
      // Once cleared, further instructions of the same C line add nothing until its comment
      // appears again, which gives that line a second entry.
      waiting.clear();
    }
  }
  return found;
}

TEST(SdccSymbols, NamesAndCLinesOfABuiltProgram) {
  if (!haveSdcc()) GTEST_SKIP() << "sdcc is not installed";
  // The second build moves the code to 4000h and variables without a memory keyword to external
  // RAM, so addresses that are right only for the defaults would fail.
  for (const char* options : {"", "--model-large --code-loc 0x4000"}) {
    SCOPED_TRACE(options);
    korvel_test::startSession();
    build(options);
    std::string shown = output("LOAD PROG.OMF\n");
    EXPECT_NE(shown.find("\nProgram symbols: 3 functions, "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("ERROR"), std::string::npos) << shown;

    std::map<std::string, uint16_t> map = mapAddresses();
    for (const char* name : {"main", "add", "counter", "buffer", "ibuf"}) {
      SCOPED_TRACE(name);
      // Checked first because map[name] would insert a missing name with address 0.
      ASSERT_TRUE(map.count(name));
      EXPECT_EQ(addressOfName(name), map[name]);
    }
    // Only variables with a fixed space are checked here; that of counter depends on the memory
    // model.
    EXPECT_EQ(variableNamed("buffer")->space, MemorySpace::Xdata);
    EXPECT_EQ(variableNamed("ibuf")->space, MemorySpace::Idata);
    EXPECT_EQ(variableNamed("table")->space, MemorySpace::Code);
    EXPECT_EQ(functionNamed("pick")->isStatic, true);
    // Each function ends with its RET, just before the next one starts.
    for (const ProgramFunction& function : programSymbols.functions) {
      SCOPED_TRACE(function.name);
      // The end address is inclusive: it is that of the one-byte RET (22h) itself.
      EXPECT_EQ(target.codeMemory[function.end], 0x22);
      EXPECT_EQ(functionAt(function.end), &function);
      EXPECT_NE(functionAt(static_cast<uint16_t>(function.end + 1)), &function);
    }

    std::multimap<uint32_t, uint16_t> listed = listingLines();
    // Without a minimum, a listing the patterns no longer match would leave the loop below empty
    // and the test passing.
    ASSERT_GE(listed.size(), 8u);
    for (auto [line, address] : listed) {
      SCOPED_TRACE(testing::Message() << "prog.c:" << line << " at " << std::hex << address);
      bool starts = false;
      // A C line can own several ranges, as a for line does with its set-up and its step, so one
      // range starting here is enough.
      for (const AddressRange& range : addressesOfLine("prog.c", line)) starts |= range.first == address;
      EXPECT_TRUE(starts);
      EXPECT_TRUE(startsSourceLine(address));
      // The line number is not compared, since two C lines can start at one address and only one
      // is returned.
      ASSERT_NE(sourceLineAt(address), nullptr);
    }
  }
}

}  // namespace
