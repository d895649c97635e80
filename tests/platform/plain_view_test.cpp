// The plain view of scripts: rows handed out ahead of time (before a run that
// may never end) are not handed out a second time.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "platform/screen.h"

namespace {

class PlainViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::platformStart(platform::Backend::Virtual);
    platform::screenReset();
  }
  static void line(const std::string& text) {
    platform::screenWrite(text);
    platform::screenNewLine();
  }
};

TEST_F(PlainViewTest, RowsAboveTheCursorGoOutAtOnceAndOnlyOnce) {
  line("one");
  line("");
  line("three");
  platform::screenWrite("still open");
  platform::plainViewCommitAbove();
  EXPECT_EQ(platform::plainViewTake(), "one\n\nthree\n") << "the cursor row may still change";

  platform::plainViewCommitAbove();
  EXPECT_EQ(platform::plainViewTake(), "") << "nothing twice";

  // The open row is finished later; 30 more rows scroll the early ones off.
  platform::screenGotoXY(1, platform::screenRow());
  platform::screenClearToEndOfLine();
  line("four");
  for (int i = 5; i <= 34; ++i) line("row " + std::to_string(i));
  platform::plainViewEmitAll();
  std::string expected = "four\n";
  for (int i = 5; i <= 34; ++i) expected += "row " + std::to_string(i) + "\n";
  EXPECT_EQ(platform::plainViewTake(), expected);
}

TEST_F(PlainViewTest, AClearedScreenStartsAfreshAfterAnEarlyEmission) {
  line("before");
  platform::plainViewCommitAbove();
  line("after");
  platform::screenClear();
  line("new screen");
  platform::plainViewEmitAll();
  EXPECT_EQ(platform::plainViewTake(), "before\nafter\nnew screen\n");
}

}  // namespace
