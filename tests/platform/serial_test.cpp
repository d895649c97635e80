// COM1 on a host device, end to end over a pseudo-terminal pair: the test
// holds the master side, KORVEL_COM1 names the slave side.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/serial.h"

namespace {

struct PseudoTerminal {
  int master = -1;
  std::string slaveName;
  PseudoTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slaveName = ptsname(master);
  }
  ~PseudoTerminal() {
    if (master >= 0) close(master);
  }
};

// Line status once data is ready, or after about a second without.
uint8_t statusWhenReady() {
  uint8_t status = 0;
  for (int i = 0; i < 200 && !((status = platform::serialLineStatus()) & platform::kLineDataReady); ++i)
    usleep(5000);
  return status;
}

std::string readMaster(int master, size_t count) {
  std::string got;
  while (got.size() < count) {
    pollfd poller{master, POLLIN, 0};
    if (poll(&poller, 1, 1000) <= 0) break;
    char buffer[64];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

class SerialDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(pty.slaveName.empty());
    setenv("KORVEL_COM1", pty.slaveName.c_str(), 1);
  }
  void TearDown() override { unsetenv("KORVEL_COM1"); }
  PseudoTerminal pty;
};

TEST_F(SerialDeviceTest, ParameterByteSetsSpeedAndEightDataBitsNoParityTwoStopBits) {
  const struct {
    uint8_t parameterByte;
    speed_t speed;
  } cases[] = {{0x97, B1200}, {0xB7, B2400}, {0xD7, B4800}, {0xF7, B9600}};
  for (const auto& c : cases) {
    platform::serialInit(c.parameterByte);
    termios modes;
    ASSERT_EQ(tcgetattr(pty.master, &modes), 0);  // the master reports the slave's settings
    EXPECT_EQ(cfgetispeed(&modes), c.speed) << int(c.parameterByte);
    EXPECT_EQ(cfgetospeed(&modes), c.speed) << int(c.parameterByte);
    EXPECT_EQ(modes.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(modes.c_cflag & CSTOPB);
    EXPECT_FALSE(modes.c_cflag & PARENB);
    EXPECT_FALSE(modes.c_lflag & (ICANON | ECHO | ISIG)) << "raw";
    EXPECT_FALSE(modes.c_oflag & OPOST) << "raw";
  }
}

TEST_F(SerialDeviceTest, BytesTravelBothWaysUnchanged) {
  platform::serialInit(0xF7);
  EXPECT_EQ(platform::serialLineStatus(), platform::kLineTransmitterEmpty) << "nothing received yet";

  // 0xFF, 0x00, CR and LF are data like any other byte.
  const std::string sent("\x41\xFF\x00\r\n\x7F", 6);
  ASSERT_EQ(write(pty.master, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  std::string got;
  while (got.size() < sent.size() && (statusWhenReady() & platform::kLineDataReady))
    got += static_cast<char>(platform::serialReceive());
  EXPECT_EQ(got, sent);
  EXPECT_FALSE(platform::serialLineStatus() & platform::kLineDataReady);

  for (unsigned char byte : std::string("\x56\xFF\n\x00", 4)) platform::serialSend(byte);
  EXPECT_EQ(readMaster(pty.master, 4), std::string("\x56\xFF\n\x00", 4));
}

TEST_F(SerialDeviceTest, BlockingReceiveTakesAWaitingByteOrTimesOut) {
  platform::serialInit(0x97);
  ASSERT_EQ(write(pty.master, "\x24", 1), 1);
  EXPECT_EQ(platform::serialBlockingReceive(), 0x24);
  EXPECT_EQ(platform::serialBlockingReceive(), -1);
}

// The line stays open from one BAUD to the next, and the host keeps what
// arrives meanwhile (a PC's UART kept one byte): a pod's sign-on text or
// the noise of a cable plugged in would be taken for the handshake's
// answers, BAUD after BAUD.
TEST_F(SerialDeviceTest, WhatArrivedBeforeTheLineIsSetUpAgainIsDropped) {
  platform::serialInit(0xF7);
  const std::string noise(100, '\x55');
  ASSERT_EQ(write(pty.master, noise.data(), noise.size()), static_cast<ssize_t>(noise.size()));
  pollfd arrived{open(pty.slaveName.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK), POLLIN, 0};
  ASSERT_GE(arrived.fd, 0);
  EXPECT_EQ(poll(&arrived, 1, 1000), 1) << "the noise has reached the line";
  close(arrived.fd);
  platform::serialInit(0xF7);
  EXPECT_EQ(platform::serialLineStatus(), platform::kLineTransmitterEmpty);
  ASSERT_EQ(write(pty.master, "!", 1), 1);
  EXPECT_EQ(platform::serialBlockingReceive(), '!');
}

// A break reaches us only as the host's mark in the data, FF 00 00, and a
// pseudo-terminal's master cannot send one: with PARMRK on, the slave
// doubles a FF written on the master. Once PARMRK is cleared on the slave
// (after the line is set up), FF 00 00 written on the master arrives as a
// real line's driver delivers a marked break.
void letMarksThrough(int master) {
  termios modes;
  ASSERT_EQ(tcgetattr(master, &modes), 0);
  modes.c_iflag &= ~static_cast<tcflag_t>(PARMRK);
  ASSERT_EQ(tcsetattr(master, TCSANOW, &modes), 0);
}

// The UART's break bit held a break until the line status was read, and
// the pod link reads the status only now and then: a break that the
// receive passes on its way to the next byte, or that lies among the old
// data a new set-up drops, must still show at the next status, and once.
TEST_F(SerialDeviceTest, ABreakStaysLatchedUntilTheLineStatusIsRead) {
  platform::serialInit(0xF7);
  letMarksThrough(pty.master);
  const std::string breakBetween("A\xFF\x00\x00" "B", 5);
  ASSERT_EQ(write(pty.master, breakBetween.data(), breakBetween.size()), 5);
  EXPECT_FALSE(statusWhenReady() & platform::kLineBreak) << "the break comes after A";
  EXPECT_EQ(platform::serialReceive(), 'A');
  EXPECT_EQ(platform::serialBlockingReceive(), 'B');
  EXPECT_EQ(platform::serialLineStatus() & (platform::kLineBreak | platform::kLineDataReady), platform::kLineBreak)
      << "the break the receive passed";
  EXPECT_FALSE(platform::serialLineStatus() & platform::kLineBreak) << "shown once";

  const std::string breakInOldData("\x55\xFF\x00\x00\x55", 5);
  ASSERT_EQ(write(pty.master, breakInOldData.data(), breakInOldData.size()), 5);
  pollfd arrived{open(pty.slaveName.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK), POLLIN, 0};
  ASSERT_GE(arrived.fd, 0);
  EXPECT_EQ(poll(&arrived, 1, 1000), 1) << "the data has reached the line";
  close(arrived.fd);
  platform::serialInit(0xF7);
  EXPECT_EQ(platform::serialLineStatus() & (platform::kLineBreak | platform::kLineDataReady), platform::kLineBreak)
      << "the break among the dropped data";
  EXPECT_FALSE(platform::serialLineStatus() & platform::kLineBreak) << "shown once";
}

TEST(SerialMissingDevice, IsASilentLine) {
  // An ordinary file is no line either: it is neither written nor read.
  char fileName[] = "/tmp/korvel-com1-XXXXXX";
  int file = mkstemp(fileName);
  ASSERT_GE(file, 0);
  ASSERT_EQ(write(file, "?!!!", 4), 4);
  close(file);
  for (const char* name : {"/nonexistent/korvel-com1", static_cast<const char*>(fileName)}) {
    setenv("KORVEL_COM1", name, 1);
    platform::serialInit(0xF7);
    EXPECT_EQ(platform::serialLineStatus(), platform::kLineTransmitterEmpty) << name;
    platform::serialSend(0x41);
    EXPECT_EQ(platform::serialLineStatus(), platform::kLineTransmitterEmpty) << name;
    EXPECT_EQ(platform::serialBlockingReceive(), -1) << name;
  }
  FILE* kept = fopen(fileName, "rb");
  ASSERT_NE(kept, nullptr);
  char contents[8] = {};
  EXPECT_EQ(fread(contents, 1, sizeof contents, kept), 4u);
  EXPECT_STREQ(contents, "?!!!");
  fclose(kept);
  unlink(fileName);
  unsetenv("KORVEL_COM1");
}

TEST(SerialLineMarks, BreaksAndDoubledBytesAreReadBack) {
  const struct {
    std::string bytes;
    int consumed, byte;
    bool lineBreak;
  } cases[] = {
      {"A", 1, 'A', false},
      {std::string("\xFF\xFF", 2), 2, 0xFF, false},
      {std::string("\xFF\x00\x00", 3), 3, -1, true},
      {std::string("\xFF\x00" "B", 3), 3, 'B', false},
      {std::string("\xFF", 1), 0, -1, false},
      {std::string("\xFF\x00", 2), 0, -1, false},
  };
  for (const auto& c : cases) {
    platform::LineByte item = platform::takeLineByte(c.bytes);
    EXPECT_EQ(item.consumed, c.consumed) << c.bytes.size();
    EXPECT_EQ(item.byte, c.byte) << c.bytes.size();
    EXPECT_EQ(item.lineBreak, c.lineBreak) << c.bytes.size();
  }
}

}  // namespace
