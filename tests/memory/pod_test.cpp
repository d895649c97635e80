// The memory commands against a pod: what goes over the line, the read-back
// check of XBYTE and the values PBYTE repeats.
#include <gtest/gtest.h>

#include <algorithm>

#include "memory_fixture.h"
#include "pod/link.h"
#include "support/pod_standin.h"

namespace {

class MemoryOnPod : public MemoryCommands {
 protected:
  void SetUp() override {
    // This override replaces the base SetUp, so the session start and the memory fill must be
    // called explicitly.
    MemoryCommands::SetUp();
    korvel_test::attachPod();
    target.workMode = true;
  }
  void TearDown() override { korvel_test::detachPod(); }
  static std::vector<std::string>& exchanges() { return korvel_test::standIn.exchanges; }
  static int count(const std::string& exchange) {
    return static_cast<int>(std::count(exchanges().begin(), exchanges().end(), exchange));
  }
};

// Read replies come back complemented, 05h as FAh, so every location differs. Reporting ends with
// the first pass through the value list: over four locations, 5,6 gives two reports and 5 gives
// one. With 5,6,7 over two locations the range ends first, giving two.
TEST_F(MemoryOnPod, XbyteReportsEveryDifferenceOfThePassInProgress) {
  target.dataBlockMap[1] = true;  // 0800h-0FFFh
  korvel_test::standIn.corruptReplyTo = pod::kDataRead;
  const std::string kFirst = "ERROR 60: Read/Write error\nAdress 0800H, expected data 05H, read data FAH\n";
  const std::string kSecond = "ERROR 60: Read/Write error\nAdress 0801H, expected data 06H, read data F9H\n";
  EXPECT_EQ(out("XBYTE 800 TO 803 = 5,6\n"), kFirst + kSecond);
  EXPECT_EQ(out("XBYTE 800 TO 803 = 5\n"), kFirst);
  EXPECT_EQ(out("XBYTE 800 TO 801 = 5,6,7\n"), kFirst + kSecond);
  onClearScreen("XBYTE 800 = 5");
  EXPECT_EQ(platform::screenRowText(2), "Adress 0800H, expected data 05H, read data FAH");
  EXPECT_EQ(attributeAt(1, 2), kLabelAttribute);
  // The written byte still reached the pod and the model.
  EXPECT_EQ(korvel_test::standIn.data[0x801], 6);
  // The model keeps the 06h that was written, not the F9h read back.
  EXPECT_EQ(target.dataMemory[0x801], 6);
}

TEST_F(MemoryOnPod, XbyteReportsMemoryThatIgnoresTheWrites) {
  target.dataBlockMap[1] = true;
  korvel_test::standIn.readOnly = true;  // writes answered with the old 00h
  EXPECT_EQ(out("XBYTE 800 TO 801 = 1,2\n"),
            "ERROR 60: Read/Write error\nAdress 0800H, expected data 01H, read data 00H\n"
            "ERROR 60: Read/Write error\nAdress 0801H, expected data 02H, read data 00H\n");
}

// Four locations take 1,2,1,2. If replies replaced the list values, the second round would send
// 00h and each count would be 1.
TEST_F(MemoryOnPod, PbyteRepeatsTheTypedValuesNotThePodsReplies) {
  target.dataBlockMap[1] = true;
  korvel_test::standIn.readOnly = true;  // every write is answered with 00h
  EXPECT_EQ(out("PBYTE 800 TO 803 = 1,2\n"), "");
  EXPECT_EQ(count("4A 01 > 00"), 2);
  EXPECT_EQ(count("4A 02 > 00"), 2);
  EXPECT_EQ(target.dataMemory[0x800], 0);  // the model keeps what the pod holds
}

TEST_F(MemoryOnPod, RangesSendTheAddressOnce) {
  target.codeBlockMap[2] = true;  // 1000h-17FFh
  for (int i = 0; i < 4; ++i) korvel_test::standIn.code[0x1000 + i] = static_cast<uint8_t>(0xC0 + i);
  // Label and bytes take 9 + 11 columns, and 43 blanks bring the characters to column 64.
  EXPECT_EQ(out("CDUMP 1000 LEN 4\n"), "1000H:   C0 C1 C2 C3" + spaces(43) + "└┴┬├\n");
  EXPECT_EQ(count("41 00 10 > 10"), 1);
  EXPECT_EQ(count("43 > C0") + count("43 > C1") + count("43 > C2") + count("43 > C3"), 4);
}

// Four commands share one address exchange. The single write goes out as 52h, not the 4Ah of
// ranges, and the last DDUMP still finds 0800h without the address being sent again.
TEST_F(MemoryOnPod, OneLocationReusesTheAddressInStep) {
  target.dataBlockMap[1] = true;
  korvel_test::standIn.data[0x800] = 0x41;
  EXPECT_EQ(out("DDUMP 800\nPBYTE 800\nPBYTE 800 = 42\nDDUMP 800\n"),
            "0800H:   41" + spaces(52) + "A\n0800H:   41H\n0800H:   42" + spaces(52) + "B\n");
  EXPECT_EQ(count("41 00 08 > 08"), 1);
  EXPECT_EQ(count("52 42 > 42"), 1);
}

// Block 2 lacks the data map, so 07h stays in the model; block 3 has both, so 08h reaches model
// and pod.
TEST_F(MemoryOnPod, FillReachesThePodOnlyWhereBothMapsGiveTheBlock) {
  target.codeBlockMap[2] = true;  // code only: the model alone is written
  target.codeBlockMap[3] = target.dataBlockMap[3] = true;
  EXPECT_EQ(out("FILL 1000 TO 1001 = 7\nFILL 1800 TO 1801 = 8\n"), "");
  EXPECT_EQ(target.codeMemory[0x1001], 7);
  EXPECT_EQ(korvel_test::standIn.code[0x1001], 0);
  EXPECT_EQ(target.codeMemory[0x1801], 8);
  EXPECT_EQ(korvel_test::standIn.code[0x1801], 8);
}

}  // namespace
