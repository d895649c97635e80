// VCD file signal ...: records the signals' changes while GO and STEP run,
// into a value change dump for a waveform viewer. VCD OFF ends the file;
// VCD alone tells what is being recorded.
#include <string>
#include <vector>

#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "console/state.h"
#include "console/tokens.h"
#include "report/report_file.h"
#include "report/waveform_file.h"
#include "report/waveform_signals.h"

namespace {

Status showRecording() {
  const WaveformStatus status = waveformStatus();
  writeLabel("VCD=");
  if (!status.recording) {
    writeText("off");
  } else {
    std::string text = status.name + " ";
    for (const std::string& signal : status.signals) text += " " + signal;
    writeText(text + "  " + std::to_string(status.changes) + " changes");
  }
  newLine();
  return Status::Done;
}

Status refuse(const std::string& message) {
  writeLine(message);
  return fail(Error::Syntax);
}

}  // namespace

Status handleVcd(const CommandRow&) {
  size_t position = 0;
  // In a macro the line has lost its blanks: VCD OFF and VCD alone still
  // work there, the start form cannot tell its signals apart.
  const std::string word = leadingWord("VCD", position);
  if (word != "VCD") return fail(Error::Syntax);
  const size_t nameStart = commandLine.find_first_not_of(" \t,", position);
  const std::string name = nextToken(commandLine, position);
  std::vector<std::string> signalNames;
  for (std::string token = nextToken(commandLine, position); !token.empty(); token = nextToken(commandLine, position))
    signalNames.push_back(token);
  // A ";" or "=" ends the tokens: what stands after it is no signal.
  if (position < commandLine.size() && commandLine.find_first_not_of(" \t,", position) != std::string::npos)
    return fail(Error::Syntax);

  if (name.empty()) return showRecording();
  if (name == "OFF" && signalNames.empty()) {
    const WaveformStatus ended = waveformStatus();
    std::string problem;
    if (!stopWaveformFile(problem)) return reportUnwritableFile(ended.name, problem);
    writeLabel("VCD=");
    writeText(ended.recording ? "off  " + ended.name + " written, " + std::to_string(ended.changes) + " changes"
                              : "off");
    newLine();
    return Status::Done;
  }
  if (signalNames.empty()) return refuse("VCD needs a file name and the signals to record");
  if (waveformStatus().recording) return refuse("A recording runs already: VCD OFF ends it");

  std::vector<WaveSignal> signals;
  for (const std::string& signalName : signalNames) {
    WaveSignal signal;
    if (!parseSignal(signalName, signal)) return refuse("Unknown signal " + signalName + " (see HELP VCD)");
    signals.push_back(signal);
  }
  const std::string typedName = commandLine.substr(nameStart, name.size());
  std::string problem;
  const std::string path = reportPath(typedName, problem);
  if (path.empty() || !startWaveformFile(typedName, path, signals, problem))
    return reportUnwritableFile(typedName, problem);
  return showRecording();
}
