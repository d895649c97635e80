// The commands that show and set the registers, the SFRs and the ports.
// Each shows its register when typed alone and sets it from the first value
// after "="; a form a handler does not know is error 80h.
#include <string>

#include "console/handlers.h"
#include "console/output.h"
#include "exec/chip.h"
#include "console/params.h"
#include "target/access.h"
#include "target/register_forms.h"
#include "target/target.h"

namespace {

uint8_t& reg(uint8_t address) { return target.directSpace[address]; }

// PSW bits 4 and 3 hold the bank number. Left unshifted, the same bits are the bank's base
// address: PSW 08h means bank 1, whose R3 lies at 0Bh.
uint8_t activeBank() { return static_cast<uint8_t>((reg(sfr::PSW) >> 3) & 3); }

// Rn of the active bank.
uint8_t& workingRegister(int n) { return reg(static_cast<uint8_t>((reg(sfr::PSW) & 0x18) | n)); }

void writeBankLine() {
  writeLabelled("BANK", " " + hexByteText(activeBank()) + "  ");
  for (int n = 0; n < 8; ++n) {
    writeText(" ");
    writeLabelled("R" + std::to_string(n) + "=", byteFormText(workingRegister(n)));
  }
  newLine();
}

void writePswValue() {
  writeLabelled("PSW=", byteFormText(reg(sfr::PSW)) + " (");
  writeFlagList(reg(sfr::PSW));
  writeText(")");
}

void writeSecondRegisterLine() {
  writeLabelled("ACC=", byteFormText(reg(sfr::ACC)) + "  ");
  writeLabelled("B=", byteFormText(reg(sfr::B)) + "  ");
  // Built by hand because wordFormText adds no blank below A000h; the blank here keeps the fields
  // after DPTR in the same columns.
  writeLabelled("DPTR=", (reg(sfr::DPH) >= 0xA0 ? "0" : " ") + hexByteText(reg(sfr::DPH)) +
                             hexByteText(reg(sfr::DPL)) + "H  ");
  writePswValue();
  writeText("  ");
  writeLabelled("SP=", byteFormText(reg(sfr::SP)));
  newLine();
}

// The port's pins in work mode, the latch in demo mode; a write goes
// through writePort. The port is the register digit of P0..P3.
Status portCommand() {
  const CommandParameters& p = commandParameters;
  if ((p.commandWord != "P" && p.commandWord != "P=") || p.registerDigit > 9) return fail(Error::Syntax);
  if (p.registerDigit > 3) return fail(Error::ValueOutOfRange);
  if (!isSetForm()) {
    writeLabelled(commandName() + "=", byteFormText(readPortPins(p.registerDigit)));
    newLine();
  } else if (p.valueCount != 1) {
    return fail(Error::Syntax);
  } else {
    uint8_t value;
    Status status = Status::Failed;
    if (byteValue(value, status)) writePort(p.registerDigit, value);
    return status;
  }
  return Status::Done;
}

bool isPortLatch(uint8_t address) { return address == sfr::P0 || address == sfr::P1 || address == sfr::P2 || address == sfr::P3; }

void showRegister(const CommandRow& row) {
  uint8_t value = reg(row.address);
  switch (row.address) {
    case sfr::PSW: writePswValue(); break;
    case sfr::IE:
      writeLabelled("IE=", byteFormText(value) + "  (");
      writeText(bitsText(value) + "Y)");
      break;
    case sfr::SP:
      writeLabelled("SP=", byteFormText(value));
      // The byte the stack pointer reaches: in the chip models the 8052's
      // upper RAM (or, on the 8051, nothing) above 7Fh.
      writeText("    DATA[SP]=" + byteFormText(chipIndirect(value)));
      break;
    default:
      if (row.width == 2)
        writeLabelled(std::string(row.word) + "=", wordFormText(static_cast<uint16_t>(reg(row.highAddress) << 8 | value)));
      else
        writeLabelled(std::string(row.word) + "=", byteFormText(value));
  }
  newLine();
}

}  // namespace

Status handleRegisters(const CommandRow&) {
  const CommandParameters& p = commandParameters;
  if (p.commandWord == "REGS" && p.registerDigit > 9) {
    writeBankLine();
    if (p.extraWord == "+") writeSecondRegisterLine();
    return Status::Done;
  }
  if (p.commandWord == "REGS+" && p.registerDigit > 9) {
    writeBankLine();
    writeSecondRegisterLine();
    return Status::Done;
  }
  if ((p.commandWord == "R" || p.commandWord == "R=") && p.registerDigit <= 9) {
    if (p.registerDigit > 7) {
      // R8 and R9: 87h, then the 80h of a form nobody takes.
      reportError(Error::ValueOutOfRange);
    } else if (isSetForm()) {
      return setByte(workingRegister(p.registerDigit));
    } else {
      writeLabelled(commandName() + "=", byteFormText(workingRegister(p.registerDigit)));
      newLine();
      return Status::Done;
    }
  }
  return fail(Error::Syntax);
}

Status handleRbank(const CommandRow&) {
  if (commandName() != "RBANK") {
    return fail(Error::Syntax);
  } else if (!isSetForm()) {
    writeLabelled("BANK", " " + hexByteText(activeBank()));
    newLine();
  } else if (refuseUnusableArguments()) {
    return Status::Failed;
  } else if (commandParameters.valueCount == 0 || commandParameters.numbers[0] > 3) {
    return fail(Error::Syntax);
  } else {
    reg(sfr::PSW) = static_cast<uint8_t>((reg(sfr::PSW) & ~0x18) | commandParameters.numbers[0] << 3);
  }
  return Status::Done;
}

Status handlePc(const CommandRow&) {
  if (commandName() != "PC") {
    return fail(Error::Syntax);
  } else if (isSetForm()) {
    return setWord(target.pc);
  } else {
    writeLabelled("PC=", wordFormText(target.pc));
    newLine();
  }
  return Status::Done;
}

// Every SFR, port, timer and DPTR word: the row gives the address and the
// width; the word alone shows the register, "=" sets it.
Status handleRegister(const CommandRow& row) {
  if (isPortLatch(row.address)) return portCommand();
  if (commandName() != row.word) return fail(Error::Syntax);
  if (!isSetForm()) {
    showRegister(row);
  } else if (row.width == 2) {
    uint16_t value;
    if (!wordValue(value)) return Status::Failed;
    reg(row.highAddress) = static_cast<uint8_t>(value >> 8);
    reg(row.address) = static_cast<uint8_t>(value);
  } else {
    return setByte(reg(row.address));
  }
  return Status::Done;
}
