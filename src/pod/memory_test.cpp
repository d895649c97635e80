// TEST, TEST1, TEST2, TEST3: a memory test of a range of external data
// memory through the data access operations, so that in work mode it tests
// the user's memory on the pod. Three sections write and read back patterns
// (00/FF, AA55/55AA, a 13-value sequence); every bad location is counted and
// the first twelve of each section are shown on a full-screen form and
// logged. ESC ends the section under way.
#include <algorithm>
#include <string>

#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "console/state.h"
#include "console/tokens.h"
#include "platform/screen.h"
#include "pod/pod_screen.h"
#include "target/access.h"

namespace {

constexpr int kShownPerSection = 12;
constexpr uint16_t kTotalLimit = 65534;
constexpr int kProgressEvery = 32;
constexpr int kSummaryRow = 24;

struct TestRun {
  uint16_t start;
  int end;      // below start: nothing is visited
  int section;  // 1..3
  int column;   // result column 0 or 1
  int sectionCount;
  int columnCount;
  uint16_t total;
};

int resultRow(const TestRun& run) { return 7 * run.section + 1; }

void showResult(const TestRun& run, std::string_view text) { putText(13 * run.column + 32, resultRow(run), text); }

void showProgress(const TestRun& run, uint16_t address, const char* suffix) {
  putText(5, resultRow(run), hexWordText(address) + suffix);
}

void drawForm() {
  static const std::string kTop =
      cp437Text("  ╔═════════╦═════════════╦═══════════════════════════════════════════════════╗");
  static const std::string kBad =
      cp437Text("  ║         ║ Bad         ║                                                   ║");
  static const std::string kMemory =
      cp437Text("  ║         ║ memory      ║                                                   ║");
  static const std::string kLocation[3] = {
      cp437Text("  ║ TEST1   ║ location    ║                                                   ║"),
      cp437Text("  ║ TEST2   ║ location    ║                                                   ║"),
      cp437Text("  ║ TEST3   ║ location    ║                                                   ║"),
  };
  static const std::string kRule =
      cp437Text("  ║         ╟─────────────╨───────────────────────────────────────────────────╢");
  static const std::string kLabels[3] = {
      cp437Text("  ║         ║                  00-FF        FF-00                             ║"),
      cp437Text("  ║         ║                  AA55         55AA                              ║"),
      cp437Text("  ║         ║                  13 26 39 4C 5F 72 85 98 AB BE D1 E4 F7         ║"),
  };
  static const std::string kResults =
      cp437Text("  ║         ║                                                                 ║");
  static const std::string kBetween =
      cp437Text("  ╠═════════╬═════════════╦═══════════════════════════════════════════════════╣");
  static const std::string kBottom =
      cp437Text("  ╚═════════╩═════════════════════════════════════════════════════════════════╝");
  if (!screenOutput) return;
  setColour(kAccentColour);
  platform::screenClear();
  putText(1, 1, "                       Inspected Memory       -       ");
  putText(1, 2, kTop);
  for (int s = 0; s < 3; ++s) {
    int row = 7 * s + 3;
    for (const std::string* line : {&kBad, &kMemory, &kLocation[s], &kRule, &kLabels[s], &kResults})
      putText(1, row++, *line);
    putText(1, row, s < 2 ? kBetween : kBottom);
  }
  setColour(kLabelColour);
  putText(1, kSummaryRow, "   Press <Esc> key to bypass MEMORY test ");
  setColour(kAccentColour);
}

// The range from the blank-free line: after the word and its digit, if any.
// TEST alone tests 0000h-0100h. False when the location could not be read.
bool readRange(TestRun& run) {
  std::string line = removeBlanks(commandLine);
  size_t wordLength = commandParameters.registerDigit != 255 ? 5 : 4;
  std::string location = line == "TEST" ? "0TO100" : line.size() > wordLength ? line.substr(wordLength) : "";
  Location read;
  if (!readLocation(location, read)) return false;
  run.start = read.first;
  switch (read.form) {
    case RangeForm::To: run.end = read.second; break;
    case RangeForm::Length: run.end = std::min(run.start + read.second - 1, 0xFFFF); break;
    case RangeForm::Single: run.end = 0; break;
  }
  return true;
}

void recordBad(TestRun& run, uint16_t address, uint8_t expected, uint8_t found) {
  ++run.sectionCount;
  ++run.columnCount;
  if (run.total < kTotalLimit) ++run.total;
  if (run.sectionCount <= kShownPerSection) {
    int n = run.sectionCount - 1;
    std::string entry = hexWordText(address) + ": " + hexByteText(expected) + "-" + hexByteText(found);
    putText(13 * (n % 4) + 28, 7 * (run.section - 1) + 3 + n / 4, entry);
    writeLogLine(entry);
  }
  showResult(run, std::to_string(run.columnCount) + std::string(20, ' '));
}

void expectByte(TestRun& run, uint16_t address, uint8_t expected, uint8_t found) {
  if (found != expected) recordBad(run, address, expected, found);
}

// Writes the value at the cursor and checks what the memory now holds.
void writeAndCheck(TestRun& run, uint16_t address, uint8_t value) {
  uint8_t held = value;
  writeDataNext(held);
  expectByte(run, address, value, held);
}

// One pass over the range in ascending order, visit(address, index) at each
// address. False when ESC ended it.
template <typename Visit>
bool walkRange(const TestRun& run, const char* progressSuffix, Visit visit) {
  setAccessAddress(run.start);
  for (int address = run.start, index = 0; address <= run.end; ++address, ++index) {
    if (index % kProgressEvery == 0) showProgress(run, static_cast<uint16_t>(address), progressSuffix);
    visit(static_cast<uint16_t>(address), index);
    if (escapePressed()) return false;
  }
  return true;
}

void startColumn(TestRun& run, int column, const char* logTitle, const char* resultText) {
  run.column = column;
  run.columnCount = 0;
  writeLogLine(logTitle);
  showResult(run, resultText);
}

void passedColumn(const TestRun& run, const char* okText) {
  if (run.columnCount != 0) return;
  showResult(run, okText);
  writeLogLine("OK");
}

void endSection(TestRun& run, bool completed) {
  if (completed) {
    // TEST1 and TEST2 finish with the end address in their progress cell;
    // TEST3's keeps the last address it showed on the way.
    if (run.section != 3) showProgress(run, static_cast<uint16_t>(run.end), "H");
    return;
  }
  if (run.columnCount != 0) return;
  showResult(run, run.section == 1 && run.column == 0 ? "ESC                " : "ESC    ");
  writeLogLine("ESC");
}

void startSection(TestRun& run, int section) {
  run.section = section;
  run.sectionCount = 0;
}

void zerosAndOnes(TestRun& run) {
  startSection(run, 1);
  startColumn(run, 0, "** TEST 00 **", "fill memory with 00");
  bool completed = walkRange(run, "H", [&](uint16_t address, int) { writeAndCheck(run, address, 0x00); });
  if (completed) {
    if (run.columnCount == 0) showResult(run, "testing            ");
    completed = walkRange(run, "H ", [&](uint16_t address, int) {
      expectByte(run, address, 0x00, readDataHere());
      writeAndCheck(run, address, 0xFF);
    });
  }
  if (completed) {
    passedColumn(run, "Ok        ");
    writePort(2, 0xFF);
    startColumn(run, 1, "** TEST FF **", "testing");
    completed = walkRange(run, "H", [&](uint16_t address, int) {
      expectByte(run, address, 0xFF, readDataHere());
      writeAndCheck(run, address, 0x00);
    });
    if (completed) passedColumn(run, "Ok       ");
  }
  endSection(run, completed);
}

void alternatingWords(TestRun& run) {
  static const char* const kTitles[] = {"** TEST AA55 **", "** TEST 55AA **"};
  startSection(run, 2);
  bool completed = true;
  for (int column = 0; column < 2 && completed; ++column) {
    // Column 0 stores the word AA55h low byte first, column 1 the word 55AAh.
    auto valueAt = [column](int index) -> uint8_t { return (index + column) % 2 == 0 ? 0x55 : 0xAA; };
    writePort(2, 0xFF);
    startColumn(run, column, kTitles[column], "writing");
    completed = walkRange(run, "H", [&](uint16_t address, int index) { writeAndCheck(run, address, valueAt(index)); });
    if (!completed) break;
    if (run.columnCount == 0) showResult(run, "testing");
    completed = walkRange(run, "H", [&](uint16_t address, int index) {
      expectByte(run, address, valueAt(index), readDataNext());
    });
    if (completed) passedColumn(run, "Ok       ");
  }
  endSection(run, completed);
}

// 13h, 26h, ... F7h and round again: thirteen values that share no period
// with the powers of two, so that address lines stuck together show up.
uint8_t nextInSequence(uint8_t& value) {
  if (value > 0xF0) value = 0;
  value = static_cast<uint8_t>(value + 0x13);
  return value;
}

void sequence(TestRun& run) {
  startSection(run, 3);
  writePort(2, 0xFF);
  startColumn(run, 0, "** TEST 13...F7 **", "writing");
  uint8_t value = 0;
  bool completed =
      walkRange(run, "H", [&](uint16_t address, int) { writeAndCheck(run, address, nextInSequence(value)); });
  if (completed) {
    if (run.columnCount == 0) showResult(run, "testing");
    value = 0;
    completed =
        walkRange(run, "H", [&](uint16_t address, int) { expectByte(run, address, nextInSequence(value), readDataNext()); });
  }
  if (completed) passedColumn(run, "Ok            ");
  endSection(run, completed);
}

void showSummary(const TestRun& run) {
  putText(1, kSummaryRow, std::string(56, ' '));
  if (screenOutput) platform::screenGotoXY(1, kSummaryRow);
  if (run.total != 0) {
    putText(5, kSummaryRow, std::to_string(run.total) + " errors found");
    if (screenOutput) platform::screenNewLine();
  }
  writeLogLine(run.total != 0 ? std::to_string(run.total) + " errors found" : "Memory test passed");
}

}  // namespace

Status handleTest(const CommandRow&) {
  drawForm();
  TestRun run{};
  if (!readRange(run)) return Status::Failed;
  putText(42, 1, hexWordText(run.start));
  putText(49, 1, hexWordText(static_cast<uint16_t>(run.end)));
  // TEST runs all three sections, TEST1, TEST2 and TEST3 their own only.
  int digit = commandParameters.registerDigit;
  if (digit != 2 && digit != 3) zerosAndOnes(run);
  if (digit != 1 && digit != 3) alternatingWords(run);
  if (digit != 1 && digit != 2) sequence(run);
  showSummary(run);
  return Status::Done;
}
