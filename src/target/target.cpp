/*
 * Holds the one target object, writes its elapsed time as text and resets its fields, which puts
 * all routing back on the model.
 */
#include "target/target.h"

#include <cstring>

#include "console/state.h"

TargetState target;

std::string elapsedTimeText() {
  const ElapsedTime& time = target.elapsedTime;
  return std::to_string(time.seconds) + "s " + std::to_string(time.milliseconds) + "ms " +
         std::to_string(time.microseconds) + "mks";
}

void resetTargetState() {
  // This clears the SFRs too, so it must come before the nonzero start values below.
  std::memset(target.directSpace, 0, sizeof target.directSpace);
  target.directSpace[sfr::SP] = 0x07;
  target.directSpace[sfr::P0] = 0xFF;
  target.directSpace[sfr::P1] = 0xFF;
  target.directSpace[sfr::P2] = 0xFF;
  target.directSpace[sfr::P3] = 0xFF;
  target.pc = 0;
  target.elapsedTime = {0, 0, 0};
  target.machineCycles = 0;
  for (int i = 0; i < kBlockCount; ++i) target.codeBlockMap[i] = target.dataBlockMap[i] = false;
  target.workMode = false;
  target.accessAddress = 0;
  target.podAddress = 0;
  // Makes the next pod access send its address first.
  target.podAddressKnown = false;
  for (uint8_t& port : target.portWritten) port = 0xFF;
}

