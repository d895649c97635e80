// Whole sessions in work mode with the stand-in pod on the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/session.h"
#include "support/pod_standin.h"
#include "target/target.h"

using korvel_test::standIn;
using Exchanges = std::vector<std::string>;

namespace {

class WorkMode : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel_test::startSession();
    korvel_test::attachPod();
    target.workMode = true;
  }
  void TearDown() override { korvel_test::detachPod(); }
};

TEST_F(WorkMode, PortCommandsUseThePodsPins) {
  standIn.pins[1] = 0x3C;
  EXPECT_EQ(korvel_test::run("P1\nP3=0\nP3\nREGS\n"),
            "work> P1\nP1= 3CH\n"
            "work> P3=0\n"
            "work> P3\nP3= 03H\n"
            "work> REGS\nBANK 00   R0= 00H R1= 00H R2= 00H R3= 00H R4= 00H R5= 00H R6= 00H R7= 00H\n");
  EXPECT_EQ(target.directSpace[0x90], 0xFF);  // the latch the simulator sees
  EXPECT_EQ(target.directSpace[0xB0], 0x03);
  // The 0 typed for P3 goes out as 03, its two low bits still set; REGS adds no exchange.
  EXPECT_EQ(standIn.exchanges, (Exchanges{"46 > 3C", "4E 03 > 03", "48 > 03"}));
}

TEST_F(WorkMode, AnUnpluggedPodEndsWorkMode) {
  standIn.silent = true;
  EXPECT_EQ(korvel_test::run("P1\nP1\n"), "work> P1\nP1=0FFH\ndemo> P1\nP1=0FFH\n");
  // Only the first P1 reaches the line; its missing answer ends work mode before the second.
  EXPECT_EQ(standIn.exchanges, (Exchanges{"46 > -"}));
}

TEST_F(WorkMode, AWrongPortEchoIsReported) {
  standIn.corruptReplyTo = 0x4C;
  EXPECT_EQ(korvel_test::output("P1=12\nP1\n"), "ERROR 03: Serial link error\nP1= 12H\n");
  // The latch keeps 12H despite the reported error.
  EXPECT_EQ(target.directSpace[0x90], 0x12);
}

}  // namespace
