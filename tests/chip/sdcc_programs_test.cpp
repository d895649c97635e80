// C programs built with sdcc's defaults (no --iram-size: the start-up code
// clears internal RAM up to FFh through @R0) run in the 8052 model. Each
// program ends by writing 55h to P2, where a value breakpoint stops it.
// The expected results are the C programs' own: what a host build of the
// same printf prints, the tick count the handler stops at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "exec/chip.h"
#include "exec/uart.h"
#include "support/session.h"
#include "support/shell.h"
#include "target/target.h"

using korvel_test::output;

namespace {

class SdccPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("sdcc -v >/dev/null 2>&1") != 0) {
      if (std::getenv("CI")) FAIL() << "sdcc is needed for this test (Debian package sdcc)";
      GTEST_SKIP() << "sdcc is not installed";
    }
    korvel_test::startSession();
  }

  // Builds tests/chip/programs/name.c in the session's directory and loads
  // it into the 8052 model, with the breakpoint on P2 = 55h.
  void build(const std::string& name) {
    const std::string source = std::string(KORVEL_SOURCE_DIR) + "/tests/chip/programs/" + name + ".c";
    const std::string command = "cd " + korvel_test::shellQuote(korvel_test::workDirectory()) +
                                " && sdcc -mmcs51 -o " + name + ".ihx " + korvel_test::shellQuote(source) +
                                " >sdcc.out 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << korvel_test::readFile(korvel_test::workDirectory() + "/sdcc.out");
    const std::string loaded = output("CHIP 8052\nLOAD " + name + ".IHX\nBRV P2\nBRV EQUAL=55\nBRV ON\n");
    ASSERT_NE(loaded.find("Load code segment"), std::string::npos) << loaded;
  }
};

TEST_F(SdccPrograms, ATimerInterruptCountsTicks) {
  build("ticks");
  const std::string shown = output("GO 0\n");
  EXPECT_NE(shown.find("Meet Break"), std::string::npos) << shown;
  EXPECT_EQ(target.directSpace[0x90], 50);  // P1 = ticks
  // Fifty periods of 200 machine cycles, and the start-up code before.
  EXPECT_GE(target.machineCycles, 50u * 200u);
  EXPECT_LT(target.machineCycles, 50u * 200u + 2000u);
  EXPECT_EQ(target.directSpace[0x81] < 0x80, true);
}

TEST_F(SdccPrograms, PrintfThroughPutchar) {
  build("hello");
  output("GO 0\n");
  char expected[64];
  std::snprintf(expected, sizeof expected, "Hello %d %s %x\n", 42, "from the 8052", 0xBEEF);
  EXPECT_EQ(uartOutput(), expected);
  EXPECT_EQ(output("UART\n"), expected);
}

TEST_F(SdccPrograms, AnEchoOfSerialInput) {
  build("echo");
  output("UART SEND hello, World.\n");
  output("GO 0\n");
  EXPECT_EQ(uartOutput(), "HELLO, WORLD");
}

TEST_F(SdccPrograms, TheCoreModelLosesSpToTheStartUpCode) {
  build("hello");
  // The start-up code's clear of 80h-FFh reaches the SFRs there.
  const std::string shown = output("CHIP CORE\nBRV SP\nBRV EQUAL=0\nGO 0\n");
  EXPECT_NE(shown.find("Meet Break"), std::string::npos) << shown;
  EXPECT_EQ(target.directSpace[0x81], 0x00);
}

}  // namespace
