#include "exec/cpu_reset.h"

#include "exec/chip.h"
#include "exec/simulator.h"
#include "target/access.h"
#include "target/target.h"

namespace {

// The SFRs whose reset value is 00h. SBUF's is undefined on the chip; 00h
// here, so that a reset gives the same state every time.
constexpr uint8_t kZeroAtReset[] = {
    sfr::ACC,  sfr::B,    sfr::PSW,  sfr::DPL,  sfr::DPH,  sfr::IE,           sfr::IP,
    sfr::TCON, sfr::TMOD, sfr::TL0,  sfr::TH0,  sfr::TL1,  sfr::TH1,          sfr::SCON,
    sfr::SBUF, sfr::PCON, chip_sfr::T2CON, chip_sfr::RCAP2L, chip_sfr::RCAP2H, chip_sfr::TL2, chip_sfr::TH2,
};

}  // namespace

void resetCpu() {
  for (uint8_t address : kZeroAtReset) target.directSpace[address] = 0x00;
  target.directSpace[sfr::SP] = 0x07;
  target.pc = 0x0000;
  branchTaken = 0;
  resetPorts();
  resetChip();
}
