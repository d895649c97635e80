// PIN: the package drawing, the cursor's path through the latch bits, what
// leaving writes to the ports, and the log lines.
#include <string>
#include <vector>

#include "pod_fixture.h"
#include "support/pod_standin.h"
#include "target/target.h"

namespace {

using namespace pod_test;

// Runs the PIN command on a virtual screen and keyboard and checks what it leaves behind: the
// drawing, the port bytes, the log lines and the exchanges with the pod. The keys are queued
// before the command starts and end in Escape, which leaves the editor and lets the command
// return. Two bytes describe a port: target.portWritten holds what was output, and the latch byte
// in target.directSpace holds the level read back, so the tests compare them separately.
class PinScreen : public PodSession {
 protected:
  // The port bytes lie 10h apart from 80h, so port 3 is read at B0h.
  static uint8_t latch(int port) { return target.directSpace[0x80 + 0x10 * port]; }
};

TEST_F(PinScreen, DrawsThePackageWithLevelsAndLatchesAndLeavesTheCursorOnThePromptRow) {
  // A5h is 10100101b: bit 1 is clear, so row 12 shows P1.1 as 0 while rows 11 and 18 show P1.0 and
  // P1.7 as 1.
  target.portWritten[1] = 0xA5;
  target.portWritten[3] = 0x00;
  // On a clear screen the 20 line ends end on row 21: the drawing starts on
  // row 1, the prompt is row 20.
  onScreen("PIN", kEscape);
  EXPECT_EQ(row(1), "                           ╔═══════ 8051 ═══════╗");
  EXPECT_EQ(row(2), "       RXD     P3.0   1 ──>║<─ 1            1 ─>║<── 1   P0.0");
  EXPECT_EQ(row(4), "       INT0*   P3.2   0 ──>║<─ 0            1 ─>║<── 1   P0.2");
  EXPECT_EQ(row(9), "       RD*     P3.7   0 ──>║<─ 0            1 ─>║<── 1   P0.7");
  EXPECT_EQ(row(10), "                           ║                    ║");
  EXPECT_EQ(row(11), "               P2.0   1 ──>║<─ 1            1 ─>║<── 1   P1.0");
  EXPECT_EQ(row(12), "               P2.1   1 ──>║<─ 1            0 ─>║<── 0   P1.1");
  EXPECT_EQ(row(18), "               P2.7   1 ──>║<─ 1            1 ─>║<── 1   P1.7");
  EXPECT_EQ(row(19), "                           ╚════════════════════╝");
  EXPECT_EQ(row(20), "Press CR and arrows to edit or ESC to exit");
  // RXD and TXD are always 1, shown inverted; everything else in the accent.
  EXPECT_EQ(roles(1, 2, 79), std::string(22, 'a') + "i" + std::string(8, 'a') + "i" + std::string(47, 'a'));
  EXPECT_EQ(roles(1, 4, 79), std::string(79, 'a'));
  EXPECT_EQ(platform::screenRow(), 20);
  EXPECT_EQ(platform::screenColumn(), 1);
}

struct EditCase {
  const char* name;
  std::string keys;
  uint8_t latches[4];  // P0..P3 afterwards, from all FFh
};

TEST_F(PinScreen, CursorKeysFollowThePackageAndEnterTogglesTheLatchBit) {
  // Package rows 1 to 8 are P3 on the left and P0 on the right, rows 9 to 16 are P2 and P1. The
  // cursor starts on left row 3, past RXD and TXD, and Enter toggles the bit, then steps down.
  // Fourteen Downs pass left row 16 and reach P0.0, so P0 becomes FEh.
  const EditCase cases[] = {
      {"Enter on the start, P3.2", kEnter, {0xFF, 0xFF, 0xFF, 0xFB}},
      {"Up on left row 3 goes to right row 16", kUp + kEnter, {0xFF, 0x7F, 0xFF, 0xFF}},
      {"Down on left row 16 goes to right row 1", repeat(kDown, 14) + kEnter, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"Enter on right row 16 goes to left row 3", kUp + kEnter + kEnter, {0xFF, 0x7F, 0xFF, 0xFB}},
      {"Right keeps the row", kRight + kEnter, {0xFB, 0xFF, 0xFF, 0xFF}},
      {"Up from right row 1 goes to left row 16", kRight + kUp + kUp + kUp + kEnter, {0xFF, 0xFF, 0x7F, 0xFF}},
      {"Left onto TXD goes to right row 16", kRight + kUp + kUp + kLeft + kEnter, {0xFF, 0x7F, 0xFF, 0xFF}},
      {"Enter twice toggles back", kEnter + kUp + kEnter, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"other keys do nothing", "q" + kEnter, {0xFF, 0xFF, 0xFF, 0xFB}},
  };
  for (const EditCase& c : cases) {
    // A new session per case puts the ports back to FFh, so toggles do not add up.
    korvel_test::startSession();
    onScreen("PIN", c.keys + kEscape);
    for (int port = 0; port < 4; ++port) {
      EXPECT_EQ(target.portWritten[port], c.latches[port]) << c.name << " P" << port;
      EXPECT_EQ(latch(port), port == 3 ? (c.latches[port] | 0x03) : c.latches[port]) << c.name << " P" << port;
    }
  }
}

TEST_F(PinScreen, DemoModeLatchesTakeTheValuesWrittenAndTheLogGetsThemAsLines) {
  target.portWritten[3] = 0x00;
  target.portWritten[0] = 0x12;
  // Enter toggles P3.2, so 00h goes out as 04h; bits 0 and 1 read as 1, which gives 07h.
  std::string log = logOf("PIN\n" + kEnter + kEscape + "\n");
  EXPECT_EQ(log,
            "demo> PIN\n"
            "write P0=12H, read P0=12H\n"
            "write P1=FFH, read P1=FFH\n"
            "write P2=FFH, read P2=FFH\n"
            "write P3=04H, read P3=07H\n"
            "demo> \n");
  EXPECT_EQ(latch(3), 0x07);
  EXPECT_EQ(target.portWritten[3], 0x04);
}

TEST_F(PinScreen, InWorkModeThePodsPinsAreReadAroundTheWrites) {
  korvel_test::attachPod();
  target.workMode = true;
  // The pod's P1 pins read back inverted: held by the hardware around it.
  korvel_test::standIn.corruptReplyTo = 0x46;
  onScreen("PIN", kEscape);
  korvel_test::detachPod();
  // Four reads precede the drawing, then leaving sends four writes and reads again. 46h answers
  // 00h both times because its FFh is inverted.
  EXPECT_EQ(korvel_test::standIn.exchanges,
            (std::vector<std::string>{"48 > FF", "45 > FF", "47 > FF", "46 > 00", "4B FF > FF", "4C FF > FF",
                                      "4D FF > FF", "4E FF > FF", "48 > FF", "45 > FF", "47 > FF", "46 > 00"}));
  EXPECT_EQ(latch(1), 0x00) << "the latch byte holds the level read";
  EXPECT_EQ(target.portWritten[1], 0xFF);
  // For P1.0 the 1 inside the package is the bit written, the 0 outside is the level read.
  EXPECT_EQ(row(11), "               P2.0   1 ──>║<─ 1            1 ─>║<── 0   P1.0");
}

}  // namespace
