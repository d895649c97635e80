// IBYTE: internal RAM 00h-7Fh shown whole, as a range or as one byte, or
// filled with the values after "=". In the 8052 model the upper 128 bytes,
// which only indirect addresses and the stack reach, are 80h-FFh here.
#include <algorithm>

#include "console/dump_row.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "exec/chip.h"
#include "target/register_forms.h"
#include "target/target.h"

namespace {

int lastRamAddress() { return chip.model == ChipModel::k8052 ? 0xFF : 0x7F; }

// Internal RAM as indirect addressing sees it, in the models with upper RAM.
uint8_t& ramByte(int address) {
  return address < 0x80 ? target.directSpace[address] : chip.upperRam[address & 0x7F];
}

// Eight rows of sixteen bytes. The active register bank stands in
// parentheses in the highlight colour, the byte SP points to in parentheses
// in inverse colours.
void writeFullDump() {
  const uint8_t bankBase = target.directSpace[sfr::PSW] & 0x18;
  const uint8_t stackPointer = target.directSpace[sfr::SP];
  for (int rowBase = 0; rowBase <= lastRamAddress(); rowBase += 16) {
    setColour(kLabelColour);
    writeText(hexByteText(static_cast<uint8_t>(rowBase)) + "H:");
    for (int groupBase = rowBase; groupBase < rowBase + 16; groupBase += 8) {
      const bool activeBank = groupBase == bankBase;
      const int colour = activeBank ? kHighlightColour : kNormalColour;
      setColour(colour);
      writeText(activeBank ? "(" : " ");
      bool afterStackByte = false;
      for (int address = groupBase; address < groupBase + 8; ++address) {
        if (afterStackByte) {
          writeText(")");
          setColour(colour);
        } else if (address == stackPointer) {
          setInverseColour(colour);
          writeText("(");
        } else {
          writeText(" ");
        }
        afterStackByte = address == stackPointer;
        writeHexByte(ramByte(address));
      }
      if (afterStackByte) {
        writeText(")");
        setColour(colour);
      } else {
        writeText(" ");
      }
      writeText(activeBank ? ")" : " ");
      setColour(kNormalColour);
    }
    newLine();
  }
}

constexpr RowLayout kIbyteRows{2, "  ", "", " ", "__ ", "", "   ", false, 0, ""};

// Whole rows from the row of first on; the bytes before first show as "__".
void writeRangeDump(int first, int last) {
  for (int rowBase = first & 0xF0; rowBase <= last; rowBase += 16) {
    const int from = std::max(first, rowBase);
    const int to = std::min(last, rowBase + 15);
    uint8_t values[16];
    int count = 0;
    for (int address = from; address <= to; ++address) values[count++] = ramByte(address);
    writeDataLine(formatRow(kIbyteRows, static_cast<uint16_t>(rowBase), from - rowBase, std::span(values, count)).view());
  }
}

void writeOneByte(uint8_t address) {
  writeLabelled(hexByteText(address) + "H:", "  " + hexByteText(ramByte(address)) + "H");
  newLine();
}

bool rangeInRam(const CommandParameters& p) {
  if (p.firstAddress > lastRamAddress() || p.secondAddress > lastRamAddress() ||
      p.firstAddress > p.secondAddress) {
    reportError(Error::AddressOutOfRange);
    return false;
  }
  return true;
}

// The values in turn, the list starting again after its last value; each
// one above FFh reports 87h (its low byte is written) and fails the command.
Status fillRange(const CommandParameters& p) {
  Status status = Status::Done;
  int next = 0;
  for (int address = p.firstAddress; address <= p.secondAddress; ++address) {
    uint16_t value = p.numbers[next];
    if (value > 0xFF) status = fail(Error::ValueOutOfRange);
    ramByte(address) = static_cast<uint8_t>(value);
    next = (next + 1) % p.valueCount;
  }
  return status;
}

}  // namespace

Status handleIbyte(const CommandRow&) {
  const CommandParameters& p = commandParameters;
  if (isSetForm()) {
    if (refuseUnusableArguments()) return Status::Failed;
    if (p.valueCount == 0) return fail(Error::NoValues);
    if (!rangeInRam(p)) return Status::Failed;
    return fillRange(p);
  } else if (!p.firstGiven) {
    writeFullDump();
  } else if (!rangeInRam(p)) {
    return Status::Failed;
  } else {
    if (p.secondAddress > p.firstAddress) {
      writeRangeDump(p.firstAddress, p.secondAddress);
    } else {
      writeOneByte(static_cast<uint8_t>(p.firstAddress));
    }
  }
  return Status::Done;
}
