// UART: the serial line's host end.
//
//   UART                  shows what the program sent, as text
//   UART CLEAR            forgets it
//   UART SEND text        queues the text and a line feed for the receiver
//   UART OUT name | OFF   also writes what is sent to a host file, FIFO or
//                         pseudo-terminal
//   UART IN name | OFF    takes received bytes from a host file, FIFO or
//                         pseudo-terminal
//   UART LIVE ON | OFF    in batch mode, writes what is sent to standard
//                         output as it comes
//
// The kept output is bounded (kKeptBytes): past it the oldest half goes.
// Writes to the output file never stop a run: a file that goes away is
// closed, and the output stays here.
#include "exec/uart.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "console/commands.h"
#include "console/errors.h"
#include "console/file_test.h"
#include "console/execute.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/state.h"
#include "exec/serial_port.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/safe_files.h"

namespace {

constexpr size_t kKeptBytes = 512 * 1024;
constexpr size_t kFlushBytes = 4096;
constexpr size_t kInputLimit = 256 * 1024;

struct Uart {
  std::string output;      // kept, as sent
  std::string pendingOut;  // for the output file
  std::string pendingLive; // for standard output
  std::string input;       // queued for the receiver
  size_t inputTaken = 0;
  int outFd = -1;
  std::string outName;
  bool outLost = false;    // the output file went away during a run
  int inFd = -1;           // a FIFO or terminal read as the run goes
  std::string inName;
  bool live = false;
  uint64_t lastInputLookMs = 0;
  unsigned quietInputLooks = 0;
};
Uart uart;

void closeOut() {
  if (uart.outFd >= 0) close(uart.outFd);
  uart.outFd = -1;
  uart.outName.clear();
  uart.pendingOut.clear();
}

void closeIn() {
  if (uart.inFd >= 0) close(uart.inFd);
  uart.inFd = -1;
  uart.inName.clear();
}


// Writes as much of pending as the descriptor takes now. False when the
// descriptor is gone (a reader that went away, a device removed).
bool writeSome(int fd, std::string& pending) {
  while (!pending.empty()) {
    const ssize_t written = write(fd, pending.data(), pending.size());
    if (written > 0) {
      pending.erase(0, static_cast<size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A FIFO or terminal that is full: what it could not take now stays
      // in the kept output; do not let it grow without bound.
      if (pending.size() > kKeptBytes) pending.clear();
      return true;
    }
    return false;
  }
  return true;
}

void transmitted(uint8_t byte) {
  if (uart.output.size() >= kKeptBytes) uart.output.erase(0, kKeptBytes / 2);
  uart.output.push_back(static_cast<char>(byte));
  if (uart.outFd >= 0) {
    uart.pendingOut.push_back(static_cast<char>(byte));
    if (byte == '\n' || uart.pendingOut.size() >= kFlushBytes) uartFlush();
  }
  if (uart.live) {
    uart.pendingLive.push_back(static_cast<char>(byte));
    if (byte == '\n' || uart.pendingLive.size() >= kFlushBytes) uartFlush();
  }
}

// Reads what a FIFO or terminal has for us, about once a millisecond.
void lookAtInputFile() {
  if (uart.inFd < 0) return;
  const uint64_t now = platform::nowMs();
  if (now == uart.lastInputLookMs && ++uart.quietInputLooks < 64) return;
  uart.lastInputLookMs = now;
  uart.quietInputLooks = 0;
  char buffer[512];
  const ssize_t got = read(uart.inFd, buffer, sizeof buffer);
  if (got > 0 && uart.input.size() - uart.inputTaken < kInputLimit) uart.input.append(buffer, static_cast<size_t>(got));
}

bool inputWaiting() {
  if (uart.inputTaken >= uart.input.size()) lookAtInputFile();
  return uart.inputTaken < uart.input.size();
}

bool peekInput(uint8_t& byte) {
  if (!inputWaiting()) return false;
  byte = static_cast<uint8_t>(uart.input[uart.inputTaken]);
  return true;
}

bool nextInput(uint8_t& byte) {
  if (!inputWaiting()) return false;
  byte = static_cast<uint8_t>(uart.input[uart.inputTaken++]);
  if (uart.inputTaken == uart.input.size()) {
    uart.input.clear();
    uart.inputTaken = 0;
  }
  return true;
}

[[maybe_unused]] const bool hostInstalled = [] {
  serialHost = {transmitted, nextInput, inputWaiting, peekInput};
  return true;
}();

// The text after the word, blanks around it dropped.
std::string operandText(const std::string& line, size_t from) {
  const size_t first = line.find_first_not_of(' ', from);
  if (first == std::string::npos) return "";
  const size_t last = line.find_last_not_of(' ');
  return line.substr(first, last - first + 1);
}

bool startsWithWord(const std::string& text, const char* word, std::string& rest) {
  const std::string w = word;
  if (text.size() < w.size()) return false;
  // No blank needed after the word: macro lines lose their blanks.
  for (size_t i = 0; i < w.size(); ++i)
    if ((text[i] & ~0x20) != w[i]) return false;
  rest = operandText(text, w.size());
  return true;
}

bool isWord(const std::string& text, const char* word) {
  std::string rest;
  return startsWithWord(text, word, rest) && rest.empty();
}

// The kept output as text: line feeds end lines, carriage returns are
// dropped, tabs and other control bytes show as a blank and a dot.
void showOutput() {
  uartFlush();
  std::string line;
  for (char c : uart.output) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte == '\n') {
      writeText(line);
      newLine();
      line.clear();
    } else if (byte == '\r') {
      continue;
    } else if (byte == '\t') {
      line += ' ';
    } else {
      line += (byte < 0x20 || byte >= 0x7F) ? '.' : static_cast<char>(byte);
    }
    if (line.size() >= 78) {
      writeText(line);
      newLine();
      line.clear();
    }
  }
  if (!line.empty()) {
    writeText(line);
    newLine();
  }
  if (uart.outLost) {
    writeText("UART OUT " + uart.outName + " went away; the output is kept here");
    newLine();
  }
}

Status refuse(const char* why) {
  reportError(Error::Syntax);
  writeText(why);
  newLine();
  return Status::Failed;
}

Status fileRefused(const std::string& name, const char* why) {
  reportError(Error::FileNotFound);
  writeText(name + ": " + why);
  newLine();
  return Status::Failed;
}

bool isStream(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode));
}

Status openOut(const std::string& name) {
  if (!fileNameUsable(name)) return Status::Failed;
  const std::string path = platform::hostPath(name);
  // The start-up script may write inside its own directory only: a FIFO or
  // a terminal elsewhere is as much outside as a file.
  const std::string written = isStream(path) ? path : platform::newFilePath(name);
  if (platform::writeOutsideConfinement(written)) {
    reportOutsideWrite(written);
    return Status::Failed;
  }
  int fd = -1;
  if (isStream(path)) {
    // A FIFO with no reader refuses at once instead of waiting for one.
    fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fileRefused(name, errno == ENXIO ? "no reader on the FIFO" : "cannot be opened");
  } else {
    platform::FileReplacement file;
    if (file.begin(platform::newFilePath(name)) != platform::WriteStart::Ready)
      return fileRefused(name, "cannot be written");
    FILE* stream = file.commitAndKeepOpen();
    if (!stream) return fileRefused(name, "cannot be written");
    fd = dup(fileno(stream));
    std::fclose(stream);
    if (fd < 0) return fileRefused(name, "cannot be written");
  }
  // A reader that goes away must not end KORVEL: the write fails instead.
  signal(SIGPIPE, SIG_IGN);
  closeOut();
  uart.outFd = fd;
  uart.outName = name;
  uart.outLost = false;
  return Status::Done;
}

Status openIn(const std::string& name) {
  if (!fileNameUsable(name)) return Status::Failed;
  const std::string path = platform::hostPath(name);
  if (isStream(path)) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fileRefused(name, "cannot be opened");
    closeIn();
    uart.inFd = fd;
    uart.inName = name;
    return Status::Done;
  }
  FILE* file = platform::openRegularFile(path, "rb");
  if (!file) return fileRefused(name, platform::unreadableReason(path));
  std::string bytes;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() < kInputLimit)
    bytes.append(buffer, got);
  std::fclose(file);
  closeIn();
  uartQueueInput(bytes);
  return Status::Done;
}

// The command line before the main loop upper-cased it: the echo line
// holds it, when it is this line's (not a script's or a macro's).
std::string typedLine() {
  if (echoLine.compare(0, prompt.size(), prompt) == 0) {
    std::string typed = echoLine.substr(prompt.size());
    std::string normalised = typed;
    normaliseLine(normalised);
    if (normalised == commandLine) return typed.erase(0, typed.find_first_not_of(' '));
  }
  return commandLine;
}

}  // namespace

void resetUart() {
  closeOut();
  closeIn();
  uart = Uart{};
}

const std::string& uartOutput() { return uart.output; }

void uartQueueInput(const std::string& bytes) {
  if (uart.input.size() - uart.inputTaken + bytes.size() > kInputLimit) return;
  uart.input += bytes;
}

size_t uartInputWaiting() { return uart.input.size() - uart.inputTaken; }

void uartGiveBack(const std::string& bytes) { uart.input.insert(uart.inputTaken, bytes); }

void uartFlush() {
  if (uart.outFd >= 0 && !writeSome(uart.outFd, uart.pendingOut)) {
    const std::string name = uart.outName;
    closeOut();
    uart.outName = name;
    uart.outLost = true;
  }
  if (uart.live && !uart.pendingLive.empty()) {
    std::fflush(stdout);
    if (!writeSome(STDOUT_FILENO, uart.pendingLive)) uart.pendingLive.clear();
  }
}

Status handleUart(const CommandRow&) {
  const std::string operand = operandText(commandLine, 4);
  std::string rest;
  if (operand.empty()) {
    showOutput();
    return Status::Done;
  }
  if (isWord(operand, "CLEAR")) {
    uart.output.clear();
    uart.outLost = false;
    return Status::Done;
  }
  if (startsWithWord(operand, "SEND", rest)) {
    // The line as typed after SEND and one blank, in its own case.
    const std::string line = typedLine();
    const size_t at = line.find_first_not_of(' ', 4) + 4;
    std::string text = at < line.size() ? line.substr(at) : "";
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    uartQueueInput(text + "\n");
    return Status::Done;
  }
  if (startsWithWord(operand, "OUT", rest)) {
    if (rest.empty()) return refuse("UART OUT takes a file name or OFF");
    if (isWord(rest, "OFF")) {
      uartFlush();
      closeOut();
      uart.outLost = false;
      return Status::Done;
    }
    return openOut(rest);
  }
  if (startsWithWord(operand, "IN", rest)) {
    if (rest.empty()) return refuse("UART IN takes a file name or OFF");
    if (isWord(rest, "OFF")) {
      closeIn();
      return Status::Done;
    }
    return openIn(rest);
  }
  if (startsWithWord(operand, "LIVE", rest)) {
    if (isWord(rest, "ON")) {
      uart.live = true;
      return Status::Done;
    }
    if (isWord(rest, "OFF")) {
      uartFlush();
      uart.live = false;
      return Status::Done;
    }
    return refuse("UART LIVE takes ON or OFF");
  }
  return refuse("UART takes CLEAR, SEND, OUT, IN or LIVE");
}
