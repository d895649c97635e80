// The commands that show and set the registers, the SFRs and the ports.
// Each shows its register when typed alone and sets it from the first value
// after "="; a form a handler does not know is error 80h.
#include <initializer_list>
#include <string>

#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "target/access.h"
#include "target/register_forms.h"
#include "target/target.h"

namespace {

uint8_t& reg(uint8_t address) { return target.directSpace[address]; }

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
  writeLabelled("DPTR=", (reg(sfr::DPH) >= 0xA0 ? "0" : " ") + hexByteText(reg(sfr::DPH)) +
                             hexByteText(reg(sfr::DPL)) + "H  ");
  writePswValue();
  writeText("  ");
  writeLabelled("SP=", byteFormText(reg(sfr::SP)));
  newLine();
}

// A 16-bit register held as two bytes: "NAME=" and the word, or both bytes
// set from the whole value.
bool wordRegisterCommand(std::string_view name, uint8_t highAddress, uint8_t lowAddress) {
  if (commandName() != name) return false;
  if (isSetForm()) {
    uint16_t value;
    if (!wordValue(value)) return true;
    reg(highAddress) = static_cast<uint8_t>(value >> 8);
    reg(lowAddress) = static_cast<uint8_t>(value);
  } else {
    writeLabelled(std::string(name) + "=",
                  wordFormText(static_cast<uint16_t>(reg(highAddress) << 8 | reg(lowAddress))));
    newLine();
  }
  return true;
}

struct NamedRegister {
  const char* name;
  uint8_t address;
};

bool namedByteCommand(std::initializer_list<NamedRegister> registers) {
  for (const NamedRegister& r : registers) {
    if (byteRegisterCommand(r.name, r.address)) return true;
  }
  return false;
}

}  // namespace

void handleRegisters() {
  const CommandParameters& p = commandParameters;
  if (p.commandWord == "REGS" && p.registerDigit > 9) {
    writeBankLine();
    if (p.extraWord == "+") writeSecondRegisterLine();
    return;
  }
  if (p.commandWord == "REGS+" && p.registerDigit > 9) {
    writeBankLine();
    writeSecondRegisterLine();
    return;
  }
  if ((p.commandWord == "R" || p.commandWord == "R=") && p.registerDigit <= 9) {
    if (p.registerDigit > 7) {
      failCommand(Error::ValueOutOfRange);
    } else if (isSetForm()) {
      byteValue(workingRegister(p.registerDigit));
      return;
    } else {
      writeLabelled(commandName() + "=", byteFormText(workingRegister(p.registerDigit)));
      newLine();
      return;
    }
  }
  failCommand(Error::Syntax);
}

void handleRbank() {
  if (commandName() != "RBANK") {
    failCommand(Error::Syntax);
  } else if (!isSetForm()) {
    writeLabelled("BANK", " " + hexByteText(activeBank()));
    newLine();
  } else if (refuseUnusableArguments()) {
    return;
  } else if (commandParameters.valueCount == 0 || commandParameters.values[1] > 3) {
    failCommand(Error::Syntax);
  } else {
    reg(sfr::PSW) = static_cast<uint8_t>((reg(sfr::PSW) & ~0x18) | commandParameters.values[1] << 3);
  }
}

void handlePsw() {
  if (commandName() != "PSW") {
    failCommand(Error::Syntax);
  } else if (isSetForm()) {
    byteValue(reg(sfr::PSW));
  } else {
    writePswValue();
    newLine();
  }
}

void handleAcc() {
  if (!namedByteCommand({{"ACC", sfr::ACC}})) failCommand(Error::Syntax);
}

void handleIe() {
  std::string name = commandName();
  if (name == "IE" && !isSetForm()) {
    writeLabelled("IE=", byteFormText(reg(sfr::IE)) + "  (");
    writeText(bitsText(reg(sfr::IE)) + "Y)");
    newLine();
  } else if (name == "SP" && !isSetForm()) {
    writeLabelled("SP=", byteFormText(reg(sfr::SP)));
    writeText("    DATA[SP]=" + byteFormText(reg(reg(sfr::SP))));
    newLine();
  } else if (!namedByteCommand({{"IE", sfr::IE}, {"SP", sfr::SP}, {"B", sfr::B}})) {
    failCommand(Error::Syntax);
  }
}

void handleSfr() {
  if (!namedByteCommand({{"IP", sfr::IP},
                         {"TCON", sfr::TCON},
                         {"TMOD", sfr::TMOD},
                         {"SCON", sfr::SCON},
                         {"SBUF", sfr::SBUF},
                         {"PCON", sfr::PCON}}))
    failCommand(Error::Syntax);
}

void handleDptr() {
  if (!wordRegisterCommand("DPTR", sfr::DPH, sfr::DPL) &&
      !namedByteCommand({{"DPL", sfr::DPL}, {"DPH", sfr::DPH}}))
    failCommand(Error::Syntax);
}

void handlePc() {
  if (commandName() != "PC") {
    failCommand(Error::Syntax);
  } else if (isSetForm()) {
    wordValue(target.pc);
  } else {
    writeLabelled("PC=", wordFormText(target.pc));
    newLine();
  }
}

void handleTimer() {
  if (!wordRegisterCommand("T0", sfr::TH0, sfr::TL0) &&
      !wordRegisterCommand("T1", sfr::TH1, sfr::TL1) &&
      !namedByteCommand({{"TL0", sfr::TL0}, {"TH0", sfr::TH0}, {"TL1", sfr::TL1}, {"TH1", sfr::TH1}}))
    failCommand(Error::Syntax);
}

void handlePort() {
  const CommandParameters& p = commandParameters;
  if ((p.commandWord != "P" && p.commandWord != "P=") || p.registerDigit > 9) {
    failCommand(Error::Syntax);
  } else if (p.registerDigit > 3) {
    failCommand(Error::ValueOutOfRange);
  } else if (!isSetForm()) {
    writeLabelled(commandName() + "=", byteFormText(readPortPins(p.registerDigit)));
    newLine();
  } else if (p.valueCount != 1) {
    failCommand(Error::Syntax);
  } else {
    uint8_t value;
    if (byteValue(value)) writePort(p.registerDigit, value);
  }
}
