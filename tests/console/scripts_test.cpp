#include <gtest/gtest.h>


#include "console/output.h"
#include "console/scripts.h"
#include "console/session.h"
#include "console/state.h"
#include "platform/keyboard.h"
#include "platform/safe_files.h"
#include "platform/screen.h"
#include "support/session.h"

namespace {

using korvel_test::output;
using korvel_test::readFile;
using korvel_test::workDirectory;
using korvel_test::writeFile;

TEST(FileTest, MissingFilesAndDirectories) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/Prog.Obj", "x");
  EXPECT_TRUE(fileExists("PROG.OBJ"));
  EXPECT_TRUE(fileExists("*.OBJ"));
  EXPECT_FALSE(fileExists("NONE.OBJ"));
  EXPECT_FALSE(fileExists("NODIR\\X.OBJ"));
  EXPECT_FALSE(fileExists("NODIR\\*.*"));
  EXPECT_EQ(korvel_test::run(""),
            "ERROR 30: File error\nERROR 31: File error\nERROR 31: File error\n");
}

TEST(List, OpensWritesAndClosesTheLog) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/keep", "");  // the directory test needs a file
  EXPECT_EQ(output("LIST\nLIST END\nLIST C:\\NO\\WHERE\\RUN.TXT\nLIST run.txt\nFOO\nLIST x.txt\nLIST END\nLIST END\n"),
            "ERROR 80: Syntax error\nERROR 31: File error\nERROR 80: Syntax error\nERROR 32: File error\n");
  EXPECT_EQ(readFile(workDirectory() + "/RUN.TXT"),
            "demo> FOO\n\nERROR 80: Syntax error\ndemo> LIST x.txt\n\nERROR 32: File error\n"
            "demo> LIST END\n");
}

// A name with a wildcard names no file to create: the host would take the
// pattern literally and leave a file called *.LOG behind.
TEST(List, AWildcardNameOpensNoLog) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/keep", "");
  EXPECT_EQ(output("LIST *.LOG\nLIST RUN?.TXT\nLIST RUN.TXT\nLIST END\n"),
            "ERROR 30: File error\nERROR 30: File error\n");
  EXPECT_EQ(readFile(workDirectory() + "/*.LOG"), "");
  EXPECT_EQ(readFile(workDirectory() + "/RUN?.TXT"), "");
  EXPECT_EQ(readFile(workDirectory() + "/RUN.TXT"), "demo> LIST END\n");
}

// The log is UTF-8 text: PC characters become their glyphs, a tab stays.
TEST(List, ScriptLinesReachTheLogAsRead) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/t.txt", "DEFINE :T\n\tR1=5\t; \xB2\n");
  output("LIST RUN.TXT\nINCLUDE T.TXT\nLIST END\n");
  EXPECT_EQ(readFile(workDirectory() + "/RUN.TXT"),
            "demo> INCLUDE T.TXT\nDEFINE :T\n\tR1=5\t; \u2593\ndemo> LIST END\n");
}

TEST(List, WithoutItsBlankInAMacroReportsAndTheMacroGoesOn) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/l.txt", "DEFINE :L\nLIST RUN.TXT\nR1=7\n");
  output("INCLUDE L.TXT\n");
  EXPECT_EQ(output(":L\nR1\n"), "ERROR 80: Syntax error\nR1= 07H\n");
}

// A log that can take no more (a full disk, here a file size limit) is
// closed with one error; the session goes on without it.
TEST(List, ALogThatCannotBeWrittenIsClosedWithAnError) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/keep", "");
  std::string shown = korvel_test::outputWithFileSizeLimit("LIST RUN.TXT\nR0=1\nR0\nR0\nR0\nR0\nR0\n", 60);
  EXPECT_FALSE(logging);
  size_t first = shown.find("ERROR 30: File error\n");
  ASSERT_NE(first, std::string::npos) << shown;
  EXPECT_EQ(shown.find("ERROR 30", first + 1), std::string::npos) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 8), "R0= 01H\n");
}

// While the start-up script runs, a log outside its directory is refused
// like any other write, with the name it would have used.
TEST(List, AConfinedLogStaysInsideTheDirectory) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/keep", "");
  platform::WriteConfinement confined;
  EXPECT_EQ(output("LIST ..\\OUT.LOG\n"),
            "ERROR 33: File error\nKORVEL.INI writes only inside its own directory, not to ../OUT.LOG\n");
  EXPECT_FALSE(logging);
  EXPECT_TRUE(commandFailed);
}

TEST(List, LastLogLineIsTheExitLine) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/keep", "");
  output("LIST S.LOG\nexit now\n");
  shutDown();
  EXPECT_EQ(readFile(workDirectory() + "/S.LOG"), "demo> exit now\n");
}

TEST(Include, LoadsHeadersAndBodiesUpToTheFirstEmptyLine) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/m.txt", "DEFINE :A\nRESET\nRESET\nDEFINE :B\nSX\n\nDEFINE :C\n");
  EXPECT_EQ(output("INCLUDE M.TXT\n"), "DEFINE :A\nRESET\nRESET\nDEFINE :B\nSX\n");
  EXPECT_EQ(macroStore.macroCount, 2);
  EXPECT_EQ(macroStore.names[0], ":A");
  EXPECT_EQ(macroStore.macroStart[1], 3);
  EXPECT_EQ(macroStore.macroStart[2], 5);
  EXPECT_EQ(output("INC\n"), "ERROR 30: File error\n");
}

TEST(Macros, ArgumentsErrorsAndTheCorrectionPrompt) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/m.txt", "DEFINE :A\nRESET=%1\nDEFINE :B\nRESET=%0\nDEFINE :E\nSX\n");
  output("INCLUDE M.TXT\n");
  EXPECT_EQ(output(":A=5\n"), "");
  EXPECT_EQ(output(":A\n"), "ERROR 94: Macro error\n");
  EXPECT_EQ(output(":B\n"), "ERROR 93: Macro error\n");
  EXPECT_EQ(output(":A = 5\n"), "");  // the blank is part of the name: no such macro
  // A failing line asks "ERR>"; the reply replaces the line in the macro.
  EXPECT_EQ(output(":E\nRESET\n"), "ERROR 80: Syntax error\nSX\nERR> RESET\n");
  EXPECT_EQ(macroStore.lines[5], "RESET");
  EXPECT_EQ(output(":E\n"), "");
}

// A name longer than 32 characters is kept cut to 32: the call with the
// whole name, and one that differs only beyond the cut, run that macro.
TEST(Macros, LongNamesAreCutAlikeWhenStoredAndCalled) {
  korvel_test::startSession();
  const std::string name = ":ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  output("DEFINE " + name + "\nIBYTE 30=%1\nEM\n");
  EXPECT_EQ(macroStore.names[0], name.substr(0, 32));
  EXPECT_EQ(output(name + "=7\nIBYTE 30\n"), "30H:  07H\n");
  EXPECT_EQ(output(name.substr(0, 32) + "XYZ=8\nIBYTE 30\n"), "30H:  08H\n");
  EXPECT_EQ(output(name.substr(0, 31) + "=9\nIBYTE 30\n"), "30H:  08H\n");
}

// A macro line runs without its blanks; its operands come from the line as
// stored, with the arguments in place.
TEST(Macros, LinesRunWithoutBlanksAfterASplitOfTheStoredLine) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/v.txt", "DEFINE :V\nIBYTE 30 LEN 2 = %1,%2\nIBYTE 30 LEN 2\nDD 0 LEN 10\n");
  output("INCLUDE V.TXT\n");
  EXPECT_EQ(output(":V=5,7\n"),
            "30H:  05 07\n0000H:   00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00       ________________\n");
  // The split of the stored line stays quiet, as at the prompt, for a
  // command that reads its locations blank-free (DD 0 TO 0F here).
  writeFile(workDirectory() + "/w.txt", "DEFINE :W\nDD 0 TO 0 F\n");
  output("INCLUDE W.TXT\n");
  EXPECT_EQ(output(":W\n"),
            "0000H:   00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00       ________________\n");
}

// Inside a body, INCLUDE has lost its blank and names the file from its
// fourth character on; a ":" line is no call but an unknown command.
TEST(Macros, IncludeAndCallLinesInsideABody) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/LUDES.TXT", "DEFINE :L\nIBYTE 32=3\n");
  writeFile(workDirectory() + "/m.txt", "DEFINE :I\nINCLUDE S.TXT\n:L\nIBYTE 33=4\n");
  output("INCLUDE M.TXT\n");
  EXPECT_EQ(output(":I\n\n"), "DEFINE :L\nIBYTE 32=3\nERROR 80: Syntax error\n:L\nERR>\n");
  EXPECT_EQ(output("MACRO\n:L\nIBYTE 32\n"), ":I" + std::string(24, ' ') + ":L\n32H:  03H\n");
}

// A macro whose line includes the script that defines it: each load adds
// the macro once more (and the call runs every macro of that name), or,
// without a header, lengthens the running macro itself. Both end when the
// table or the store is full, and say so.
TEST(Macros, AScriptThatIncludesItselfEndsAtTheLimits) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/LUDEA.TXT", "DEFINE :A\nINCLUDE A.TXT\n");
  output("INCLUDE LUDEA.TXT\n");
  std::string shown = output(":A\n\n");
  EXPECT_EQ(macroStore.macroCount, 20);
  EXPECT_NE(shown.find("ERROR 92: Macro error"), std::string::npos);
  // Once the table is full each further load stops at its header and
  // adds nothing, so the twenty copies of :A run out.
  EXPECT_EQ(shown.substr(shown.rfind("ERROR")), "ERROR 92: Macro error\n");
  EXPECT_EQ(macroStore.linesUsed, 40);

  korvel_test::startSession();
  writeFile(workDirectory() + "/LUDEB.TXT", "IBYTE 30=7\nINCLUDE B.TXT\n");
  output("DEFINE :B\nINCLUDE B.TXT\nEM\n");
  shown = output(":B\nIBYTE 30\n");
  EXPECT_EQ(macroStore.linesUsed, 200);
  EXPECT_EQ(macroStore.macroStart[1], 200);
  EXPECT_EQ(shown.substr(shown.rfind("ERROR")), "ERROR 92: Macro error\n30H:  07H\n");
}

// A start-up script's DEFINE runs with the screen off: a full store ends
// it without a word. (The blank keeps the line from being read as a header
// when the script is included.)
TEST(Startup, ADefineThatFindsTheStoreFullSaysNothing) {
  korvel_test::startSession();
  std::string script = "DEFINE :KORVEL\n DEFINE :Y\n";
  for (int i = 0; i < 198; ++i) script += "REM filling the store\n";
  writeFile(workDirectory() + "/KORVEL.INI", script);
  platform::screenReset();
  runStartupScript();
  EXPECT_EQ(macroStore.linesUsed, 200);
  for (int row = 2; row <= 4; ++row) EXPECT_EQ(platform::screenRowText(row), "") << row;
}

TEST(Startup, WithoutStartupFileReportsError30) {
  korvel_test::startSession();
  platform::screenReset();
  runStartupScript();
  EXPECT_EQ(platform::screenRowText(1), "Please, wait. Execute KORVEL.INI");
  EXPECT_EQ(platform::screenRowText(2), "ERROR 30: File error");
}

TEST(Startup, RunsTheKorvelMacroSilently) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/KORVEL.INI", "REM nothing here\nDEFINE :KORVEL\nRESET=%1\nSX\n");
  platform::screenReset();
  runStartupScript();
  EXPECT_TRUE(screenOutput);
  EXPECT_EQ(platform::screenRowText(1), "Please, wait. Execute KORVEL.INI");
  // The error of the failing line shows; no question is asked while the
  // screen is off, and the first failing line (94h) stops the macro.
  EXPECT_EQ(platform::screenRowText(2), "ERROR 94: Macro error");
  EXPECT_EQ(platform::screenRowText(3), "");
}

}  // namespace
