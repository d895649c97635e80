// The serial port's frame timing against the data sheet (TI at the 10th
// rollover of the divide-by-16 counter after the write in mode 1, the 11th
// in modes 2 and 3, the 9th cycle after the write in mode 0), reception,
// and the host's end: UART.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "chip_fixture.h"
#include "exec/chip.h"
#include "exec/uart.h"
#include "support/shell.h"

using chip_test::runProgram;
using chip_test::sfrByte;
using korvel_test::output;

namespace {

// Timer 1 in mode 2 with TH1 = TL1 = FDh, started: one overflow every 3
// cycles, a bit every 96 (SMOD 0).
const std::vector<uint8_t> kBaudTimer = {0x75, 0x89, 0x20, 0x75, 0x8D, 0xFD, 0x75, 0x8B, 0xFD, 0xD2, 0x8E};

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct FrameCase {
  const char* what;
  std::vector<uint8_t> program;  // ends with JNB TI,$ (or RI)
  uint64_t cycles;               // when the JNB falls through
};

TEST(SerialPort, TransmitFlagAfterTheFrame) {
  const std::vector<uint8_t> sendA = {0x75, 0x99, 0x41, 0x30, 0x99, 0xFD};
  const FrameCase cases[] = {
      // Overflow #320 (the 10th rollover of the /32 chain) in cycle 966.
      {"mode 1 from timer 1", kBaudTimer + std::vector<uint8_t>{0x75, 0x98, 0x50} + sendA, 967},
      {"mode 3: eleven rollovers", kBaudTimer + std::vector<uint8_t>{0x75, 0x98, 0xD0} + sendA, 1063},
      // Written in cycle 3, TI in cycle 12.
      {"mode 0: a bit a cycle", std::vector<uint8_t>{0x75, 0x98, 0x00} + sendA, 14},
      // State 24 at the write; the 11th rollover of 32 states at state 352.
      {"mode 2: the state clock halved", std::vector<uint8_t>{0x75, 0x98, 0x80} + sendA, 60},
      // Timer 1 reloads FAh (6 cycles an overflow) from cycle 7; the write
      // ends in cycle 11, a delay to 52, and MOV TH1,#FDh at 54 makes the
      // rest of the frame 3 cycles an overflow: 7 overflows by 53, the 8th
      // in 54, the 320th in 54 + 312 * 3 = 990, seen by the poll ending 992.
      {"mode 1, its baud timer made faster in the frame",
       std::vector<uint8_t>{0x75, 0x89, 0x20, 0x75, 0x8D, 0xFA, 0x75, 0x8B, 0xFA, 0xD2, 0x8E, 0x75, 0x98, 0x50,
                            0x75, 0x99, 0x41, 0x7F, 0x14, 0xDF, 0xFE, 0x75, 0x8D, 0xFD, 0x30, 0x99, 0xFD},
       992},
  };
  for (const FrameCase& c : cases) {
    EXPECT_EQ(runProgram("8051", c.program), c.cycles) << c.what;
    EXPECT_EQ(uartOutput(), "A") << c.what;
  }
}

TEST(SerialPort, NoBaudClockNoFrame) {
  // Timer 1 stopped: TI never comes (the run ends at the poll limit here).
  korvel_test::startSession();
  output("CHIP 8051\n");
  chip_test::place(0x100, {0x75, 0x98, 0x50, 0x75, 0x99, 0x41, 0x00, 0x00});
  output("GO 100 TO 107\n");
  EXPECT_TRUE(chip.transmitting);
  EXPECT_EQ(uartOutput(), "");
}

TEST(SerialPort, ReceivesQueuedInput) {
  korvel_test::startSession();
  output("CHIP 8051\nUART SEND Zq\n");
  // MOV SCON,#50; JNB RI,$ (RI in cycle 966); MOV A,SBUF
  chip_test::place(0x100, kBaudTimer + std::vector<uint8_t>{0x75, 0x98, 0x50, 0x30, 0x98, 0xFD, 0xE5, 0x99, 0x80,
                                                           0xFE});
  output("GO 100 TO 111\n");
  EXPECT_EQ(target.machineCycles, 967u);
  output("GO 111 TO 113\n");
  EXPECT_EQ(sfrByte(0xE0), 'Z');
  EXPECT_EQ(sfrByte(0x98), 0x55);  // RB8 (the stop bit) and RI
  EXPECT_EQ(uartInputWaiting(), 2u);  // "q" and the line feed wait
}

TEST(SerialPort, WritingSbufLeavesTheReceiveBufferToReads) {
  korvel_test::startSession();
  output("CHIP 8051\nSBUF=66\n");
  // MOV SBUF,#41; MOV A,SBUF
  chip_test::place(0x100, {0x75, 0x99, 0x41, 0xE5, 0x99, 0x80, 0xFE});
  output("GO 100 TO 105\n");
  EXPECT_EQ(sfrByte(0xE0), 0x66);
  EXPECT_EQ(chip.transmitByte, 0x41);
}

class UartCommand : public ::testing::Test {
 protected:
  void SetUp() override { korvel_test::startSession(); }
  // Sends the text through the program at 0100h: R0 walks it in code
  // memory at 0200h, up to a 00h.
  void send(const std::string& text) {
    for (size_t i = 0; i <= text.size(); ++i)
      target.codeMemory[0x200 + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
    output("CHIP 8051\n");
    // MOV DPTR,#0200; loop: CLR A; MOVC A,@A+DPTR; JZ end; MOV SBUF,A;
    // JNB TI,$; CLR TI; INC DPTR; SJMP loop; end: SJMP $
    chip_test::place(0x100, kBaudTimer + std::vector<uint8_t>{0x75, 0x98, 0x50, 0x90, 0x02, 0x00, 0xE4, 0x93, 0x60,
                                                             0x0A, 0xF5, 0x99, 0x30, 0x99, 0xFD, 0xC2, 0x99, 0xA3,
                                                             0x80, 0xF2, 0x80, 0xFE});
    output("GO 100 TO 11F\n");
  }
};

TEST_F(UartCommand, ShowsTheOutputAsTextAndClearsIt) {
  send("Tick 1\r\nTick 2\r\n\x01x");
  EXPECT_EQ(uartOutput(), "Tick 1\r\nTick 2\r\n\x01x");
  EXPECT_EQ(output("UART\n"), "Tick 1\nTick 2\n.x\n");
  EXPECT_EQ(output("UART CLEAR\nUART\n"), "");
}

TEST_F(UartCommand, BadFormsAndFilesAreRefusedAndChangeNothing) {
  EXPECT_EQ(output("UART FOO\n"), "ERROR 80: Syntax error\nUART takes CLEAR, SEND, OUT, IN or LIVE\n");
  EXPECT_EQ(output("UART LIVE MAYBE\n"), "ERROR 80: Syntax error\nUART LIVE takes ON or OFF\n");
  EXPECT_EQ(output("UART OUT\n"), "ERROR 80: Syntax error\nUART OUT takes a file name or OFF\n");
  EXPECT_EQ(output("UART IN NOFILE.TXT\n"), "ERROR 30: File error\nNOFILE.TXT: not found\n");
  ASSERT_EQ(mkdir((korvel_test::workDirectory() + "/SUB").c_str(), 0755), 0);
  EXPECT_EQ(output("UART IN SUB\n"), "ERROR 30: File error\nSUB: not a regular file\n");
  EXPECT_EQ(output("UART OUT NODIR\\X.TXT\n"), "ERROR 30: File error\nNODIR\\X.TXT: cannot be written\n");
  // A FIFO with nobody reading it.
  const std::string fifo = korvel_test::workDirectory() + "/line";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(output("UART OUT LINE\n"), "ERROR 30: File error\nLINE: no reader on the FIFO\n");
  EXPECT_EQ(uartInputWaiting(), 0u);
}

TEST_F(UartCommand, OutputToAFileAndInputFromOne) {
  korvel_test::writeFile(korvel_test::workDirectory() + "/IN.TXT", "abc");
  output("UART OUT OUT.TXT\nUART IN IN.TXT\n");
  EXPECT_EQ(uartInputWaiting(), 3u);
  send("to the file\n");
  EXPECT_EQ(korvel_test::readFile(korvel_test::workDirectory() + "/OUT.TXT"), "to the file\n");
  output("UART OUT OFF\n");
  send("more");
  EXPECT_EQ(korvel_test::readFile(korvel_test::workDirectory() + "/OUT.TXT"), "to the file\n");
}

TEST_F(UartCommand, AFifoReaderThatGoesAwayLeavesTheOutputHere) {
  const std::string fifo = korvel_test::workDirectory() + "/line";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  output("UART OUT LINE\n");
  close(reader);
  send("lost line\n");
  EXPECT_EQ(uartOutput(), "lost line\n");
  EXPECT_NE(output("UART\n").find("went away"), std::string::npos);
}

TEST_F(UartCommand, APseudoTerminalCarriesBothWays) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  // Raw on the far side: no echo, no line discipline in the way.
  const int peer = open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(peer, 0);
  termios raw{};
  tcgetattr(peer, &raw);
  cfmakeraw(&raw);
  tcsetattr(peer, TCSANOW, &raw);
  EXPECT_EQ(output("UART OUT " + slave + "\nUART IN " + slave + "\n"), "");
  send("over the pty\n");
  char buffer[64] = {};
  pollfd ready{master, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 2000), 1);  // no hang should the bytes not come
  const ssize_t got = read(master, buffer, sizeof buffer - 1);
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), "over the pty\n");
  // What the far side types reaches the receiver.
  ASSERT_EQ(write(master, "k", 1), 1);
  output("UART\n");  // any command; the input is read as the run goes
  chip_test::place(0x100, kBaudTimer + std::vector<uint8_t>{0x75, 0x98, 0x50, 0x30, 0x98, 0xFD, 0xE5, 0x99, 0x80,
                                                           0xFE});
  output("GO 100 TO 113\n");
  EXPECT_EQ(sfrByte(0xE0), 'k');
  output("UART OUT OFF\nUART IN OFF\n");
  close(peer);
  close(master);
}

TEST(UartBatch, LiveSendsTheOutputToStandardOutputAsItComes) {
  const std::string directory = korvel_test::scratchDirectory("uart");
  // MOV SCON,#00 (mode 0); MOV SBUF,#48; JNB TI,$; CLR TI; MOV SBUF,#0A; JNB TI,$
  const std::string shown = korvel_test::runBatchIn(
      directory,
      "CHIP 8051\nUART LIVE ON\nFILL 0 TO 11 = 75,98,00,75,99,48,30,99,FD,C2,99,75,99,0A,30,99,FD,00\n"
      "GO 0 TO 11\nEXIT\n");
  EXPECT_NE(shown.find("H\n"), std::string::npos) << shown;
  // Without LIVE nothing of it reaches standard output.
  const std::string quiet = korvel_test::runBatchIn(
      directory,
      "CHIP 8051\nFILL 0 TO 11 = 75,98,00,75,99,48,30,99,FD,C2,99,75,99,0A,30,99,FD,00\nGO 0 TO 11\nEXIT\n");
  EXPECT_EQ(quiet.find("H\n"), std::string::npos) << quiet;
  korvel_test::runCommand("rm -rf " + korvel_test::shellQuote(directory));
}

}  // namespace
