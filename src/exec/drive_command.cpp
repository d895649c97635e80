// DRIVE: the outside drive of the port pins in demo mode.
//
//   DRIVE                    shows the drive of the ports and the schedule
//   DRIVE Pn.b = 0|1         drives one pin low, or lets it go (also INT0,
//                            INT1, T0, T1, T2, T2EX, RXD, TXD)
//   DRIVE Pn = byte          the drive of a whole port
//   DRIVE FILE name          a schedule: lines "cycle, pin, level"
//   DRIVE CLEAR              every pin let go, the schedule emptied
#include <cctype>
#include <cstdio>
#include <string>

#include "console/commands.h"
#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/state.h"
#include "exec/chip.h"
#include "exec/pins.h"
#include "platform/files.h"
#include "platform/safe_files.h"

namespace {

struct Pin {
  // Port 0 to 3 and bit 0 to 7. readPin lets no other values through, so callers shift by the bit
  // without testing it.
  int port;
  int bit;
};

// Carriage returns go too: loadSchedule drops only the newline, so a file with CRLF line ends
// reads the same. Text of nothing but blanks gives "".
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for a negative char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "P3.2", the main loop's form of it "RBI B2H", or a pin's function.
bool readPin(const std::string& given, Pin& pin) {
  // Compared in upper case, so "p3.2" and "int0" work as well. The pin is written only on success.
  const std::string text = upper(trimmed(given));
  static constexpr struct {
    const char* name;
    Pin pin;
  } kNamed[] = {{"RXD", {3, 0}}, {"TXD", {3, 1}}, {"INT0", {3, 2}}, {"INT1", {3, 3}}, {"T0", {3, 4}},
                {"T1", {3, 5}},  {"T2", {1, 0}},  {"T2EX", {1, 1}}};
  for (const auto& named : kNamed) {
    if (text == named.name) {
      pin = named.pin;
      return true;
    }
  }
  // The length must be exactly 4, so "P3.10" is refused rather than read as P3.1.
  if (text.size() == 4 && text[0] == 'P' && text[1] >= '0' && text[1] <= '3' && text[2] == '.' && text[3] >= '0' &&
      text[3] <= '7') {
    pin = {text[1] - '0', text[3] - '0'};
    return true;
  }
  // A bit address maps to its pin by its digits: B2H gives port (B2H >> 4) & 3 = 3 and bit B2H & 7
  // = 2, so P3.2. Addresses with bit 3 set, such as 88H, lie between the ports' bits and are
  // refused. The tail turns the count of 1 into 2 when anything follows the H, which refuses that
  // too.
  unsigned address = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "RBI %2XH%c", &address, &tail) == 1 && address >= 0x80 && address <= 0xB7 &&
      (address & 0x08) == 0 && (address & 0x0F) < 8) {
    pin = {static_cast<int>((address >> 4) & 3), static_cast<int>(address & 7)};
    return true;
  }
  return false;
}

// Takes just the one character, so "01" or "1H" fails, and level is then left as it was.
bool readLevel(const std::string& given, uint8_t& level) {
  const std::string text = trimmed(given);
  if (text != "0" && text != "1") return false;
  level = static_cast<uint8_t>(text[0] - '0');
  return true;
}

// Returns Failed so that a caller can report and leave in one statement. handleDrive calls it
// before it has changed anything.
Status refuse(const std::string& why) {
  reportError(Error::Syntax);
  writeText(why);
  newLine();
  return Status::Failed;
}

std::string pinName(int port, int bit) { return "P" + std::to_string(port) + "." + std::to_string(bit); }

void showDrive() {
  for (int port = 0; port < 4; ++port) {
    writeLabelled("P" + std::to_string(port) + "=", hexByteText(chip.pinDrive[port]) + "H  ");
  }
  newLine();
  // nextDrive is an index into the schedule, so the difference is what has not been applied yet.
  // resetChip puts it back to 0, after which every change counts as still to come.
  const size_t left = driveSchedule.count - chip.nextDrive;
  writeText("Schedule: " + std::to_string(driveSchedule.count) + " changes, " + std::to_string(left) + " to come");
  if (left != 0) {
    const DriveChange& next = driveSchedule.changes[chip.nextDrive];
    // Finds the lowest bit set in the mask: 04h gives bit 2. Stopping at 7 ends the loop even for
    // an empty mask.
    int bit = 0;
    while (bit < 7 && !((next.mask >> bit) & 1)) ++bit;
    writeText("; next at cycle " + std::to_string(next.cycle) + ": " + pinName(next.port, bit) + " " +
              std::to_string((next.level >> bit) & 1));
  }
  newLine();
}

// One line "cycle, pin, level"; false with the reason.
bool readScheduleLine(const std::string& line, DriveChange& change, std::string& why) {
  // Exactly two commas are wanted: a missing second one and a third one are both refused.
  const size_t first = line.find(',');
  const size_t second = first == std::string::npos ? first : line.find(',', first + 1);
  if (second == std::string::npos || line.find(',', second + 1) != std::string::npos) {
    why = "a line is cycle, pin, level";
    return false;
  }
  // At most 19 digits always fit in 64 bits, so stoull below cannot throw for range. Allowing
  // digits only also keeps out a minus sign, which stoull would accept and wrap.
  const std::string cycleText = trimmed(line.substr(0, first));
  if (cycleText.empty() || cycleText.size() > 19 ||
      cycleText.find_first_not_of("0123456789") != std::string::npos) {
    why = "the cycle is a decimal number";
    return false;
  }
  Pin pin{};
  if (!readPin(line.substr(first + 1, second - first - 1), pin)) {
    why = "no such pin (P0.0..P3.7, INT0, INT1, T0, T1, T2, T2EX, RXD, TXD)";
    return false;
  }
  uint8_t level = 0;
  if (!readLevel(line.substr(second + 1), level)) {
    why = "the level is 0 or 1";
    return false;
  }
  // Mask and level are both placed at the pin's bit: for P3.2 the mask is 04h, and the level is
  // 04h for 1 or 00h for 0.
  change = {std::stoull(cycleText), static_cast<uint8_t>(pin.port), static_cast<uint8_t>(1 << pin.bit),
            static_cast<uint8_t>(level << pin.bit)};
  return true;
}

Status loadSchedule(const std::string& name) {
  const std::string path = platform::hostPath(name);
  FILE* file = platform::openRegularFile(path, "r");
  if (!file) {
    reportError(Error::FileNotFound);
    writeText(name + ": " + platform::unreadableReason(path));
    newLine();
    return Status::Failed;
  }
  // Read whole into a scratch schedule: a bad line changes nothing.
  static DriveSchedule scratch;
  // The scratch schedule is static and still holds the previous load, so its count starts again
  // from 0.
  scratch.count = 0;
  char buffer[256];
  int lineNumber = 0;
  std::string why;
  bool good = true;
  while (good && std::fgets(buffer, sizeof buffer, file)) {
    // Counted before blank and comment lines are skipped, so the number in an error message is the
    // line's place in the file.
    ++lineNumber;
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    const size_t comment = line.find_first_of("#;");
    if (comment != std::string::npos) line.erase(comment);
    if (trimmed(line).empty()) continue;
    DriveChange change{};
    if (!readScheduleLine(line, change, why)) {
      good = false;
    } else if (scratch.count != 0 && change.cycle < scratch.changes[scratch.count - 1].cycle) {
      // Equal cycles are allowed, so several pins can change at once. The order matters because
      // nextDrive walks the schedule from front to back.
      why = "the cycles must not go back";
      good = false;
    } else if (scratch.count == kMaxDriveChanges) {
      why = "more than " + std::to_string(kMaxDriveChanges) + " changes";
      good = false;
    } else {
      scratch.changes[scratch.count++] = change;
    }
  }
  // A bad line ends the loop through the flag instead of returning, so this one close serves both
  // outcomes.
  std::fclose(file);
  if (!good) {
    reportError(Error::MalformedOperands);
    writeText(name + " line " + std::to_string(lineNumber) + ": " + why);
    newLine();
    return Status::Failed;
  }
  // Only the schedule is replaced; the pins keep their present drive until a change applies.
  // nextDrive must go back with it, since it indexed the old schedule.
  driveSchedule = scratch;
  // Changes the time has already passed apply at the next run's start.
  chip.nextDrive = 0;
  return Status::Done;
}

}  // namespace

Status handleDrive(const CommandRow&) {
  // No blank is needed after the word: macro lines lose their blanks.
  const std::string operand = trimmed(commandLine.substr(5 < commandLine.size() ? 5 : commandLine.size()));
  if (operand.empty()) {
    showDrive();
    return Status::Done;
  }
  if (operand == "CLEAR") {
    // Mask FFh with level FFh covers all eight pins of each port.
    for (int port = 0; port < 4; ++port) setPinDrive(port, 0xFF, 0xFF, target.machineCycles);
    driveSchedule.count = 0;
    chip.nextDrive = 0;
    return Status::Done;
  }
  // No blank is needed after FILE either: the rest of the operand, trimmed, is the name.
  if (operand.compare(0, 4, "FILE") == 0) {
    const std::string name = trimmed(operand.substr(4));
    if (name.empty()) return refuse("DRIVE FILE takes a file name");
    return loadSchedule(name);
  }
  const size_t equals = operand.find('=');
  if (equals == std::string::npos) return refuse("DRIVE takes pin = 0|1, Pn = byte, FILE name or CLEAR");
  const std::string what = trimmed(operand.substr(0, equals));
  const std::string value = trimmed(operand.substr(equals + 1));
  Pin pin{};
  // A single pin is tried first; "P1" is too short for readPin and falls through to the whole-port
  // form below.
  if (readPin(what, pin)) {
    uint8_t level = 0;
    if (!readLevel(value, level)) return refuse("a pin's drive is 0 or 1");
    setPinDrive(pin.port, static_cast<uint8_t>(1 << pin.bit), static_cast<uint8_t>(level << pin.bit),
                target.machineCycles);
    return Status::Done;
  }
  if (what.size() == 2 && what[0] == 'P' && what[1] >= '0' && what[1] <= '3') {
    unsigned byte = 0;
    char tail = 0;
    // One or two hex digits with an optional H: "F0" converts one item, "F0H" two with tail H, and
    // "F0X" is refused. The length limit of 3 refuses "F0HX", which sscanf alone would count like
    // "F0H".
    const int got = std::sscanf(value.c_str(), "%2X%c", &byte, &tail);
    if (value.empty() || value.size() > 3 || !(got == 1 || (got == 2 && tail == 'H')))
      return refuse("a port's drive is a byte, 00 to FF");
    setPinDrive(what[1] - '0', 0xFF, static_cast<uint8_t>(byte), target.machineCycles);
    return Status::Done;
  }
  return refuse("no such pin (P0.0..P3.7, INT0, INT1, T0, T1, T2, T2EX, RXD, TXD, or P0..P3)");
}
