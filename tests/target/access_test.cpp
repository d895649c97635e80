// The routing of the access operations between the model and the pod, the
// pod address cache, the write-through rules and the link's failures, seen
// through the exchanges a stand-in pod records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/state.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "pod/link.h"
#include "support/session.h"
#include "target/access.h"
#include "support/pod_standin.h"
#include "target/target.h"

using korvel_test::standIn;
using Exchanges = std::vector<std::string>;

namespace {

// What the screen showed since the last call.
std::string shown() {
  platform::plainViewEmitAll();
  platform::screenClear();
  return platform::plainViewTake();
}

class Access : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel_test::startSession();
    korvel_test::attachPod();
    for (int i = 0; i < 65536; ++i) {
      target.codeMemory[i] = static_cast<uint8_t>(i);
      target.dataMemory[i] = static_cast<uint8_t>(i ^ 0x55);
      standIn.code[i] = static_cast<uint8_t>(0xC0 | (i & 0x0F));
      standIn.data[i] = static_cast<uint8_t>(0xD0 | (i & 0x0F));
    }
    clearLinkFailure();
    platform::resetVirtualClock();
  }
  void TearDown() override { korvel_test::detachPod(); }

  static void workMode() { target.workMode = true; }
};

TEST_F(Access, DemoModeNeverTouchesTheLine) {
  target.codeBlockMap[4] = target.dataBlockMap[4] = true;
  EXPECT_EQ(readCodeAt(0x2001), 0x01);
  EXPECT_EQ(target.accessAddress, 0x2002);
  setAccessAddress(0x10, 0x20);
  EXPECT_TRUE(target.podAddressKnown);
  EXPECT_EQ(readDataHere(), 0x10 ^ 0x55);
  EXPECT_EQ(readDataNext(), 0x10 ^ 0x55);
  uint8_t value = 0x99;
  writeDataHere(value);
  writeDataNext(value);
  writeCodeAt(0x2000, 0x77);
  writePort(1, 0x12);
  EXPECT_EQ(readPortPins(1), 0x12);
  EXPECT_EQ(target.dataMemory[0x2011], 0x99);
  EXPECT_EQ(target.codeMemory[0x2000], 0x77);
  EXPECT_TRUE(standIn.exchanges.empty());
  EXPECT_EQ(standIn.statusReads, 0);
}

TEST_F(Access, ModelBlocksForgetThePodAddressEvenInDemoMode) {
  setAccessAddress(0x00, 0x30);
  readCodeNext();
  EXPECT_FALSE(target.podAddressKnown);
  setAccessAddress(0x00, 0x30);
  readDataHere();
  EXPECT_FALSE(target.podAddressKnown);
}

TEST_F(Access, AddressIsSentOnceForARunOfUserData) {
  workMode();
  target.dataBlockMap[2] = true;
  setAccessAddress(0x00, 0x10);
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 16; ++i) bytes.push_back(readDataNext());
  Exchanges expected = {"41 00 10 > 10"};
  for (int i = 0; i < 16; ++i) {
    expected.push_back("44 > D" + std::string(1, "0123456789ABCDEF"[i]));
    EXPECT_EQ(bytes[i], 0xD0 + i);
  }
  EXPECT_EQ(standIn.exchanges, expected);
  EXPECT_EQ(target.accessAddress, 0x1010);
  EXPECT_EQ(target.podAddress, 0x1010);
}

TEST_F(Access, LowCodeBlocksAreAlwaysTheModels) {
  workMode();
  target.codeBlockMap[0] = target.codeBlockMap[1] = target.codeBlockMap[2] = true;
  target.dataBlockMap[1] = true;
  EXPECT_EQ(readCodeAt(0x0801), 0x01);
  EXPECT_FALSE(target.codeBlockMap[0]);
  EXPECT_FALSE(target.codeBlockMap[1]);
  EXPECT_TRUE(target.codeBlockMap[2]);
  EXPECT_FALSE(target.podAddressKnown);
  // Writes clear the marks as well and leave the pod's memory alone.
  target.codeBlockMap[1] = true;
  writeCodeAt(0x0900, 0xAB);
  EXPECT_FALSE(target.codeBlockMap[1]);
  EXPECT_EQ(target.codeMemory[0x0900], 0xAB);
  // The address goes out with every setAccessAddress in work mode; no code
  // byte is read from or written to the pod.
  EXPECT_EQ(standIn.exchanges, (Exchanges{"41 01 08 > 08", "41 00 09 > 09"}));
}

TEST_F(Access, AModelAccessBetweenUserCodeReadsSendsTheAddressAgain) {
  workMode();
  target.codeBlockMap[2] = true;  // data block 2 stays the model's
  setAccessAddress(0x00, 0x10);
  EXPECT_EQ(readCodeNext(), 0xC0);
  EXPECT_EQ(readCodeNext(), 0xC1);
  readDataHere();  // the model's byte: the pod's pointer no longer counts as known
  EXPECT_EQ(readCodeNext(), 0xC2);
  EXPECT_EQ(standIn.exchanges,
            (Exchanges{"41 00 10 > 10", "43 > C0", "43 > C1", "41 02 10 > 10", "43 > C2"}));
}

TEST_F(Access, CodeWritesReachThePodOnlyWhereBothMapsSayUser) {
  workMode();
  target.codeBlockMap[2] = true;
  writeCodeAt(0x1000, 0x5A);
  EXPECT_EQ(target.codeMemory[0x1000], 0x5A);
  EXPECT_EQ(standIn.code[0x1000], 0xC0);
  target.dataBlockMap[2] = true;
  writeCodeAt(0x1001, 0x6B);
  writeCodeNext(0x7C);
  EXPECT_EQ(target.codeMemory[0x1001], 0x6B);
  EXPECT_EQ(target.codeMemory[0x1002], 0x7C);
  EXPECT_EQ(standIn.code[0x1002], 0x7C);
  EXPECT_EQ(target.podAddress, 0x1003);
  EXPECT_EQ(standIn.exchanges,
            (Exchanges{"41 00 10 > 10", "41 01 10 > 10", "4A 6B > 6B", "4A 7C > 7C"}));
}

TEST_F(Access, DataWritesStoreWhatThePodHolds) {
  workMode();
  target.dataBlockMap[3] = true;
  standIn.readOnly = true;
  setAccessAddress(0x04, 0x18);
  uint8_t value = 0x11;
  writeDataNext(value);
  EXPECT_EQ(value, 0xD4);
  EXPECT_EQ(target.dataMemory[0x1804], 0xD4);
  value = 0x22;
  writeDataHere(value);
  EXPECT_EQ(value, 0xD5);
  EXPECT_EQ(target.dataMemory[0x1805], 0xD5);
  EXPECT_EQ(target.accessAddress, 0x1805);
  EXPECT_EQ(readDataHere(), 0xD5);
  EXPECT_EQ(standIn.exchanges,
            (Exchanges{"41 04 18 > 18", "4A 11 > D4", "52 22 > D5", "51 > D5"}));
  EXPECT_FALSE(linkFailed());
  EXPECT_EQ(shown(), "");
}

TEST_F(Access, PortsInWorkMode) {
  workMode();
  standIn.pins[1] = 0x3C;
  EXPECT_EQ(readPortPins(1), 0x3C);
  EXPECT_EQ(target.directSpace[0x90], 0xFF);  // the latch is not the pins
  writePort(3, 0x00);
  EXPECT_EQ(target.directSpace[0xB0], 0x03);
  EXPECT_EQ(target.portWritten[3], 0x00);
  resetPorts();
  EXPECT_FALSE(target.podAddressKnown);
  EXPECT_EQ(standIn.exchanges, (Exchanges{"46 > 3C", "4E 03 > 03", "4B FF > FF", "4C FF > FF",
                                          "4D FF > FF", "4E FF > FF"}));
  EXPECT_EQ(target.portWritten[3], 0xFF);
}

TEST_F(Access, PortThreeKeepsItsSerialPinsInDemoMode) {
  writePort(3, 0x00);
  EXPECT_EQ(target.directSpace[0xB0], 0x03);
  EXPECT_EQ(target.portWritten[3], 0x00);
  writePort(2, 0x00);
  EXPECT_EQ(target.directSpace[0xA0], 0x00);
}

// A wrong echo is reported and the model still gets the byte.
TEST_F(Access, WrongEchoes) {
  workMode();
  target.codeBlockMap[2] = target.dataBlockMap[2] = true;

  standIn.corruptReplyTo = pod::kPortWrite + 1;
  writePort(1, 0x42);
  EXPECT_EQ(target.directSpace[0x90], 0x42);
  EXPECT_EQ(shown(), "ERROR 03: Serial link error\n");

  standIn.corruptReplyTo = pod::kWrite;
  writeCodeAt(0x1000, 0x42);
  EXPECT_EQ(target.codeMemory[0x1000], 0x42);
  EXPECT_EQ(target.podAddress, 0x1000);  // not advanced
  EXPECT_EQ(shown(), "ERROR 04: Serial link error\n");

  // An address the pod did not echo is not used: the read sends it once
  // more, then the model serves the byte; the next access sends it again.
  standIn.corruptReplyTo = pod::kSetAddress;
  EXPECT_EQ(readCodeAt(0x1005), 0x05);
  EXPECT_EQ(shown(), "ERROR 06: Serial link error\nERROR 06: Serial link error\n");
  standIn.corruptReplyTo = 0;
  EXPECT_EQ(readCodeNext(), 0xC6);
  EXPECT_EQ(standIn.exchanges.back(), "43 > C6");
  EXPECT_EQ(standIn.exchanges[standIn.exchanges.size() - 2], "41 06 10 > 10");
  EXPECT_TRUE(target.workMode);
}

// A code write whose echo was wrong leaves the pod's pointer in doubt: the
// next write sends the address again before its byte.
TEST_F(Access, ACodeWriteWithAWrongEchoSendsTheAddressAgain) {
  workMode();
  target.codeBlockMap[2] = target.dataBlockMap[2] = true;
  setAccessAddress(0x00, 0x10);
  standIn.corruptReplyTo = pod::kWrite;
  writeCodeNext(0x42);
  EXPECT_EQ(shown(), "ERROR 04: Serial link error\n");
  standIn.corruptReplyTo = 0;
  standIn.exchanges.clear();
  writeCodeNext(0x43);
  ASSERT_FALSE(standIn.exchanges.empty());
  EXPECT_EQ(standIn.exchanges.front(), "41 01 10 > 10");
  EXPECT_EQ(standIn.code[0x1001], 0x43);
  EXPECT_EQ(shown(), "");
}

// Even when the pointer it had before happens to be the address wanted, a
// pod that did not echo the address is not read from.
TEST_F(Access, AFailedAddressIsNeverUsed) {
  workMode();
  target.codeBlockMap[2] = true;
  setAccessAddress(0x00, 0x10);
  readDataHere();  // a model block: the pointer no longer counts as known
  standIn.corruptReplyTo = pod::kSetAddress;
  EXPECT_EQ(readCodeNext(), 0x00);
  EXPECT_EQ(standIn.exchanges, (Exchanges{"41 00 10 > 10", "41 00 10 > EF"}));
  EXPECT_EQ(shown(), "ERROR 06: Serial link error\n");
}

TEST_F(Access, ADeadLineDropsToDemoMode) {
  workMode();
  target.dataBlockMap[2] = true;
  standIn.silent = true;
  setAccessAddress(0x00, 0x10);
  EXPECT_FALSE(target.workMode);
  EXPECT_TRUE(linkFailed());
  EXPECT_EQ(platform::virtualDelayTotalMs(), 100u);
  EXPECT_EQ(shown(), "ERROR 06: Serial link error\n");
  EXPECT_EQ(readDataNext(), 0x55);
  EXPECT_EQ(standIn.exchanges, (Exchanges{"41 00 10 > -"}));
}

// The link itself only tells what happened; the errors and the mode are
// its caller's.
TEST_F(Access, TheLinkHandsBackWhatBecameOfAnExchange) {
  struct Case {
    const char* what;
    bool silent, transmitterStuck;
    int breakReads;
    uint8_t corruptReplyTo;
    LinkResult result;
  } cases[] = {
      {"answered as asked", false, false, 0, 0, LinkResult::Done},
      {"a wrong echo", false, false, 0, pod::kSetAddress, LinkResult::WrongReply},
      {"a break", false, false, 1, 0, LinkResult::Break},
      {"no reply", true, false, 0, 0, LinkResult::TimedOut},
      {"a stuck transmitter", false, true, 0, 0, LinkResult::TransmitterStuck},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    workMode();
    standIn.silent = c.silent;
    standIn.transmitterStuck = c.transmitterStuck;
    standIn.breakReads = c.breakReads;
    standIn.corruptReplyTo = c.corruptReplyTo;
    EXPECT_EQ(linkSetAddress(0x1234), c.result);
    EXPECT_TRUE(target.workMode);
    EXPECT_EQ(shown(), "");
  }
}

TEST_F(Access, ASilentLineMarksNoMacroLine) {
  workMode();
  standIn.silent = true;
  parseSuppressed = true;
  readPortPins(0);
  parseSuppressed = false;
  EXPECT_FALSE(linkFailed());
  EXPECT_FALSE(target.workMode);
  EXPECT_EQ(shown(), "");
}

TEST_F(Access, AStuckTransmitterEndsWorkMode) {
  workMode();
  standIn.transmitterStuck = true;
  target.dataBlockMap[2] = true;
  setAccessAddress(0x00, 0x10);
  EXPECT_FALSE(target.workMode);
  EXPECT_TRUE(linkFailed());
  EXPECT_EQ(platform::virtualDelayTotalMs(), 100u);
  EXPECT_EQ(shown(), "ERROR 05: Serial link error\nERROR 06: Serial link error\n");
  EXPECT_TRUE(standIn.exchanges.empty());
}

TEST_F(Access, ABreakGivesUpSilently) {
  workMode();
  standIn.lineBreak = true;
  EXPECT_EQ(readPortPins(2), 0xFF);
  EXPECT_TRUE(target.workMode);
  EXPECT_FALSE(linkFailed());
  EXPECT_EQ(platform::virtualDelayTotalMs(), 0u);
  EXPECT_EQ(shown(), "");
}

// A read the line broke off leaves the pod's pointer unknown: the next read
// sends the address again instead of taking the byte before the one wanted.
TEST_F(Access, ABrokenOffReadSendsTheAddressAgain) {
  workMode();
  target.dataBlockMap[2] = true;
  setAccessAddress(0x00, 0x10);
  EXPECT_EQ(readDataNext(), 0xD0);
  standIn.lineBreak = true;
  readDataNext();
  standIn.lineBreak = false;
  EXPECT_EQ(readDataNext(), 0xD2);
  EXPECT_EQ(standIn.exchanges, (Exchanges{"41 00 10 > 10", "44 > D0", "41 02 10 > 10", "44 > D2"}));
}

// A break that costs an exchange its command byte ends the exchange there.
// The data byte sent on alone would reach the pod as a command of its own:
// 4Ah is the write command, and the pod would store the next byte the host
// sends (the V of the next handshake) in the user's memory.
TEST_F(Access, AnExchangeThatLostItsCommandByteSendsNothingMore) {
  workMode();
  target.dataBlockMap[2] = true;
  setAccessAddress(0x00, 0x10);
  standIn.breakReads = 1;
  uint8_t value = pod::kWrite;
  writeDataNext(value);
  EXPECT_EQ(target.dataMemory[0x1000], pod::kWrite) << "the model is written all the same";
  EXPECT_TRUE(target.workMode) << "a break alone does not end work mode";
  linkCheck(reportError);
  ASSERT_GE(standIn.exchanges.size(), 2u);
  EXPECT_EQ(standIn.exchanges[1], "56 > -");
  EXPECT_EQ(standIn.data[0x1000], 0xD0) << "the pod's memory is untouched";
}

TEST_F(Access, StaleInputIsDiscardedBeforeTheAddress) {
  struct Case {
    int stale;
    bool failed;
  };
  for (Case c : {Case{5, false}, Case{6, true}}) {
    SetUp();
    workMode();
    for (int i = 0; i < c.stale; ++i) standIn.waiting.push_back(0xEE);
    setAccessAddress(0x34, 0x12);
    EXPECT_EQ(linkFailed(), c.failed) << c.stale;
    EXPECT_EQ(target.podAddress, 0x1234) << c.stale;
    EXPECT_TRUE(standIn.waiting.empty());
    EXPECT_EQ(shown(), "");
  }
  // More than six: the seventh byte stays and is taken for the echo.
  SetUp();
  workMode();
  for (int i = 0; i < 7; ++i) standIn.waiting.push_back(0xEE);
  setAccessAddress(0x34, 0x12);
  EXPECT_TRUE(linkFailed());
  EXPECT_EQ(shown(), "ERROR 06: Serial link error\n");
}

// The link hands the break back and leaves the mode alone; setting up the
// line for a command ends work mode on it.
TEST_F(Access, ABreakAtInitialisationEndsWorkMode) {
  workMode();
  EXPECT_EQ(linkInit(0xF7), LinkResult::Done);
  pod_access::setUpLine(0xF7);
  EXPECT_TRUE(target.workMode);
  EXPECT_FALSE(linkFailed());
  standIn.lineBreak = true;
  EXPECT_EQ(linkInit(0xF7), LinkResult::Break);
  EXPECT_TRUE(target.workMode);
  EXPECT_TRUE(linkFailed());
  clearLinkFailure();
  pod_access::setUpLine(0xF7);
  EXPECT_FALSE(target.workMode);
  EXPECT_TRUE(linkFailed());
  EXPECT_EQ(shown(), "");
}

TEST_F(Access, HandshakeFindsThePod) {
  EXPECT_TRUE(linkCheck(reportError));
  EXPECT_EQ(standIn.exchanges,
            (Exchanges{"56 > -", "3F > 21", "0D > -", "24 > -", "0D > -", "3F > 21"}));
  EXPECT_EQ(shown(), "");
}

TEST_F(Access, HandshakeWithoutAPod) {
  standIn.silent = true;
  EXPECT_FALSE(linkCheck(reportError));
  Exchanges expected;
  for (int attempt = 0; attempt < 2; ++attempt) {
    expected.push_back("56 > -");
    for (int probe = 0; probe < 11; ++probe) expected.push_back("3F > -");
  }
  expected.push_back("3F > -");
  EXPECT_EQ(standIn.exchanges, expected);
  // Two attempts of 1400 ms, 500 after the error, the final probe with its
  // receive time-out, and the closing second.
  EXPECT_EQ(platform::virtualDelayTotalMs(), 2 * 1400u + 500 + 300 + 1000);
  EXPECT_EQ(shown(), "ERROR 01: Serial link error\n");
}

// Each byte the transmitter does not take is a 05h as it happens, so the
// handshake's 01h stands between the two attempts' bytes and the last probe.
TEST_F(Access, HandshakeWithAStuckTransmitter) {
  standIn.transmitterStuck = true;
  EXPECT_FALSE(linkCheck(reportError));
  const std::string stuck = "ERROR 05: Serial link error\n";
  std::string expected;
  for (int send = 0; send < 2 * 12; ++send) expected += stuck;
  expected += "ERROR 01: Serial link error\n" + stuck;
  EXPECT_EQ(shown(), expected);
  EXPECT_TRUE(standIn.exchanges.empty());
}

TEST_F(Access, HandshakeWithAPodThatAnswersLate) {
  const struct {
    const char* name;
    int probesUnanswered;
    Exchanges sent;
    const char* shown;
    uint64_t delayMs;
  } cases[] = {
      // From the third probe on: a late answer, then $ and CR without pauses.
      {"late", 2,
       {"56 > -", "3F > -", "3F > -", "3F > 21", "24 > -", "0D > -", "3F > 21"},
       "", 600 + 1000 + 200 + 1000},
      // Only in the second attempt: the error is reported, but the final
      // probe is what decides.
      {"second attempt", 12,
       {"56 > -", "3F > -", "3F > -", "3F > -", "3F > -", "3F > -", "3F > -", "3F > -", "3F > -", "3F > -",
        "3F > -", "3F > -", "56 > -", "3F > -", "3F > 21", "3F > 21"},
       "ERROR 01: Serial link error\n", 1400 + 500 + 500 + 200 + 1000},
  };
  for (const auto& c : cases) {
    korvel_test::attachPod();
    standIn.probesUnanswered = c.probesUnanswered;
    platform::resetVirtualClock();
    EXPECT_TRUE(linkCheck(reportError)) << c.name;
    EXPECT_EQ(standIn.exchanges, c.sent) << c.name;
    EXPECT_EQ(platform::virtualDelayTotalMs(), c.delayMs) << c.name;
    EXPECT_EQ(shown(), c.shown) << c.name;
  }
}

}  // namespace
