// The one model of the 8051 target: the direct address space, the program
// counter, 64 KB of code and 64 KB of external data memory, the elapsed time,
// and the state of the routing between the model and the pod.
#pragma once
#include <cstdint>
#include <string>

namespace sfr {
constexpr uint8_t P0 = 0x80, SP = 0x81, DPL = 0x82, DPH = 0x83, PCON = 0x87, TCON = 0x88,
                  TMOD = 0x89, TL0 = 0x8A, TL1 = 0x8B, TH0 = 0x8C, TH1 = 0x8D, P1 = 0x90,
                  SCON = 0x98, SBUF = 0x99, P2 = 0xA0, IE = 0xA8, P3 = 0xB0, IP = 0xB8,
                  PSW = 0xD0, ACC = 0xE0, B = 0xF0;
}  // namespace sfr

struct ElapsedTime {
  uint16_t microseconds;  // 0..999
  uint16_t milliseconds;  // 0..999
  uint16_t seconds;       // wraps at 65536
};

constexpr int kBlockShift = 11;  // 2-KB blocks of each 64-KB memory
constexpr int kBlockBytes = 1 << kBlockShift;
constexpr int kBlockCount = 65536 / kBlockBytes;

struct TargetState {
  uint8_t directSpace[256];  // 00h-7Fh internal RAM, 80h-FFh SFRs
  uint16_t pc;
  uint8_t codeMemory[65536];
  uint8_t dataMemory[65536];
  ElapsedTime elapsedTime;
  // Every machine cycle run since start, never set back by TIME: the time
  // base of the chip models' events, waveforms and the run history.
  uint64_t machineCycles;
  bool codeBlockMap[kBlockCount];  // true: the block is the user's memory on the pod
  bool dataBlockMap[kBlockCount];
  bool workMode;
  uint16_t accessAddress;
  uint16_t podAddress;
  bool podAddressKnown;
  uint8_t portWritten[4];
};

extern TargetState target;

inline int blockOf(uint16_t address) { return address >> kBlockShift; }

// "5s 12ms 7mks": the elapsed time as TIME and the run status line show it.
std::string elapsedTimeText();

// The start values of every field (memories are left as they are).
void resetTargetState();
