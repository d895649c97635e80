// The one line editor of the prompt, the MAC> lines, the ERR> reply and the
// ASM lines typed key by key (in batch mode each of them reads the next input
// line instead), in the shape of a small line-editing library: one state
// record, small operations on it, and a policy per prompt that says what
// each key does (echo, editing keys, completion, history, upper-casing, the
// limit).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The line being typed.
struct LineEdit {
  std::string text;
  size_t limit = 0;             // characters the line takes at most
  bool completionTried = false; // a line completes its first word once
};

enum class KeyResult : uint8_t { More, Finish, Abort };

// What a prompt makes of the keys. extended gets the scan code of a key that
// came as 0 and a scan code; character every other key.
struct LinePolicy {
  KeyResult (*enter)(LineEdit& line);
  KeyResult (*escape)(LineEdit& line);
  KeyResult (*backspace)(LineEdit& line);
  KeyResult (*extended)(LineEdit& line, int scanCode);
  KeyResult (*character)(LineEdit& line, int key);
};

enum class LineEnd : uint8_t { Entered, Aborted, InputEnded };

// Reads keys until the policy finishes or aborts the line, or the input
// ends.
LineEnd editLine(LineEdit& line, const LinePolicy& policy);

// The operations the policies share.
inline char upperCaseLetter(int key) {
  return static_cast<char>(key >= 'a' && key <= 'z' ? key - ('a' - 'A') : key);
}
// Appends c; false (and nothing appended) when the line is full.
inline bool appendCharacter(LineEdit& line, char c) {
  if (line.text.size() >= line.limit) return false;
  line.text += c;
  return true;
}
inline KeyResult finishLine(LineEdit&) { return KeyResult::Finish; }
inline KeyResult abortLine(LineEdit&) { return KeyResult::Abort; }
inline KeyResult ignoreScanCode(LineEdit&, int) { return KeyResult::More; }
