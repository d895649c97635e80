// GO and STEP in work mode: code in the user's blocks comes from the pod.
#include <gtest/gtest.h>

#include "program.h"
#include "support/session.h"
#include "pod/link.h"
#include "support/pod_standin.h"
#include "target/target.h"

using korvel_test::standIn;

namespace {

class RunInWorkMode : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel_test::startSession();
    korvel_test::attachPod();
    target.workMode = true;
    target.codeBlockMap[blockOf(0x1000)] = true;
    target.dataBlockMap[blockOf(0x1000)] = true;
  }
  void TearDown() override { korvel_test::detachPod(); }
};

TEST_F(RunInWorkMode, OpcodesAndOperandsComeFromThePod) {
  // The model holds NOPs; the pod's memory holds MOV A,#42 and INC A.
  run_test::placeNops(0x1000, 4);
  standIn.code[0x1000] = 0x74;
  standIn.code[0x1001] = 0x42;
  standIn.code[0x1002] = 0x04;
  std::string shown = korvel_test::output("GO 1000 TO 1003\n");
  EXPECT_EQ(target.directSpace[sfr::ACC], 0x43);
  EXPECT_EQ(target.pc, 0x1003);
  EXPECT_NE(shown.find("1000H   7442    MOV A,#42"), std::string::npos) << shown;
  EXPECT_NE(shown.find("1002H   04      INC A"), std::string::npos) << shown;
}

TEST_F(RunInWorkMode, EscapeStopsAPodLoop) {
  standIn.code[0x1000] = 0x80;  // SJMP $
  standIn.code[0x1001] = 0xFE;
  EXPECT_NE(korvel_test::output("GO 1000\n\x1b").find("Abort with Escape"), std::string::npos);
}

// A pod that answers wrongly while the next instruction is read for the
// status line: the errors stand above the line, which stays in one piece.
TEST_F(RunInWorkMode, LinkErrorsWhileTheStatusLineIsReadLeaveItWhole) {
  standIn.corruptReplyTo = pod::kSetAddress;
  std::string shown = korvel_test::output("STEP 1000\n");
  EXPECT_NE(shown.find("\nNext command:  1001H   00      NOP"), std::string::npos) << shown;
}

}  // namespace
