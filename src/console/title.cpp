// The title screen and the exit banner.
#include <string>

#include "console/title.h"

#include "console/session.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace {

constexpr uint8_t kBlue = 1, kBlack = 0, kLightGrey = 7, kLightRed = 12, kLightMagenta = 13, kYellow = 14,
                  kWhite = 15;
constexpr char kShade = '\xB2';

// The product name in block letters: '#' marks a shade cell. Vertical
// strokes are two cells wide, horizontal ones a row high, which looks
// about as thick on a screen whose cells are twice as high as wide.
constexpr int kTitleRows = 10;
const char* const kLetters[][kTitleRows] = {
    {"##      ##", "##     ## ", "##    ##  ", "##   ##   ", "######    ",
     "######    ", "##   ##   ", "##    ##  ", "##     ## ", "##      ##"},
    {" ######## ", "##      ##", "##      ##", "##      ##", "##      ##",
     "##      ##", "##      ##", "##      ##", "##      ##", " ######## "},
    {"######### ", "##      ##", "##      ##", "##      ##", "######### ",
     "##   ##   ", "##    ##  ", "##     ## ", "##      ##", "##      ##"},
    {"##      ##", "##      ##", "##      ##", "##      ##", " ##    ## ",
     " ##    ## ", "  ##  ##  ", "  ##  ##  ", "   ####   ", "    ##    "},
    {"##########", "##        ", "##        ", "##        ", "########  ",
     "##        ", "##        ", "##        ", "##        ", "##########"},
    {"##        ", "##        ", "##        ", "##        ", "##        ",
     "##        ", "##        ", "##        ", "##        ", "##########"},
};
constexpr int kTitleIndent = 3;
constexpr int kLetterGap = 3;

// A forty-pin part seen from above: legs, the body with its notch, legs.
// Characters: '#' shade body, 'u' lower half block, 'n' upper half block.
constexpr int kFigureRows = 7;
constexpr int kFigureIndent = 32;
const char* const kFigure[kFigureRows] = {
    " u u u u u u u u u u u u ",
    "#########################",
    "#########################",
    "  #######################",
    "#########################",
    "#########################",
    " n n n n n n n n n n n n ",
};

constexpr char kMakerLines[2][24] = {"Velde & Marsh", "Instrument Works"};
constexpr char kFullNameLines[2][16] = {"Simulator and", "Debugger"};
constexpr char kBannerMaker[] = " Velde & Marsh Instrument Works";
constexpr int kBannerMakerWidth = 48;

std::string pictureRow(const char* pattern) {
  std::string row = pattern;
  for (char& c : row) {
    if (c == '#') c = kShade;
    if (c == 'u') c = '\xDC';
    if (c == 'n') c = '\xDF';
  }
  return row;
}

std::string titleRow(int row) {
  std::string text(kTitleIndent, ' ');
  for (const auto& letter : kLetters) {
    if (text.size() > kTitleIndent) text.append(kLetterGap, ' ');
    text += pictureRow(letter[row]);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void writeAt(int column, int row, const std::string& text) {
  platform::screenGotoXY(column, row);
  platform::screenWrite(text);
}

}  // namespace

void drawTitleScreen() {
  platform::screenSetColours(kWhite, kBlue);
  platform::screenClear();
  for (int i = 0; i < 3; ++i) platform::screenNewLine();
  for (int row = 0; row < kTitleRows; ++row) {
    platform::screenWrite(titleRow(row));
    platform::screenNewLine();
  }
  for (int i = 0; i < 2; ++i) platform::screenNewLine();
  for (const char* pattern : kFigure) {
    platform::screenWrite(std::string(kFigureIndent, ' ') + pictureRow(pattern));
    platform::screenNewLine();
  }
  platform::screenSetColours(kLightRed, kBlue);
  writeAt(10, 18, kMakerLines[0]);
  writeAt(10, 19, kMakerLines[1]);
  writeAt(64, 20, "V.4.0");
  platform::screenSetColours(kLightMagenta, kBlue);
  writeAt(64, 18, kFullNameLines[0]);
  writeAt(64, 19, kFullNameLines[1]);
  writeAt(64, 17, "8051");
}

void showAboutScreen() {
  platform::plainViewSetMuted(true);
  drawTitleScreen();
  // Batch mode does not wait: the wait would only delay the script, and the
  // key test must not eat the script's first bytes.
  if (platform::backend() != platform::Backend::Batch) {
    for (int step = 0; step < 60; ++step)
      if (!platform::keyWaiting()) platform::delayMs(50);
    if (platform::keyWaiting()) {
      int key = platform::readKey();
      if (key == 0) {
        platform::readKey();  // the scan code belongs to the same key
      } else if (key == 'V') {
        writeAt(64, 20, "1.06.91");
        platform::delayMs(2000);
      }
    }
  }
  platform::screenClear();
  platform::plainViewSetMuted(false);
}

void showExitBanner() {
  platform::plainViewSetMuted(true);
  platform::screenSetColours(kWhite, kBlack);
  platform::screenClear();
  platform::screenSetColours(kLightRed, kBlue);
  std::string maker = kBannerMaker;
  maker.resize(kBannerMakerWidth, ' ');
  writeAt(1, 1, maker);
  writeAt(65, 1, "          V 4.0 ");
  platform::screenSetColours(kYellow, kBlue);
  writeAt(38, 1, std::string("KORVEL").append(26, ' '));
  platform::screenSetColours(kLightGrey, kBlack);
  platform::screenGotoXY(1, 5);
  if (platform::backend() != platform::Backend::Batch) platform::delayMs(1500);
}
