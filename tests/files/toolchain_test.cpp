// Object files written by a real toolchain: sdcc's OMF-51 output of a build
// must load to exactly the bytes of the Intel HEX file of the same build,
// and so must that Intel HEX file itself; as31's Intel HEX loads too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/session.h"
#include "target/target.h"

namespace {

using korvel_test::output;
using korvel_test::readFile;
using korvel_test::workDirectory;
using korvel_test::writeFile;

// A program with code in several segments, a constant table and enough
// functions that the compiler writes line numbers and symbols of every kind.
constexpr char kProgram[] = R"(
__xdata unsigned char buffer[32];
unsigned char counter;
static const unsigned char table[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
static unsigned char pick(unsigned char k) {
  switch (k & 7) {
    case 0: return 0x11; case 1: return 0x22; case 2: return 0x33; case 3: return 0x44;
    case 4: return 0x55; case 5: return 0x66; default: return table[k & 15];
  }
}
int add(int a, int b) { return a + b; }
long scale(long v) { return v * 37 / 5; }
void main(void) {
  unsigned char i;
  for (i = 0; i < 32; i++) { buffer[i] = pick(i) + counter; counter++; }
  while (1) { counter = (unsigned char)add(counter, (int)scale(3)); }
}
)";

bool sdccAvailable() { return std::system("sdcc -v >/dev/null 2>&1") == 0; }

// Bytes by address from an Intel HEX file (data records only).
std::map<uint16_t, uint8_t> hexFileBytes(const std::string& text) {
  std::map<uint16_t, uint8_t> bytes;
  std::istringstream lines(text);
  std::string line;
  auto byteAt = [&](size_t index) { return static_cast<uint8_t>(std::stoi(line.substr(1 + 2 * index, 2), nullptr, 16)); };
  while (std::getline(lines, line)) {
    if (line.size() < 11 || line[0] != ':') continue;
    uint8_t count = byteAt(0);
    uint16_t address = static_cast<uint16_t>(byteAt(1) << 8 | byteAt(2));
    if (byteAt(3) != 0) continue;
    for (uint8_t i = 0; i < count; ++i) bytes[static_cast<uint16_t>(address + i)] = byteAt(4 + i);
  }
  return bytes;
}

// Whether the object file holds a debug-item record (12h) of line numbers
// (definition type 3), whose entries are laid out unlike symbols.
bool hasLineNumberItems(const std::string& file) {
  size_t at = 0;
  while (at + 4 <= file.size()) {
    if (static_cast<uint8_t>(file[at]) == 0x12 && file[at + 3] == 3) return true;
    at += 3 + (static_cast<uint8_t>(file[at + 1]) | static_cast<uint8_t>(file[at + 2]) << 8);
  }
  return false;
}

TEST(Toolchain, SdccObjectFileLoadsTheBytesOfItsHexFile) {
  if (!sdccAvailable()) {
    if (std::getenv("CI")) FAIL() << "sdcc is needed for this test (Debian package sdcc)";
    GTEST_SKIP() << "sdcc is not installed";
  }
  // The small model at address 0 into code memory; the large model placed
  // high (content records far from 0, library modules linked in) into
  // external data memory.
  const struct {
    const char* options;
    const char* command;
    const uint8_t* memory;
  } builds[] = {
      {"", "LOAD PROG.OMF\n", target.codeMemory},
      {"--model-large --code-loc 0xC000", "XLOAD PROG.OMF\n", target.dataMemory},
  };
  for (const auto& build : builds) {
    SCOPED_TRACE(build.command);
    korvel_test::startSession();
    writeFile(workDirectory() + "/prog.c", kProgram);
    ASSERT_EQ(std::system((std::string("sdcc -mmcs51 --debug ") + build.options + " prog.c >sdcc.out 2>&1").c_str()), 0)
        << readFile(workDirectory() + "/sdcc.out");
    std::map<uint16_t, uint8_t> expected = hexFileBytes(readFile(workDirectory() + "/prog.ihx"));
    ASSERT_GT(expected.size(), 100u);
    ASSERT_TRUE(hasLineNumberItems(readFile(workDirectory() + "/prog.omf")));

    std::memset(target.codeMemory, 0xA5, sizeof target.codeMemory);
    std::memset(target.dataMemory, 0xA5, sizeof target.dataMemory);
    std::string shown = output(build.command);
    EXPECT_EQ(shown.find("ERROR"), std::string::npos) << shown;
    EXPECT_EQ(shown.rfind("Please, wait...   Load ", 0), 0u) << shown;
    for (int address = 0; address < 0x10000; ++address) {
      auto found = expected.find(static_cast<uint16_t>(address));
      uint8_t want = found == expected.end() ? 0xA5 : found->second;
      ASSERT_EQ(build.memory[address], want) << "address " << address;
    }

    // The Intel HEX file of the same build loads the same bytes.
    std::vector<uint8_t> fromObjectFile(build.memory, build.memory + 0x10000);
    std::memset(target.codeMemory, 0xA5, sizeof target.codeMemory);
    std::memset(target.dataMemory, 0xA5, sizeof target.dataMemory);
    std::string hexCommand = std::string(build.command).replace(std::string(build.command).find(".OMF"), 4, ".IHX");
    shown = output(hexCommand);
    EXPECT_EQ(shown.find("ERROR"), std::string::npos) << shown;
    for (int address = 0; address < 0x10000; ++address)
      ASSERT_EQ(build.memory[address], fromObjectFile[address]) << "address " << address;
  }
}

// as31's Intel HEX loads as srec_cat reads it.
TEST(Toolchain, As31HexFileLoads) {
  for (const char* tool : {"as31", "srec_cat"}) {
    if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0) {
      if (std::getenv("CI")) FAIL() << tool << " is needed for this test (Debian packages as31, srecord)";
      GTEST_SKIP() << tool << " is not installed";
    }
  }
  korvel_test::startSession();
  writeFile(workDirectory() + "/prog.asm",
            "\t.org 0\n\tljmp start\n\t.org 0100h\nstart:\tmov a,#12h\n\tmov dptr,#table\n"
            "\tmovc a,@a+dptr\n\tsjmp start\ntable:\t.db 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18\n");
  ASSERT_EQ(std::system(("cd " + workDirectory() + " && as31 prog.asm >as31.out 2>&1 && "
                         "srec_cat prog.hex -intel -o prog.bin -binary").c_str()),
            0)
      << readFile(workDirectory() + "/as31.out");
  std::string image = readFile(workDirectory() + "/prog.bin");
  ASSERT_GT(image.size(), 0x110u);
  std::memset(target.codeMemory, 0xA5, sizeof target.codeMemory);
  std::string shown = output("LOAD PROG.HEX\n");
  EXPECT_EQ(shown.find("ERROR"), std::string::npos) << shown;
  for (size_t address = 0; address < image.size(); ++address) {
    // srec_cat fills the holes of the image with 00h: LOAD leaves them.
    uint8_t want = static_cast<uint8_t>(image[address]);
    if (address >= 3 && address < 0x100) want = 0xA5;
    ASSERT_EQ(target.codeMemory[address], want) << "address " << address;
  }
}

}  // namespace
