// BAUD: the speed menu, the fixed speeds and the search over all four,
// against the in-process pod and against a silent line, and the block maps
// each outcome leaves.
#include <string>
#include <vector>

#include "pod/link.h"
#include "pod_fixture.h"
#include "platform/serial.h"
#include "support/pod_standin.h"
#include "target/target.h"

namespace {

using namespace pod_test;
using korvel_test::standIn;
using Exchanges = std::vector<std::string>;

// A line with nothing on it: it records the settings made and the bytes
// sent, and never answers.
struct SilentLine {
  // The parameter bytes in the order the line was set up, one entry per attempt at a speed.
  std::vector<int> settings;
  std::vector<int> sent;
  bool escapeAfterFirstSetting = false;  // the user presses ESC meanwhile
};
// The functions of the device below capture nothing, so the record they write to has to be a
// global.
SilentLine silent;

// The status reports an empty transmitter and never any data, so senders go ahead while a wait for
// an answer runs out.
const platform::SerialDevice kSilentDevice = {
    [](uint8_t parameterByte) {
      silent.settings.push_back(parameterByte);
      // The key is queued while the first speed is being set, which is after the command has
      // begun. The flag is cleared at once, so later settings add no further ESC.
      if (silent.escapeAfterFirstSetting) platform::pushKeys(kEscape);
      silent.escapeAfterFirstSetting = false;
    },
    [] { return platform::kLineTransmitterEmpty; },
    [](uint8_t byte) { silent.sent.push_back(byte); },
    [] { return uint8_t{0}; },
};

class Baud : public PodSession {
 protected:
  // The attached device is global and would otherwise still be in place for the next test.
  void TearDown() override { platform::serialAttach(nullptr); }
  static void attachSilentLine() {
    // Starts with an empty record, so a loop over several cases sees just the traffic of its own.
    silent = SilentLine{};
    platform::serialAttach(&kSilentDevice);
  }
  // Code blocks 0 and 1 are never the user's.
  static void expectMaps(bool user) {
    for (int block = 0; block < kBlockCount; ++block) {
      EXPECT_EQ(target.codeBlockMap[block], user && block >= 2) << "code block " << block;
      EXPECT_EQ(target.dataBlockMap[block], user) << "data block " << block;
    }
  }
};

// What linkCheck sends to a line that never answers: V and eleven probes,
// twice, then the final probe.
std::vector<int> unansweredHandshake() {
  // That makes 12 bytes per attempt and 25 in all.
  std::vector<int> bytes;
  for (int attempt = 0; attempt < 2; ++attempt) {
    bytes.push_back(pod::kWakeUp);
    bytes.insert(bytes.end(), 11, pod::kProbe);
  }
  bytes.push_back(pod::kProbe);
  return bytes;
}

TEST_F(Baud, AFixedSpeedWithThePodGivesWorkModeAndAllUserMaps) {
  korvel_test::attachPod();
  EXPECT_EQ(korvel_test::run("BAUD 1200\nREGS\n"),
            "demo> BAUD 1200\n"
            "work> REGS\n"
            "BANK 00   R0= 00H R1= 00H R2= 00H R3= 00H R4= 00H R5= 00H R6= 00H R7= 00H\n");
  EXPECT_TRUE(target.workMode);
  expectMaps(true);
  // Each entry is the bytes sent, then the answer, in hex, with a dash for none. The first probe
  // (3F) is answered by 21, so the other ten are not sent. REGS adds no exchange of its own.
  EXPECT_EQ(standIn.exchanges, (Exchanges{"56 > -", "3F > 21", "0D > -", "24 > -", "0D > -", "3F > 21"}));
}

// An H after the number is accepted, while the next test has a T refused.
TEST_F(Baud, EachSpeedSetsItsParameterByteAndASilentLineEndsInDemoMode) {
  const struct {
    const char* line;
    int parameterByte;
  } cases[] = {{"BAUD 1200", 0x97}, {"BAUD 2400", 0xB7}, {"BAUD 4800H", 0xD7}, {"BAUD 9600", 0xF7}};
  for (const auto& c : cases) {
    korvel_test::startSession();
    attachSilentLine();
    EXPECT_EQ(korvel_test::output(std::string(c.line) + "\n"), "ERROR 01: Serial link error\n") << c.line;
    // A fixed speed is set once. When it fails, the command does not go on to another speed.
    EXPECT_EQ(silent.settings, std::vector<int>{c.parameterByte}) << c.line;
    EXPECT_EQ(silent.sent, unansweredHandshake()) << c.line;
    EXPECT_FALSE(target.workMode);
    expectMaps(false);
  }
}

TEST_F(Baud, UnknownFormsAreSyntaxErrorsThatSendNothingButStillRewriteTheMaps) {
  for (const char* line : {"BAUD 300", "BAUD 1200T", "BAUD A", "BAUD XYZ", "BAUD 0"}) {
    korvel_test::startSession();
    // The maps follow the mode in force when the command ends. Block 5 alone is set beforehand, so
    // that finding all blocks set proves a rewrite and not a leftover.
    attachSilentLine();
    // Work mode with a layout of the user's own: the maps become all-user.
    target.workMode = true;
    target.dataBlockMap[5] = true;
    EXPECT_EQ(korvel_test::output(std::string(line) + "\n"), "ERROR 80: Syntax error\n") << line;
    EXPECT_TRUE(silent.settings.empty() && silent.sent.empty()) << line;
    EXPECT_TRUE(target.workMode);
    expectMaps(true);
  }
}

// Every failed speed prints its own error line, and the search ends after 9600 without starting
// over. With the pod attached, 1200 answers, so the other speeds are neither printed nor tried.
TEST_F(Baud, TheSearchTriesEverySpeedInTurnUntilOneAnswers) {
  attachSilentLine();
  EXPECT_EQ(korvel_test::output("BAUD AUTO\n"),
            "BAUD 1200\nERROR 01: Serial link error\n"
            "BAUD 2400\nERROR 01: Serial link error\n"
            "BAUD 4800\nERROR 01: Serial link error\n"
            "BAUD 9600\nERROR 01: Serial link error\n");
  EXPECT_EQ(silent.settings, (std::vector<int>{0x97, 0xB7, 0xD7, 0xF7}));
  expectMaps(false);

  korvel_test::attachPod();
  EXPECT_EQ(korvel_test::output("BAUD AUTO\n"), "BAUD 1200\n");
  EXPECT_TRUE(target.workMode);
  expectMaps(true);
}

// ESC arrives during the first speed, yet that handshake still runs to its error. The key is
// looked at between speeds, so one setting is recorded. AU is enough to mean AUTO.
TEST_F(Baud, EscapeStopsTheSearchBeforeTheNextSpeed) {
  attachSilentLine();
  silent.escapeAfterFirstSetting = true;
  EXPECT_EQ(korvel_test::output("BAUD AU\n"), "BAUD 1200\nERROR 01: Serial link error\n");
  EXPECT_EQ(silent.settings, std::vector<int>{0x97});
  expectMaps(false);
}

TEST_F(Baud, TheMenuIsDrawnUnderTheLineWithTheSelectionHighlighted) {
  attachSilentLine();
  // Only Right queued: the end of the input then reads as ESC.
  onScreen("BAUD", kRight);
  EXPECT_EQ(row(1), "╔═════════════════╤══════════════════════════╗");
  EXPECT_EQ(row(2), "║   Baud rate     │ 1200 2400 4800 9600 None ║");
  EXPECT_EQ(row(3), "╚═════════════════╧══════════════════════════╝");
  EXPECT_EQ(row(4), "") << "the prompt is taken away";
  // roles gives one letter per cell, 'l' for the highlighted choice and 'a' for the accent. The
  // box is 46 wide and None stands at columns 41 to 44: 40 cells before it, 2 after.
  EXPECT_EQ(roles(1, 2, 46), std::string(40, 'a') + "llll" + "aa") << "ESC: None stays shown as chosen";
  // Right had moved the highlight to 1200, whose four cells start at column 21. The other choices
  // follow every five columns.
  EXPECT_EQ(roles(21, 2, 4), "aaaa") << "ESC puts 1200 back in the accent";
  EXPECT_FALSE(target.workMode);
  EXPECT_TRUE(silent.settings.empty());
}

// The selection starts on None, and the five choices form a ring: 1200, 2400, 4800, 9600, None.
// Two steps left from None therefore give 4800, and so do three to the right. Up and Down do not
// step but jump to None.
TEST_F(Baud, MenuKeysMoveTheSelectionAndEnterTakesIt) {
  const struct {
    const char* name;
    std::string keys;
    const char* chosen;
    int parameterByte;  // 0: none
  } cases[] = {
      {"Enter at once", kEnter, "None", 0},
      {"Right from None wraps to 1200", kRight + kEnter, "1200", 0x97},
      {"Left from None", kLeft + kEnter, "9600", 0xF7},
      {"Left on 1200 goes to None", kRight + kLeft + kEnter, "None", 0},
      {"two to the right", kRight + kRight + kEnter, "2400", 0xB7},
      {"Up goes to None", kRight + kRight + kUp + kEnter, "None", 0},
      {"Down goes to None", kLeft + kDown + kEnter, "None", 0},
      {"ESC chooses None", kRight + kEscape, "None", 0},
      {"other keys are ignored", "x9" + kRight + kRight + kRight + kEnter, "4800", 0xD7},
      {"a line feed is Enter", kLeft + kLeft + "\n", "4800", 0xD7},
  };
  for (const auto& c : cases) {
    korvel_test::startSession();
    attachSilentLine();
    std::string log = logOf("BAUD\n" + c.keys);
    std::string expected = std::string("demo> BAUD\nBAUD ") + c.chosen + "\n";
    // Compares just the beginning of the log, since a chosen speed is followed by the link error
    // of the silent line.
    EXPECT_EQ(log.substr(0, expected.size()), expected) << c.name;
    EXPECT_EQ(silent.settings, c.parameterByte ? std::vector<int>{c.parameterByte} : std::vector<int>{}) << c.name;
    EXPECT_EQ(silent.sent.empty(), c.parameterByte == 0) << c.name << ": the handshake runs for a speed only";
  }
}

TEST_F(Baud, TheMenuShowsWhileTheScreenIsOffAndConnectsThePod) {
  korvel_test::attachPod();
  // The menu has to appear even with output switched off, because the user must see what to
  // choose. The setting must be back to off afterwards.
  screenOutput = false;
  onScreen("BAUD", kRight + kRight + kRight + kEnter);
  EXPECT_FALSE(screenOutput) << "restored";
  EXPECT_EQ(row(2), "║   Baud rate     │ 1200 2400 4800 9600 None ║");
  // Three steps right from None reach 4800, at columns 31 to 34.
  EXPECT_EQ(roles(31, 2, 4), "llll");
  EXPECT_TRUE(target.workMode);
  expectMaps(true);
}

TEST_F(Baud, AgainInWorkModeReplacesTheLayoutByTheOutcome) {
  korvel_test::attachPod();
  // Takes one block out of each map, so that the next BAUD has something to put back in both.
  korvel_test::run("BAUD 9600\nMAP DATA 3 = OFF\nMAP CODE 4 = OFF\n");
  EXPECT_FALSE(target.dataBlockMap[3]);
  korvel_test::run("BAUD 9600\n");
  expectMaps(true);
  // A failed handshake also ends a work mode that was already running and takes all blocks away
  // from the user.
  standIn.silent = true;  // unplugged
  EXPECT_EQ(korvel_test::run("BAUD 9600\n"), "work> BAUD 9600\nERROR 01: Serial link error\n");
  EXPECT_FALSE(target.workMode);
  expectMaps(false);
}

TEST_F(Baud, AfterTheHandshakeTheNextAccessSendsItsAddressAgain) {
  korvel_test::attachPod();
  korvel_test::run("BAUD 9600\nDDUMP 1000\n");
  // Forgets the first dump, so that the checks below see the second run alone.
  standIn.exchanges.clear();
  // A pod met again by the handshake may have started afresh: where its
  // pointer stands is not known any more.
  korvel_test::run("BAUD 9600\nDDUMP 1000\n");
  // Guards the index below, which would wrap around on a list shorter than two.
  ASSERT_GE(standIn.exchanges.size(), 2u);
  // The handshake's exchanges come first, so the dump is found by counting from the end. Address
  // 1000 goes out low byte first, as 00 10 after the 41, and the read follows it. Had the old
  // pointer been relied on, the address exchange would be absent.
  EXPECT_EQ(standIn.exchanges[standIn.exchanges.size() - 2], "41 00 10 > 10");
  EXPECT_EQ(standIn.exchanges.back(), "51 > 00");
}

}  // namespace
