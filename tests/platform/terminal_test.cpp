// The terminal back end's pure parts: key decoding and frame building.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/terminal.h"

namespace {

using platform::decodeKey;

// Every key of bytes, decoded as if the terminal had sent nothing more.
std::vector<int> keysOf(std::string_view bytes) {
  std::vector<int> keys;
  while (!bytes.empty()) {
    // Passing true settles a head that could still grow, so a lone 1Bh gives 27 instead of being
    // held back for a longer sequence.
    platform::DecodedKey key = decodeKey(bytes, true);
    EXPECT_GT(key.consumed, 0) << "stuck on a complete input";
    // EXPECT_GT records the failure but does not leave the function. Without this break a result
    // of zero would loop forever, and a negative one would become a huge size_t below.
    if (key.consumed <= 0) break;
    // A swallowed sequence has consumed above zero and count zero, so it adds nothing here. An
    // arrow adds two values, zero and its scan code.
    keys.insert(keys.end(), key.bytes, key.bytes + key.count);
    bytes.remove_prefix(static_cast<size_t>(key.consumed));
  }
  return keys;
}

// The bytes are a std::string rather than a character pointer because the NUL case holds a zero
// byte, which would end a C string at length nought.
struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<int> keys;
};

// Extended keys come out as a zero followed by a scan code, other keys as one value. Modifiers
// move function keys to other codes: Shift-F10 is 84 + 9 = 93, Ctrl-F6 is 94 + 5 = 99 and Alt-F10
// is 104 + 9 = 113. With Ctrl and Alt together the Alt code is expected, 104 + 1 = 105 for F2.
// Arrows and Del keep their plain code whatever the modifier.
TEST(TerminalKeys, SequencesBecomePcKeys) {
  const KeyCase cases[] = {
      {"Up csi", "\x1b[A", {0, 72}},          {"Down csi", "\x1b[B", {0, 80}},
      {"Right csi", "\x1b[C", {0, 77}},       {"Left csi", "\x1b[D", {0, 75}},
      {"Up ss3", "\x1bOA", {0, 72}},          {"Down ss3", "\x1bOB", {0, 80}},
      {"Right ss3", "\x1bOC", {0, 77}},       {"Left ss3", "\x1bOD", {0, 75}},
      {"Home csi", "\x1b[H", {0, 71}},        {"End csi", "\x1b[F", {0, 79}},
      {"Home ss3", "\x1bOH", {0, 71}},        {"End ss3", "\x1bOF", {0, 79}},
      {"Home 1~", "\x1b[1~", {0, 71}},        {"End 4~", "\x1b[4~", {0, 79}},
      {"Home 7~", "\x1b[7~", {0, 71}},        {"End 8~", "\x1b[8~", {0, 79}},
      {"Ins", "\x1b[2~", {0, 82}},            {"Del", "\x1b[3~", {0, 83}},
      {"PgUp", "\x1b[5~", {0, 73}},           {"PgDn", "\x1b[6~", {0, 81}},
      {"F1 ss3", "\x1bOP", {0, 59}},          {"F2 ss3", "\x1bOQ", {0, 60}},
      {"F3 ss3", "\x1bOR", {0, 61}},          {"F4 ss3", "\x1bOS", {0, 62}},
      {"F1 11~", "\x1b[11~", {0, 59}},        {"F2 12~", "\x1b[12~", {0, 60}},
      {"F3 13~", "\x1b[13~", {0, 61}},        {"F4 14~", "\x1b[14~", {0, 62}},
      {"F5", "\x1b[15~", {0, 63}},            {"F6", "\x1b[17~", {0, 64}},
      {"F7", "\x1b[18~", {0, 65}},            {"F8", "\x1b[19~", {0, 66}},
      {"F9", "\x1b[20~", {0, 67}},            {"F10", "\x1b[21~", {0, 68}},
      {"F1 linux", "\x1b[[A", {0, 59}},       {"F5 linux", "\x1b[[E", {0, 63}},
      {"Ctrl-Up", "\x1b[1;5A", {0, 72}},      {"Shift-Del", "\x1b[3;2~", {0, 83}},
      {"Shift-Tab", "\x1b[Z", {0, 15}},
      {"Shift-F1", "\x1b[1;2P", {0, 84}},    {"Shift-F10", "\x1b[21;2~", {0, 93}},
      {"Ctrl-F6", "\x1b[17;5~", {0, 99}},    {"Alt-F10", "\x1b[21;3~", {0, 113}},
      {"Ctrl-Alt-F2", "\x1b[12;7~", {0, 105}}, {"Shift-F1 old", "\x1bO2P", {0, 84}},
      {"Ctrl-Left old", "\x1bO5D", {0, 75}},  {"unknown ss3 with digits", "\x1bO5x", {}},
      {"Backspace 127", "\x7f", {8}},         {"Backspace 8", "\x08", {8}},
      {"Enter CR", "\r", {13}},               {"Enter LF", "\n", {13}},
      {"lone ESC", "\x1b", {27}},             {"ESC ESC", "\x1b\x1b", {27, 27}},
      {"Alt-x", "\x1bx", {27, 'x'}},          {"tab", "\t", {9}},
      {"F11 swallowed", "\x1b[23~", {}},      {"F16 swallowed", "\x1b[16~", {}},
      {"mouse swallowed", "\x1b[<0;3;4M", {}}, {"private swallowed", "\x1b[?1;2c", {}},
      {"unknown ss3 swallowed", "\x1bOx", {}}, {"NUL swallowed", std::string(1, '\0'), {}},
      {"stray byte ends a sequence", "\x1b[1\rA", {13, 'A'}},
      {"keys after a sequence", "\x1b[Aab", {0, 72, 'a', 'b'}},
      {"UTF-8 a-umlaut", "\xc3\xa4", {0x84}}, {"UTF-8 shade", "\xe2\x96\x93", {0xB2}},
      {"UTF-8 outside the PC set", "\xe2\x82\xac", {}},
      {"broken UTF-8", "\xc3(", {'('}},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(keysOf(c.bytes), c.keys) << c.name;
}

TEST(TerminalKeys, UnfinishedSequencesWaitForMoreBytes) {
  for (std::string head : {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;5", "\x1bO", "\x1bO2", "\x1b[[", "\xe2\x96"}) {
    // Zero consumed is the decoder's request to be called again with a longer input. The message
    // drops the first byte, so no raw escape character gets into the test output.
    EXPECT_EQ(decodeKey(head, false).consumed, 0) << head.substr(1);
    // Once no more bytes come, the head is decided and something is taken.
    EXPECT_GT(decodeKey(head, true).consumed, 0) << head.substr(1);
  }
  // Only the ESC is taken from an abandoned head. The bracket stays in the input and is decoded by
  // the next call as a key of its own.
  platform::DecodedKey escape = decodeKey("\x1b[", true);
  EXPECT_EQ(escape.consumed, 1);
  EXPECT_EQ(escape.bytes[0], 27);
}

// Also puts the cursor at the top left. Row and column count from 1, while the indexes into cells
// count from 0.
void fillGrid(platform::ScreenGrid& grid, uint8_t character, uint8_t attribute) {
  for (auto& row : grid.cells)
    for (auto& cell : row) cell = {character, attribute};
  grid.row = 1;
  grid.column = 1;
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search resumes one character after each hit, so overlapping occurrences count separately:
  // "aa" occurs twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The four steps share one picture, which buildFrame brings up to date with what it has sent. Each
// expected frame is therefore the difference from the step before, and the steps cannot be
// reordered.
TEST(TerminalFrame, SendsOnlyWhatChanged) {
  static platform::ScreenGrid grid;
  static platform::TerminalPicture shown;
  fillGrid(grid, ' ', 0x17);
  shown.valid = false;
  std::string frame;
  platform::buildFrame(grid, shown, frame);
  // Spaces can be counted directly because the escape sequences contain none.
  EXPECT_EQ(countOf(frame, " "), 80u * 25u) << "the first frame draws every cell";
  // Attribute 17h splits into background 1, blue, sent as 44, and foreground 7, grey, sent as 37.
  EXPECT_EQ(countOf(frame, "\x1b[37;44m"), 1u) << "one colour change for a uniform screen";

  frame.clear();
  platform::buildFrame(grid, shown, frame);
  EXPECT_EQ(frame, "") << "nothing changed, nothing sent";

  // Indexes 9 and 19 are row 10, column 20 on the terminal. The two cells are neighbours of one
  // colour, so a single move and a single colour change must serve both.
  grid.cells[9][19] = {0xB2, 0x1E};
  grid.cells[9][20] = {'A', 0x1E};
  grid.row = 12;
  grid.column = 5;
  frame.clear();
  platform::buildFrame(grid, shown, frame);
  // The cursor is hidden while cells are drawn, then put at its place in the grid and shown again.
  // 1Eh is bright yellow, 93, on blue, 44.
  EXPECT_EQ(frame, "\x1b[?25l\x1b[10;20H\x1b[93;44m▓A\x1b[12;5H\x1b[?25h");

  grid.column = 6;
  frame.clear();
  platform::buildFrame(grid, shown, frame);
  // No cell is drawn, so the hide and show pair is left out as well.
  EXPECT_EQ(frame, "\x1b[12;6H") << "a cursor move alone";
}

TEST(TerminalFrame, PcColoursMapToAnsiInPcOrder) {
  // PC order: black blue green cyan red magenta brown grey, then the bright forms.
  const int expectedForeground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (int colour = 0; colour < 16; ++colour) {
    static platform::ScreenGrid grid;
    static platform::TerminalPicture shown;
    // Foreground and background run in opposite directions, so sixteen rounds cover each colour in
    // both places. Colour 1 gives E1h: foreground 34, and background 14, which is 93 + 10 = 103.
    fillGrid(grid, 'x', static_cast<uint8_t>(colour | (15 - colour) << 4));
    // The picture is static and survives from one round to the next, so it must be marked invalid
    // to get a complete frame each time.
    shown.valid = false;
    std::string frame;
    platform::buildFrame(grid, shown, frame);
    std::string sgr = "\x1b[" + std::to_string(expectedForeground[colour]) + ";" +
                      std::to_string(expectedForeground[15 - colour] + 10) + "m";
    EXPECT_NE(frame.find(sgr), std::string::npos) << "colour " << colour;
  }
}

TEST(TerminalFrame, PlacesTheCellAfterAWidePictureExplicitly) {
  static platform::ScreenGrid grid;
  static platform::TerminalPicture shown;
  fillGrid(grid, ' ', 0x07);
  shown.valid = false;
  std::string frame;
  platform::buildFrame(grid, shown, frame);
  grid.cells[0][0] = {0x01, 0x07};  // the smiling face, wide on some terminals
  grid.cells[0][1] = {'a', 0x07};
  frame.clear();
  platform::buildFrame(grid, shown, frame);
  // The second move, to column 2, is what matters: a terminal that draws the face two columns wide
  // would otherwise put the 'a' in column 3. The colour is sent again although the first frame
  // ended with the same one.
  EXPECT_EQ(frame, "\x1b[?25l\x1b[1;1H\x1b[37;40m☺\x1b[1;2Ha\x1b[1;1H\x1b[?25h");
}

TEST(Charset, EveryPcGlyphFindsItsWayBack) {
  // Each glyph goes out through one conversion and back through the key decoder, so the two must
  // agree. Code 255 is left out of the round trip.
  for (int c = 128; c < 255; ++c) {
    const char* glyph = platform::cp437CharacterUtf8(static_cast<uint8_t>(c));
    std::vector<int> keys = keysOf(glyph);
    // This has to be an ASSERT, since an empty result would make keys[0] read outside the vector.
    ASSERT_EQ(keys.size(), 1u) << c;
    EXPECT_EQ(keys[0], c);
  }
  EXPECT_STREQ(platform::cp437CharacterUtf8(0xB2), "▓");
  EXPECT_STREQ(platform::cp437CharacterUtf8(0xC9), "╔");
  EXPECT_EQ(platform::cp437TextToUtf8("A\xB3\xC4"), "A│─");
}

}  // namespace
