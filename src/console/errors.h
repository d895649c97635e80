// The errors of the system, by name, and the one error reporter: "ERROR ",
// the code as two hex digits, ": ", the class text of the code's high digit
// and " error", in the error colour, on the screen even while screen output
// is off, and into the log.
#pragma once
#include <cstdint>

// Every error the system reports; the value is the code the user sees.
enum class Error : uint8_t {
  // Serial link
  PodSilent = 0x01,           // the pod did not answer the link check
  PortWriteNotEchoed = 0x03,
  CodeWriteNotEchoed = 0x04,
  TransmitterNotReady = 0x05,
  AddressNotEchoed = 0x06,
  // File
  FileNotFound = 0x30,        // also a file that cannot be opened or written
  DirectoryNotFound = 0x31,
  LogAlreadyOpen = 0x32,
  WriteOutsideStartDirectory = 0x33,  // korvel.ini writes only inside its own directory
  NotAnObjectFile = 0x34,
  RecordChecksum = 0x35,
  DamagedDebugFile = 0x36,    // the compiler's debug file (program symbols)
  // DOS
  DirectoryCommand = 0x41,
  // Read/Write
  ReadBackDiffers = 0x60,
  // ASM syntax
  NoSuchInstruction = 0x70,
  OperandNumberTooBig = 0x76,  // a register or bit number past its range
  OperandValueTooBig = 0x77,   // a byte operand above FFh
  // Syntax
  Syntax = 0x80,               // unknown command or form, bad digit, malformed operands
  NumberTooBig = 0x81,         // a number above FFFFh
  ValueListFull = 0x82,
  EqualsInNestedCommand = 0x83,
  AddressOutOfRange = 0x85,
  ValueOutOfRange = 0x87,      // a register value or register digit
  NoValues = 0x88,
  WordAfterOperands = 0x8E,
  MalformedOperands = 0x8F,
  TooManyWatchpoints = 0x89,   // WATCH: the list holds eight
  // Macro
  MacroDefined = 0x91,
  MacroStoreFull = 0x92,
  LineLeftOut = 0x92,          // a symbol-file line too long for an entry
  MacroArgumentNotDigit = 0x93,
  MacroArgumentMissing = 0x94,
};

// What a command handler hands back to the dispatcher, which alone turns it
// into the command-failed flag (and, inside a macro, the ERR> question).
enum class Status : uint8_t { Done, Failed };

inline uint8_t errorCode(Error error) { return static_cast<uint8_t>(error); }

void reportError(Error error);
// A code held as a number (the number readers' results, tests).
void reportError(uint8_t code);
// Reports the error; Status::Failed, for `return fail(Error::...)`.
Status fail(Error error);
// Every ERROR line reported since start (for the exit status of
// --fail-on-error); resetDefaults sets it back to 0.
extern uint32_t errorsReported;
// Back to no error reported (resetDefaults).
void resetErrorCount();

// The class text of a code ("Serial link", "File", ..., "Unknown").
const char* errorClassText(uint8_t code);
