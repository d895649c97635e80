#include <gtest/gtest.h>

#include "support/session.h"

TEST(Session, UnknownWordReportsSyntaxError) {
  korvel_test::startSession();
  EXPECT_EQ(korvel_test::output("FOO\n"), "ERROR 80: Syntax error\n");
}
