// ASM puts assembled code into code memory: one instruction from the
// command line, or line by line in an interactive mode that prompts with the
// address.
#include <string>
#include <string_view>

#include "asm/asm_command.h"
#include "asm/encoder.h"
#include "console/handlers.h"
#include "console/line_editor.h"
#include "console/output.h"
#include "console/state.h"
#include "console/tokens.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "pod/link.h"
#include "target/access.h"

namespace {

constexpr size_t kTypedLineLimit = 255;
constexpr size_t kInstructionLimit = 40;
constexpr size_t kAddressTextLimit = 7;
constexpr int kTypedColumn = 32;  // after the prompt of 31 characters

// Where the last ASM command stopped: the bare interactive forms go on
// from here, so the user can come back to the code being typed in.
uint16_t resumeAddress = 0;

bool isBareInteractiveForm(const std::string& text) {
  return text == "ASM" || text == "ASM " || text == "ASM ORG" || text == "ASM ORG " || text == "ASM  ORG";
}

void writeBytes(uint16_t address, const EncodedLine& encoded) {
  for (uint8_t i = 0; i < encoded.length; ++i) writeCodeAt(static_cast<uint16_t>(address + i), encoded.bytes[i]);
}

void writePrompt(uint16_t address) {
  setColour(kNormalColour);
  writeSpaces(15);
  writeLabelled(hexWordText(address) + "H", " ......... ");
}

// An ASM line typed key by key: every key but ESC and Enter goes into the
// line as it comes (Backspace too: it is no editing key here), upper-cased
// and shown; the extended keys (arrows, function keys) are no text.
KeyResult typeAsmCharacter(LineEdit& line, int key) {
  if (appendCharacter(line, upperCaseLetter(key))) writeScreenText(std::string_view(&line.text.back(), 1));
  return KeyResult::More;
}
KeyResult typeAsmBackspace(LineEdit& line) { return typeAsmCharacter(line, platform::kKeyBackspace); }
constexpr LinePolicy kAsmLinePolicy{finishLine, abortLine, typeAsmBackspace, ignoreScanCode, typeAsmCharacter};

// Reads the typed line; false when ESC ends the mode. Key by key there is
// no editing: every key but ESC and Enter goes into the line as it comes,
// except the extended keys (arrows, function keys), which are no text.
// Whole input lines stand for what was typed; an ESC byte in one ends the
// mode, and so does the end of the input.
bool readTypedLine(std::string& line) {
  line.clear();
  if (platform::lineInput()) {
    if (!platform::readInputLine(line, kLineLimit)) return false;
    if (line.find(static_cast<char>(platform::kKeyEscape)) != std::string::npos) return false;
    for (char& c : line) c = upperCaseLetter(c);
    return true;
  }
  LineEdit edit{{}, kTypedLineLimit};
  bool entered = editLine(edit, kAsmLinePolicy) == LineEnd::Entered;
  line = edit.text;
  return entered;
}

// Lines until ESC or an empty line, which end the mode as a success (also
// after an earlier line failed, or the link did), or a line that assembles
// to nothing, which fails the command.
Status runInteractiveMode(uint16_t address) {
  std::string line;
  for (;;) {
    resumeAddress = address;
    writePrompt(address);
    if (!readTypedLine(line)) {
      // Nothing more goes on the screen; the log still gets its line end,
      // so that the next line of the log does not run on after the prompt.
      writeLogLine("");
      clearLinkFailure();
      return Status::Done;
    }
    // Key by key the line was echoed as typed; a long one has run on into
    // the rows below (and may have scrolled the screen), so the line goes
    // back over its echo from the prompt's row.
    size_t echoed = platform::lineInput() ? 0 : line.size();
    int typedRow = platform::screenRow() - static_cast<int>((kTypedColumn - 1 + echoed) / platform::kScreenColumns);
    if (line == " ") line = "NOP";
    if (screenOutput) platform::screenGotoXY(kTypedColumn, typedRow);
    writeLine(line);
    if (line.empty()) {
      // The console's next prompt takes the row of the empty prompt. With
      // screen output off neither prompt nor line is on the screen, so the
      // cursor stays where it is (the row above may hold an error message).
      if (screenOutput) {
        platform::screenGotoXY(1, platform::screenRow() - 1);
        platform::screenClearToEndOfLine();
      }
      clearLinkFailure();
      return Status::Done;
    }
    EncodedLine encoded = assembleLine(line);
    reportEncodingErrors(encoded);
    if (encoded.isOrg) {
      address = encoded.orgAddress;
      continue;
    }
    if (encoded.length == 0) return Status::Failed;
    writeBytes(address, encoded);
    address = static_cast<uint16_t>(address + encoded.length);
  }
}

// The address after "ASM": the longest text of up to seven characters from
// there that is a number once its leading blanks are dropped. Returns the
// length of that text (0: no address, the instruction starts at once).
size_t addressTextLength(std::string_view afterWord) {
  size_t found = 0;
  for (size_t k = 1; k <= kAddressTextLimit && k <= afterWord.size(); ++k) {
    std::string_view candidate = afterWord.substr(0, k);
    size_t start = candidate.find_first_not_of(' ');
    if (start != std::string_view::npos && isNumber(candidate.substr(start))) found = k;
  }
  return found;
}

}  // namespace

void resetAsm() { resumeAddress = 0; }

void reportEncodingErrors(const EncodedLine& encoded) {
  for (int i = 0; i < encoded.errorCount; ++i) {
    reportError(encoded.errors[i].error);
    // An empty line on the screen only: the log has one before every error.
    if (encoded.errors[i].onOperand2 && screenOutput) platform::screenNewLine();
  }
}

Status handleAsm(const CommandRow&) {
  if (isBareInteractiveForm(commandLine)) return runInteractiveMode(resumeAddress);
  std::string_view afterWord = std::string_view(commandLine).substr(3);  // the word is ASM
  size_t addressLength = addressTextLength(afterWord);
  uint16_t address = 0;
  if (addressLength > 0) {
    std::string_view text = afterWord.substr(0, addressLength);
    // Only the longest number is the address: a shorter one that is too big
    // (65535 before 65535T) is no error. One that is too big itself ends the
    // command with 81h rather than writing at a cut-down address.
    if (!parseNumberWord(text.substr(text.find_first_not_of(' ')), address)) return Status::Failed;
  }
  std::string_view instruction = afterWord.substr(addressLength, kInstructionLimit);
  EncodedLine encoded = assembleLine(instruction);
  reportEncodingErrors(encoded);
  if (encoded.isOrg) return runInteractiveMode(encoded.orgAddress);
  if (encoded.length == 0) {
    resumeAddress = address;
    return Status::Failed;
  }
  writeBytes(address, encoded);
  resumeAddress = static_cast<uint16_t>(address + encoded.length);
  return Status::Done;
}
