// Program symbols in a session: read with LOAD, looked up in .NAME words
// after the symbol table, dropped by RES and by a damaged debug file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "files/object_records.h"
#include "program/program_symbols.h"
#include "support/session.h"
#include "target/target.h"

namespace {

using korvel_test::output;
using korvel_test::workDirectory;
using korvel_test::writeFile;

constexpr char kDebugFile[] =
    "M:prog\n"
    "F:G$main$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n"
    "S:G$counter$0_0$0({1}SC:U),E,0,0\n"
    "L:G$counter$0_0$0:30\n"
    "L:G$main$0$0:100\n"
    "L:C$prog.c$3$1_0$1:100\n"
    "L:XG$main$0$0:102\n";

void writeProgram() {
  writeFile(workDirectory() + "/prog.omf", files_test::moduleHeader("PROG") +
                                               files_test::content(0x100, "\x74\x01\x22") +
                                               files_test::moduleEnd("PROG"));
}

constexpr char kBreakpoints[] = "BREAK\n";

TEST(ProgramSymbolsSession, LoadReadsTheDebugFileBesideAndNamesReachCommands) {
  korvel_test::startSession();
  writeProgram();
  writeFile(workDirectory() + "/prog.cdb", kDebugFile);
  EXPECT_EQ(output("LOAD PROG.OMF\n"),
            "Please, wait...   Load code segment:   0103\n"
            "Program symbols: 1 function, 1 variable, 1 C line (PROG.CDB)\n");
  EXPECT_EQ(target.codeMemory[0x101], 0x01);
  // Typed names are upper-cased; the program's are not: case does not count.
  output("BR0=.MAIN\nBR1=.main\nBR2=.Counter\n");
  std::string breakpoints = output(kBreakpoints);
  EXPECT_NE(breakpoints.find("BR0=0100H main    BR1=0100H main    BR2=0030H"), std::string::npos) << breakpoints;

  // The symbol table comes first; a name in neither stays as typed.
  writeFile(workDirectory() + "/names.sym", ".MAIN=0200H\n");
  output("INCLUDE NAMES.SYM SYMBOL\n");
  output("BR0=.MAIN\n");
  EXPECT_NE(output(kBreakpoints).find("BR0=0200H"), std::string::npos);
  EXPECT_EQ(output("BR3=.NOSUCH\n"), "ERROR 80: Syntax error\n");

  // RES forgets both stores.
  output("RES\n");
  EXPECT_FALSE(programSymbolsLoaded());
  EXPECT_EQ(output("BR0=.MAIN\n"), "ERROR 80: Syntax error\n");

  // A debug file named by LOAD is read by its content, whatever its name;
  // a dot inside a word (a file name) is never taken for a program name.
  writeFile(workDirectory() + "/symbols.txt", kDebugFile);
  EXPECT_EQ(output("LOAD SYMBOLS.TXT\n"), "Program symbols: 1 function, 1 variable, 1 C line (SYMBOLS.TXT)\n");
  writeFile(workDirectory() + "/main.main", "");
  EXPECT_EQ(output("LOAD MAIN.MAIN\n"), "Please, wait...   Load code segment:\nERROR 34: File error\n");
}

TEST(ProgramSymbolsSession, ADamagedDebugFileLeavesNoSymbolsAndTheCodeLoaded) {
  korvel_test::startSession();
  writeProgram();
  writeFile(workDirectory() + "/prog.cdb", kDebugFile);
  output("LOAD PROG.OMF\n");
  ASSERT_TRUE(programSymbolsLoaded());
  std::memset(target.codeMemory, 0, sizeof target.codeMemory);
  writeFile(workDirectory() + "/prog.cdb", "M:prog\nL:G$main$0$0:1X0\n");
  EXPECT_EQ(output("LOAD PROG.OMF\n"),
            "Please, wait...   Load code segment:   0103\n"
            "PROG.CDB line 2: bad address: no program symbols\n"
            "ERROR 36: File error\n");
  EXPECT_FALSE(programSymbolsLoaded());
  EXPECT_EQ(target.codeMemory[0x100], 0x74);
  // With no debug file beside, LOAD is what it always was.
  std::remove((workDirectory() + "/prog.cdb").c_str());
  EXPECT_EQ(output("LOAD PROG.OMF\n"), "Please, wait...   Load code segment:   0103\n");
}

}  // namespace
