// The VCD file of a waveform recording: IEEE 1364 value change dump, one
// time unit a machine cycle (1 us), time 0 where the recording began. The
// VCD command starts and ends it; GO and STEP hand it the recorder's
// changes as they run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "report/waveform_signals.h"

// Opens the file at hostPath, writes the header and the values the signals
// have now, and starts the recorder; false with the reason in problem when
// the file cannot be written (nothing is recorded then).
bool startWaveformFile(const std::string& name, const std::string& hostPath, const std::vector<WaveSignal>& signals,
                       std::string& problem);

// Writes the recorder's changes into the file and empties it; the runs call
// it every few thousand instructions and at their end. After a write that
// failed it only empties the recorder.
void writeWaveformChanges();

// After a run: a file that could not be written is reported, and the
// recording stops (the run went on, and its changes are lost from then).
void reportWaveformProblem();

// Ends the recording: the last changes and the time of the end go into the
// file, which is closed. False with the reason when the file could not be
// written in full.
bool stopWaveformFile(std::string& problem);

struct WaveformStatus {
  bool recording;
  std::string name;
  std::vector<std::string> signals;
  uint64_t changes;  // value changes written
};
WaveformStatus waveformStatus();

// No recording: an open file is closed as it stands (resetDefaults).
void resetWaveformRecording();
