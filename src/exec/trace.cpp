/*
 * Keeps the settings of the execution trace and the register echo, and prints both. handleTrace
 * strips a trailing '=' from the command word and passes on to traceCommand or echoCommand, which
 * change the shared trace and echoMode. Recording itself is the inline recordTrace, which reads
 * the columns through columnPlan, so a change of trace.traceColumns must be followed by
 * planColumns, as setColumns and resetTrace do. handleView lists the ring buffer from old to new,
 * and writeEchoBlock prints the registers that the bits of echoMode select.
 */
#include "exec/trace.h"

#include <string>

#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "console/state.h"
#include "dasm/disassembler.h"
#include "exec/breakpoints.h"
#include "platform/platform.h"
#include "program/program_symbols.h"
#include "target/access.h"
#include "target/target.h"

TraceBuffer trace;
uint8_t echoMode = 0;
trace_detail::ColumnPlan trace_detail::columnPlan;

using trace_detail::columnPlan;

// Packs column j's base and mask into byte j of the two words. One column that directRegister
// refuses clears direct for all four, and recordTrace then reads every column through
// registerValue.
void planColumns() {
  // The loop ORs its bytes in, so both words must start at zero.
  columnPlan = {0, 0, true};
  for (int column = 0; column < 4; ++column) {
    uint8_t base = 0;
    uint8_t mask = 0;
    if (!directRegister(trace.traceColumns[column], base, mask)) columnPlan.direct = false;
    columnPlan.base |= static_cast<uint32_t>(base) << (8 * column);
    columnPlan.mask |= static_cast<uint32_t>(mask) << (8 * column);
  }
}

namespace {

constexpr int kViewPageLines = 22;
constexpr size_t kViewNameWidth = 8;  // function and offset before the PC

// How a column is named: in the TRACE settings line (wide = false) and in
// the VIEW header (wide = true), where every title is eight characters wide
// so that it stands over its values.
std::string columnTitle(uint8_t code, bool wide) {
  // Both tables are indexed by code - regcode::kAcc, so their order must follow the register codes
  // from kAcc to kIe.
  static const char* const kNarrow[] = {"   ACC ", "   B   ", "   SP  ", "   i[SP]", "   PSW ", "   IE  "};
  static const char* const kWide[] = {"   ACC  ", "   B    ", "   SP   ", "   i[SP]", "   PSW  ", "   IE   "};
  std::string padding = wide ? "   " : "";
  if (code >= regcode::kPort0 && code <= regcode::kPort0 + 3) return "   P" + std::to_string(code & 3) + padding;
  // The eight codes from kR0 on differ only in their low three bits, which are the register
  // number.
  if ((code & 0xF8) == regcode::kR0) return "   R" + std::to_string(code & 7) + padding;
  if (code >= regcode::kAcc && code <= regcode::kIe) return (wide ? kWide : kNarrow)[code - regcode::kAcc];
  // Internal RAM and SFR bytes (and codes no command sets) by address.
  return (wide ? "  i[" : "   i[") + hexByteText(code) + "H]";
}

void showTraceSettings() {
  writeLabel("TRACE=");
  std::string text = trace.traceOn ? "on   " : "off  ";
  for (uint8_t code : trace.traceColumns) text += columnTitle(code, false);
  writeText(text);
  newLine();
}

void showEchoSettings() {
  writeLabel("ECHO=");
  std::string text = (echoMode & echobit::kOn) ? "on   " : "off  ";
  if (echoMode & echobit::kAcc) text += "ACC ";
  if (echoMode & echobit::kPsw) text += "PSW ";
  if (echoMode & echobit::kSp) text += "SP ";
  // No blank follows REGS here, so that the plus sign of the pins bit can stand directly after it.
  if (echoMode & echobit::kRegs) text += "REGS";
  text += (echoMode & echobit::kPins) ? "+ " : " ";
  if (echoMode & echobit::kPort) text += "PORT ";
  writeText(text);
  newLine();
}

// TRACE= on column j: the buffer starts again, and the values or the
// register word choose the columns from j on.
Status setColumns(uint16_t column) {
  const CommandParameters& p = commandParameters;
  uint8_t code = 0;
  bool named = registerCodeOfWord(p.extraWord, code);
  // Checked before anything is changed: a column above 3 or an unknown word leaves the trace and
  // its entries as they were.
  if (column > 3 || (!p.extraWord.empty() && !named)) return fail(Error::Syntax);
  trace.traceOn = true;
  // Older entries hold values of the former columns and would stand under the wrong titles.
  // traceIndex can stay where it is, because entries are found by counting back from it.
  trace.traceCount = 0;
  // ACC is also a valid hexadecimal number, so it can arrive as the value 0ACCH instead of as a
  // word.
  if (p.valueCount != 0 && p.numbers[0] == 0x0ACC) {
    trace.traceColumns[column] = regcode::kAcc;
  } else if (p.extraWord.empty()) {
    // Values past the last column are dropped: with column 2 and three values, the first two fill
    // columns 2 and 3. The mask keeps each code below 80H, so 90H is stored as 10H.
    for (int i = 0; i < p.valueCount && column + i <= 3; ++i)
      trace.traceColumns[column + i] = static_cast<uint8_t>(p.numbers[i] & 0x7F);
  }
  if (named) trace.traceColumns[column] = code;
  planColumns();
  showTraceSettings();
  return Status::Done;
}

Status traceCommand(bool withValues) {
  const CommandParameters& p = commandParameters;
  const std::string& word = p.extraWord;
  if (withValues) return setColumns(p.firstAddress);
  if (word == "ON") {
    trace.traceOn = true;
    showTraceSettings();
  } else if (word == "OFF") {
    // Only recording stops; the entries stay, and handleView still lists them.
    trace.traceOn = false;
  } else if (word.empty()) {
    showTraceSettings();
  } else {
    return fail(Error::Syntax);
  }
  return Status::Done;
}

Status echoCommand(bool withValues) {
  const CommandParameters& p = commandParameters;
  const std::string& word = p.extraWord;
  using namespace echobit;
  if (withValues) {
    if (p.valueCount != 1 || !word.empty()) return fail(Error::Syntax);
    // The number is taken as the whole set of echobit flags, kOn included, so a value below 80H
    // selects registers but leaves the echo off.
    echoMode = static_cast<uint8_t>(p.numbers[0]);
  } else if (word.empty() && p.firstGiven) {
    if (p.firstAddress != 0x0ACC) return fail(Error::Syntax);
    echoMode |= kOn | kAcc;
  } else if (word == "ON") {
    // With nothing selected, ON picks ACC so that there is something to print: 00H becomes A0H,
    // while 04H (registers only) becomes 84H.
    echoMode = (echoMode & 0x7F) ? (echoMode | kOn) : (kOn | kAcc);
  } else if (word == "ALL") {
    // Every echobit flag at once; 40H is the one bit none of them uses.
    echoMode = 0xBF;
  } else if (word == "OFF") {
    // The selection survives, so a later ON brings the same block back; REMOVE forgets it.
    echoMode &= static_cast<uint8_t>(~kOn);
    return Status::Done;
  } else if (word == "REMOVE") {
    echoMode = 0;
    return Status::Done;
  } else if (word == "PSW") {
    echoMode |= kOn | kPsw;
  } else if (word == "SP") {
    echoMode |= kOn | kSp;
  } else if (word == "REGS") {
    echoMode |= kOn | kRegs;
  } else if (word == "REGS+") {
    echoMode |= kOn | kRegs | kPins;
  } else if (word == "PORT") {
    echoMode |= kOn | kPort;
  } else if (!word.empty()) {
    return fail(Error::Syntax);
  }
  showEchoSettings();
  return Status::Done;
}

// The header of the listing; after a page it is laid out a little apart.
void writeViewHeader(bool first) {
  std::string text =
      first ? "trace           PC     OBJ     DASM         " : "trace    PC     OBJ     DASM                ";
  for (uint8_t code : trace.traceColumns) text += columnTitle(code, true);
  writeLabel(text);
  newLine();
}

void writeViewLine(uint8_t age) {
  // The cast makes the ring wrap: with traceIndex 3, age 5 gives slot 254. This relies on the
  // arrays having exactly 256 slots.
  uint8_t slot = static_cast<uint8_t>(trace.traceIndex - age);
  uint16_t address = trace.tracePc[slot];
  // The blanks before the PC hold its function and offset while the
  // program's symbols are loaded.
  std::string where = programSymbolsLoaded() ? functionOffsetText(address, kViewNameWidth) : "";
  where.resize(kViewNameWidth, ' ');
  writeLabel("-" + hexByteText(age) + "H: " + where + " " + hexWordText(address) + "H");
  // Only the address was recorded, so the instruction is disassembled from what code memory holds
  // now, not at the time it ran.
  std::string text = formatDisassemblyLine(address, "");
  // Pads the text so that the values line up. Each value with its H and five blanks takes eight
  // characters, the width of a wide column title.
  if (text.size() < 27) text.append(27 - text.size(), ' ');
  for (int column = 0; column < 4; ++column) {
    text += hexByteText(trace.traceValues[column][slot]) + "H";
    if (column < 3) text += "     ";
  }
  writeText(text);
  newLine();
}

}  // namespace

void resetTrace() {
  trace.traceOn = false;
  trace.traceIndex = 0;
  trace.traceCount = 0;
  trace.traceColumns[0] = regcode::kR0;
  trace.traceColumns[1] = regcode::kR0 + 1;
  trace.traceColumns[2] = regcode::kAcc;
  trace.traceColumns[3] = regcode::kPsw;
  // Has to come after the four columns are set, since the plan is worked out from them.
  planColumns();
  echoMode = 0;
}

// Does not test kOn itself, so the caller decides whether the echo is on.
void writeEchoBlock() {
  using namespace echobit;
  const uint8_t* direct = target.directSpace;
  uint8_t psw = direct[sfr::PSW];
  uint8_t sp = direct[sfr::SP];
  if (echoMode & (kPins | kSp | kPsw | kAcc)) newLine();
  if (echoMode & kAcc) writeText("ACC=" + hexByteText(direct[sfr::ACC]) + "H   ");
  if (echoMode & kPsw) writeText("PSW=" + hexByteText(psw) + "H (" + bitsText(psw) + "Y)  ");
  if (echoMode & kSp) writeText("SP=" + hexByteText(sp) + "H DATA[SP]=" + hexByteText(direct[sp]) + "H    ");
  if (echoMode & kPins) {
    newLine();
    std::string text;
    for (int port = 0; port < 4; ++port) {
      // Closes the number of the port before; the last port gets its H after the loop.
      if (port > 0) text += "H   ";
      text += "P" + std::to_string(port) + "=" + hexByteText(readPortPins(port));
    }
    writeText(text + "H");
  }
  if (echoMode & kRegs) {
    newLine();
    // PSW bits 3 and 4 select the active bank: PSW = 10H gives bank 2, whose R0 to R7 are the
    // direct bytes 10H to 17H.
    uint8_t bank = static_cast<uint8_t>(psw >> 3 & 3);
    std::string text = "BANK " + hexByteText(bank) + "  ";
    for (int n = 0; n < 8; ++n)
      text += " R" + std::to_string(n) + "=" + hexByteText(direct[bank * 8 + n]) + "H";
    writeText(text);
  }
  if (echoMode & kPort) {
    newLine();
    std::string text;
    for (int port = 0; port < 4; ++port) {
      // The latch holds what was written to the port and can differ from the pin levels shown for
      // kPins.
      uint8_t latch = direct[portLatchAddress(port)];
      text += "P" + std::to_string(port) + "=" + hexByteText(latch) + " (" + bitsText(latch) + "Y)  ";
    }
    writeText(text);
  }
}

Status handleTrace(const CommandRow&) {
  const CommandParameters& p = commandParameters;
  std::string word = p.commandWord;
  bool withValues = !word.empty() && word.back() == '=';
  if (withValues) word.pop_back();
  if (p.registerDigit != 255) return fail(Error::Syntax);
  if (word == "TRACE") return traceCommand(withValues);
  if (word == "ECHO") return echoCommand(withValues);
  return fail(Error::Syntax);
}

Status handleView(const CommandRow&) {
  if (trace.traceCount == 0) {
    writeText("Trace buffer empty");
    newLine();
    return Status::Done;
  }
  const CommandParameters& p = commandParameters;
  // A second address of 0 counts as no limit.
  unsigned oldest = p.secondAddress == 0 ? 255u : p.secondAddress;
  // The count is at least 1 here, so the subtraction cannot wrap. Ages start at 0 for the newest
  // entry: ten entries allow ages up to 9.
  if (oldest > trace.traceCount - 1u) oldest = trace.traceCount - 1u;
  writeViewHeader(true);
  if (p.firstAddress > oldest) return Status::Done;
  // Where no prompt can be shown (screen output off, batch input) the
  // listing runs on in one piece, with the one header.
  bool pages = screenOutput && !platform::lineInput();
  int lines = 0;
  // The test comes before the decrement, so the unsigned age does not run below zero when the
  // first address is 0. With oldest 3 and first address 1, the ages are 3, 2 and 1.
  for (unsigned age = oldest + 1; age-- > p.firstAddress;) {
    writeViewLine(static_cast<uint8_t>(age));
    // No prompt follows the last line, even when it fills a page.
    if (pages && ++lines % kViewPageLines == 0 && age > p.firstAddress) {
      if (pagePrompt()) return Status::Done;
      writeViewHeader(false);
    }
  }
  return Status::Done;
}
