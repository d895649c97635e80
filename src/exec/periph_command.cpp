// PERIPH: the peripherals of the chip model at a glance.
#include <cstdio>
#include <string>

#include "console/commands.h"
#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/state.h"
#include "exec/chip.h"
#include "exec/interrupts.h"
#include "exec/serial_port.h"
#include "exec/timers.h"
#include "target/register_forms.h"

namespace {

uint8_t reg(uint8_t address) { return target.directSpace[address]; }

// The high byte comes first: 12h and 34h are passed on as 1234h.
std::string word(uint8_t high, uint8_t low) {
  return wordFormText(static_cast<uint16_t>(reg(high) << 8 | reg(low)));
}

std::string bit(const char* name, uint8_t byte, int position) {
  return std::string(name) + "=" + std::to_string((byte >> position) & 1);
}

// Only mode 3 depends on the timer: timer 0 splits into two 8-bit counters, while timer 1 holds
// its count.
const char* timerModeText(unsigned mode, int timer) {
  switch (mode) {
    case 0: return "mode 0 (13-bit)";
    case 1: return "mode 1 (16-bit)";
    case 2: return "mode 2 (8-bit reload)";
    default: return timer == 0 ? "mode 3 (two 8-bit)" : "mode 3 (held)";
  }
}

void timerLine(int timer) {
  const uint8_t tmod = reg(sfr::TMOD);
  // TMOD keeps timer 0 in its low nibble and timer 1 in its high one: 21h gives field 1 (mode 1)
  // for timer 0 and 2 (mode 2) for timer 1. In the field, bits 0-1 are the mode, bit 2 selects the
  // pin as count input and bit 3 is GATE.
  const unsigned field = (tmod >> (timer * 4)) & 0x0F;
  std::string text = timerModeText(field & 3, timer);
  text += (field & 4) ? ", counts T" + std::to_string(timer) : ", timer";
  if (field & 8) text += ", GATE";
  text += timerRuns(timer) ? ", runs" : ", stopped";
  writeLabel("Timer " + std::to_string(timer) + ": ");
  writeText(text);
  writeText("  T" + std::to_string(timer) + "=" +
            (timer == 0 ? word(sfr::TH0, sfr::TL0) : word(sfr::TH1, sfr::TL1)) + "  " +
            bit(timer == 0 ? "TF0" : "TF1", reg(sfr::TCON), timer == 0 ? 5 : 7));
  newLine();
}

void timer2Line() {
  const uint8_t t2con = reg(chip_sfr::T2CON);
  // Either baud-rate bit (RCLK, TCLK) overrides the capture bit, so 31h shows as baud-rate
  // generator, not as capture.
  std::string text = (t2con & 0x30) ? "baud-rate generator" : (t2con & 0x01) ? "capture" : "auto-reload";
  text += (t2con & 0x02) ? ", counts T2" : ", timer";
  if (t2con & 0x08) text += ", EXEN2";
  text += timerRuns(2) ? ", runs" : ", stopped";
  writeLabel("Timer 2: ");
  writeText(text + "  T2=" + word(chip_sfr::TH2, chip_sfr::TL2) + "  RCAP2=" +
            word(chip_sfr::RCAP2H, chip_sfr::RCAP2L) + "  " + bit("TF2", t2con, 7) + " " + bit("EXF2", t2con, 6));
  newLine();
}

void serialLine() {
  static constexpr const char* kModes[] = {"mode 0 (shift register)", "mode 1 (8-bit UART)",
                                           "mode 2 (9-bit, fixed rate)", "mode 3 (9-bit UART)"};
  const uint8_t scon = reg(sfr::SCON);
  // The top two bits, SM0 and SM1, are the mode: 50h >> 6 is 1. A byte shifted by 6 is at most 3,
  // so the index stays inside the table.
  std::string text = kModes[scon >> 6];
  const double bitCycles = serialBitCycles();
  char figure[32];
  std::snprintf(figure, sizeof figure, "%.2f", bitCycles);
  // Trailing zeros go, then the point itself, and there the trimming ends: 1.50 becomes 1.5, and
  // 100.00 becomes 100 rather than 1.
  std::string shown = figure;
  while (shown.find('.') != std::string::npos && (shown.back() == '0' || shown.back() == '.')) shown.pop_back();
  text += bitCycles == 0 ? ", no baud clock" : ", bit time " + shown + (shown == "1" ? " cycle" : " cycles");
  text += std::string(", ") + bit("REN", scon, 4) + " " + bit("TI", scon, 1) + " " + bit("RI", scon, 0);
  if (chip.transmitting) text += ", sending";
  if (chip.receiving) text += ", receiving";
  writeLabel("Serial:  ");
  writeText(text);
  newLine();
}

void interruptLine() {
  const uint8_t ie = reg(sfr::IE);
  // The enum value serves as a count: kTimer2 is 5, so on the 8051 the loop ends before timer 2.
  const int sources = chip.model == ChipModel::k8052 ? kInterruptSources : kTimer2;
  std::string enabled, pending;
  for (int source = 0; source < sources; ++source) {
    // IE and IP hold their bits in the polling order of InterruptSource, so the source number is
    // also the bit position: IE = 82h gives EA=1 and TIMER0 enabled. A source is listed as pending
    // even when it is not enabled.
    const bool high = (reg(sfr::IP) >> source) & 1;
    const std::string name = std::string(kInterruptName[source]) + (high ? "(high)" : "");
    if ((ie >> source) & 1) enabled += " " + name;
    if (interruptRequested(source)) pending += " " + name;
  }
  std::string text = bit("EA", ie, 7) + "  enabled:" + (enabled.empty() ? " none" : enabled) +
                     "  pending:" + (pending.empty() ? " none" : pending) + "  in progress:";
  if (chip.inProgress == 0) text += " none";
  // Bit 1 is the high level and bit 0 the low one. Both are set while a high handler has
  // interrupted a low one; the high one, which is running, is named first.
  if (chip.inProgress & 2) text += std::string(" ") + kInterruptName[chip.levelSource[1]] + "(high)";
  if (chip.inProgress & 1) text += std::string(" ") + kInterruptName[chip.levelSource[0]];
  writeLabel("Interrupts: ");
  writeText(text);
  newLine();
}

}  // namespace

Status handlePeriph(const CommandRow&) {
  // Position 6 is just past the word PERIPH. Blanks after it are accepted, and a line that ends
  // there gives npos too.
  if (commandLine.find_first_not_of(' ', 6) != std::string::npos) {
    reportError(Error::Syntax);
    writeText("PERIPH takes no operands");
    newLine();
    return Status::Failed;
  }
  writeLabel("Chip: ");
  if (!chipModelActive()) {
    writeText("CORE: no peripherals (CHIP 8051 or CHIP 8052 selects them)");
    newLine();
    return Status::Done;
  }
  // Power-down is tested before idle, so it is the state shown if both are set.
  writeText(std::string(chipModelName()) +
            (chip.powerDown ? ", power-down" : chip.idle ? ", idle" : ", running") + ", " +
            std::to_string(chip.interruptsTaken) + " interrupts taken");
  newLine();
  timerLine(0);
  timerLine(1);
  if (chip.model == ChipModel::k8052) timer2Line();
  serialLine();
  interruptLine();
  return Status::Done;
}
