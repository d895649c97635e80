// LOAD, XLOAD, SAVE and CHECK in work mode, with the stand-in pod on the
// line: bytes of the user's blocks go to and come from the pod.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/object_records.h"
#include "support/session.h"
#include "support/pod_standin.h"
#include "target/target.h"

namespace {

using files_test::content;
using files_test::moduleEnd;
using korvel_test::output;
using korvel_test::standIn;
using korvel_test::workDirectory;
using korvel_test::writeFile;
using Exchanges = std::vector<std::string>;

class FilesInWorkMode : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel_test::startSession();
    korvel_test::attachPod();
    target.workMode = true;
    std::memset(target.codeMemory, 0, sizeof target.codeMemory);
    std::memset(target.dataMemory, 0, sizeof target.dataMemory);
  }
  void TearDown() override { korvel_test::detachPod(); }
};

// The record straddles a block edge: 17FEh and 17FFh lie in unmapped block 2 and reach only the
// model, while 1800h and 1801h go to the pod. Its replies D0h and D1h, not the file's 03h and 04h,
// must end up in the model.
TEST_F(FilesInWorkMode, XloadIntoReadOnlyUserMemoryStoresWhatThePodHolds) {
  target.dataBlockMap[3] = true;  // 1800h-1FFFh
  standIn.readOnly = true;
  standIn.data[0x1800] = 0xD0;
  standIn.data[0x1801] = 0xD1;
  writeFile(workDirectory() + "/D.OBJ", content(0x17FE, "\x01\x02\x03\x04") + moduleEnd("D"));
  EXPECT_EQ(output("XLOAD D.OBJ\n"), "Please, wait...   Load data segment:   1802\n");
  EXPECT_EQ(target.dataMemory[0x17FE], 0x01);
  EXPECT_EQ(target.dataMemory[0x17FF], 0x02);
  EXPECT_EQ(target.dataMemory[0x1800], 0xD0);
  EXPECT_EQ(target.dataMemory[0x1801], 0xD1);
  EXPECT_EQ(standIn.exchanges, (Exchanges{"41 00 18 > 18", "4A 03 > D0", "4A 04 > D1"}));
}

TEST_F(FilesInWorkMode, LoadWritesUserCodeToThePodAndSaveAndCheckReadItBack) {
  target.codeBlockMap[2] = target.dataBlockMap[2] = true;  // 1000h-17FFh
  writeFile(workDirectory() + "/C.OBJ", content(0x1000, "\x5A\xA5") + moduleEnd("C"));
  EXPECT_EQ(output("LOAD C.OBJ\n"), "Please, wait...   Load code segment:   1002\n");
  EXPECT_EQ(standIn.code[0x1000], 0x5A);
  EXPECT_EQ(standIn.code[0x1001], 0xA5);
  EXPECT_EQ(standIn.exchanges, (Exchanges{"41 00 10 > 10", "4A 5A > 5A", "4A A5 > A5"}));

  standIn.exchanges.clear();
  standIn.code[0x1001] = 0x77;  // the pod's memory is the truth for reads
  // 5Ah + 77h = D1h proves that CHECK read the changed pod byte; the loaded A5h would have given
  // FFh.
  EXPECT_EQ(output("CHECK 1000 TO 1001\nSAVE 1000 TO 1001 = BACK.OBJ\n"), "Check_word=00D1        Check_byte=D1\n");
  EXPECT_EQ(standIn.exchanges, (Exchanges{"41 00 10 > 10", "43 > 5A", "43 > 77", "41 00 10 > 10", "43 > 5A", "43 > 77"}));
  std::string saved = korvel_test::readFile(workDirectory() + "/BACK.OBJ");
  // The length 0006h covers one segment byte, two offset bytes, two data bytes and the checksum.
  // The explicit size 8 keeps the zeros inside the literal from ending the string.
  EXPECT_NE(saved.find(std::string("\x06\x06\x00\x00\x00\x10\x5A\x77", 8)), std::string::npos);
}

// The failure ends work mode, so the error appears once and all three bytes land in the model; the
// end address is still 0010h + 3 = 0013h.
TEST_F(FilesInWorkMode, APodThatStopsAnsweringLeavesTheRestToTheModel) {
  target.dataBlockMap[0] = true;
  standIn.silent = true;
  writeFile(workDirectory() + "/D.OBJ", content(0x0010, "\x01\x02\x03") + moduleEnd("D"));
  std::string shown = output("XLOAD D.OBJ\nDDUMP 10 LEN 3\n");
  EXPECT_FALSE(target.workMode);
  EXPECT_EQ(shown,
            "Please, wait...   Load data segment:\nERROR 06: Serial link error\n"
            "                                       0013\n"
            "0010H:   01 02 03                                              ___\n");
}

}  // namespace

namespace {

TEST_F(FilesInWorkMode, APodThatStopsAnsweringEndsCheckAndSaveGoesOnWithTheModel) {
  target.codeBlockMap[2] = target.dataBlockMap[2] = true;  // 1000h-17FFh
  target.codeMemory[0x1000] = 0x12;
  target.codeMemory[0x1001] = 0x34;
  standIn.silent = true;
  EXPECT_EQ(output("CHECK 1000 TO 1001\n"), "ERROR 06: Serial link error\n");
  EXPECT_FALSE(target.workMode);
  // The failed CHECK switched work mode off; without setting it again, SAVE would never meet the
  // silent pod.
  target.workMode = true;
  EXPECT_EQ(output("SAVE 1000 TO 1001 = M.OBJ\n"), "ERROR 06: Serial link error\n");
  std::string saved = korvel_test::readFile(workDirectory() + "/M.OBJ");
  EXPECT_NE(saved.find(std::string("\x06\x06\x00\x00\x00\x10\x12\x34", 8)), std::string::npos);
}

}  // namespace
