// SOURCE: the C line at an address with its neighbours, the C line after
// GO and STEP while SOURCE ON is set, and every way it can find nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/commands.h"
#include "console/handlers.h"
#include "support/session.h"
#include "target/target.h"

namespace {

using korvel_test::output;
using korvel_test::workDirectory;
using korvel_test::writeFile;

// main (0100h) is lines 3 to 5 of prog.c: an INC, an SJMP back.
constexpr char kDebugFile[] =
    "M:prog\n"
    "F:G$main$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n"
    "L:G$main$0$0:100\n"
    "L:C$prog.c$3$1_0$1:100\n"
    "L:C$prog.c$4$1_0$1:100\n"
    "L:C$prog.c$5$1_0$1:102\n"
    "L:XG$main$0$0:102\n"
    "L:C$prog.c$40$1_0$1:104\n"
    "L:A$prog$2:200\n"
    "L:A$prog$3:203\n";

constexpr char kSource[] =
    "unsigned char n;\n"
    "void main(void)\n"
    "{\n"
    "  while (1) {\n"
    "\tn++;\r\n"
    "  }\n"
    "}\n";

// The debug file in the session's directory, or in its subdirectory
// "build" (named BUILD in the command).
void loadProgram(bool inBuild = false) {
  std::memset(target.codeMemory, 0, sizeof target.codeMemory);
  const uint8_t code[] = {0x05, 0x30, 0x80, 0xFC};
  std::memcpy(&target.codeMemory[0x100], code, sizeof code);
  writeFile(workDirectory() + (inBuild ? "/build/prog.cdb" : "/prog.cdb"), kDebugFile);
  output(inBuild ? "LOAD BUILD\\PROG.CDB\n" : "LOAD PROG.CDB\n");
}

TEST(Source, TheWordReachesItsHandlerAndNoOtherLineMoves) {
  EXPECT_EQ(findCommandRow("SOURCE")->handler, handleSource);
  EXPECT_EQ(findCommandRow("SOURCE 100")->handler, handleSource);
  for (const char* line : {"S", "SAVE P.OBJ", "STEP", "SP=7", "SYMBOL", "SBUF", "SCON"})
    EXPECT_NE(findCommandRow(line)->handler, handleSource) << line;
  EXPECT_EQ(findCommandRow("SO"), nullptr);
}

TEST(Source, ShowsTheLineWithItsNeighbours) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/prog.c", kSource);
  loadProgram();
  // Lines 3 and 4 start at one address: the later one is shown.
  EXPECT_EQ(output("SOURCE 100\n"),
            "prog.c:4   0100H main\n"
            "      1  unsigned char n;\n"
            "      2  void main(void)\n"
            "      3  {\n"
            " >    4    while (1) {\n"
            "      5          n++;\n"
            "      6    }\n"
            "      7  }\n");
  target.pc = 0x103;
  std::string atPc = output("SOURCE\n");
  EXPECT_EQ(atPc.substr(0, atPc.find('\n')), "prog.c:5   0103H main+3");
  EXPECT_EQ(output("SOURCE .MAIN\n").substr(0, 10), "prog.c:4  ");
  EXPECT_EQ(output("SOURCE 300\n"), "0300H: no source line holds this address\n");
  // A line past the end of the file: the file is not the program's.
  EXPECT_EQ(output("SOURCE 104\n"),
            "prog.c:40   0104H\nprog.c has 7 lines: it is not the file the program was built from.\n");
}

TEST(Source, FindsTheFileBesideTheDebugFileAndSaysWhenItIsMissing) {
  korvel_test::startSession();
  mkdir((workDirectory() + "/build").c_str(), 0755);
  writeFile(workDirectory() + "/build/prog.c", kSource);
  loadProgram(true);
  EXPECT_EQ(output("SOURCE 102\n").substr(0, 24), "prog.c:5   0102H main+2\n");
  std::remove((workDirectory() + "/build/prog.c").c_str());
  EXPECT_EQ(output("SOURCE 102\n"),
            "prog.c:5   0102H main+2\n"
            "Source file prog.c not found, beside BUILD\\PROG.CDB or here.\n");
  output("SOURCE ON\n");
  target.pc = 0x100;
  EXPECT_NE(output("STEP\n").find("\nprog.c:5 (source file not found)\n"), std::string::npos);
}

TEST(Source, OnShowsTheLineAfterEveryRunAndOffStops) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/prog.c", kSource);
  loadProgram();
  EXPECT_EQ(output("SOURCE ON\n"), "SOURCE=on\n");
  target.pc = 0x100;
  std::string stepped = output("STEP\n");
  EXPECT_EQ(stepped.substr(stepped.find("Next command:")),
            "Next command:  0102H   80FC    SJMP FC         Time=0s 0ms 1mks\nprog.c:5: n++;\n");
  EXPECT_NE(output("GO 100 TO 102\n").find("\nprog.c:5: n++;\n"), std::string::npos);
  // A PC that no C line holds shows nothing more.
  std::string outside = output("STEP 104\n");
  EXPECT_EQ(outside.find("prog.c"), std::string::npos) << outside;
  EXPECT_EQ(output("SOURCE OFF\n"), "SOURCE=off\n");
  EXPECT_EQ(output("STEP 100\n").find("prog.c"), std::string::npos);
}

// A line as wide as the screen is cut one column short of its edge: a row
// written to the last column would push the cursor to an empty row.
TEST(Source, AWideLineKeepsToItsRow) {
  korvel_test::startSession();
  const std::string wide(70, 'a'), wider(71, 'b');
  writeFile(workDirectory() + "/prog.c", "\n\n\n" + wide + "\n" + wider + "\n");
  loadProgram();
  EXPECT_EQ(output("SOURCE 100\n"),
            "prog.c:4   0100H main\n"
            "      1\n"
            "      2\n"
            "      3\n"
            " >    4  " + wide + "\n"
            "      5  " + wider.substr(0, 70) + "\n");
}

// Where no C line holds the address, the line of the module's assembler
// listing is shown: start-up code, modules written in assembler.
TEST(Source, FallsBackOnTheAssemblerLine) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/prog.asm", "; start-up\nstart:\tljmp main\n\tsjmp start\n");
  loadProgram();
  EXPECT_EQ(output("SOURCE 202\n"),
            "prog.asm:2   0202H\n"
            "      1  ; start-up\n"
            " >    2  start:  ljmp main\n"
            "      3          sjmp start\n");
  EXPECT_EQ(output("SOURCE 206\n"), "0206H: no source line holds this address\n");
  output("SOURCE ON\n");
  EXPECT_NE(output("STEP 202\n").find("\nprog.asm:3: sjmp start\n"), std::string::npos);
}

// In a macro, whose lines lose their blanks, both forms still work.
TEST(Source, RunsInAMacro) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/prog.c", kSource);
  loadProgram();
  output("DEFINE :M\nSOURCE 102\nSOURCE ON\nEM\n");
  std::string shown = output(":M\n");
  EXPECT_EQ(shown.substr(0, shown.find('\n')), "prog.c:5   0102H main+2") << shown;
  EXPECT_NE(shown.find(" >    5          n++;\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("SOURCE=on\n"), std::string::npos) << shown;
}

TEST(Source, WithoutCLinesOrWithWrongWords) {
  korvel_test::startSession();
  EXPECT_EQ(output("SOURCE\n"), "No source lines loaded: LOAD a program built with --debug, its .cdb beside it.\n");
  for (const char* line : {"SOURCE XX\n", "SOURCE 100 TO 200\n", "SOURCE ON 100\n", "SOURCE1\n", "SOURCE=5\n"})
    EXPECT_EQ(output(line), "ERROR 80: Syntax error\n") << line;
}

}  // namespace
