/*
 * Types COLOR, DIR and CHDIR lines into a console session and compares what they leave behind.
 * Tests of text go through output(), which hands back what was shown; tests of colours go through
 * runKeepingScreen and then read the attribute of single screen cells. The files and directories a
 * test lists are made in the work directory after the session has started. Where LIST is switched
 * on, the log is compared too, because it keeps padding that the shown text lacks.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "console/output.h"
#include "console/session.h"
#include "files/dos_names.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "support/session.h"

namespace {

using korvel_test::output;
using korvel_test::readFile;
using korvel_test::workDirectory;
using korvel_test::writeFile;

// Runs the lines and leaves the screen as it is, for tests of colours.
void runKeepingScreen(const std::string& lines) {
  // The keys have to be queued before the loop starts, since the loop gets nothing else to read
  // from this function.
  platform::pushKeys(lines);
  runMainLoop();
}

// Rows count from 1, which leaves 0 free to mean that no row matched. Callers must rule out 0
// before they read a cell, because the cell lookup subtracts 1. The topmost match wins.
int rowStartingWith(const std::string& text) {
  for (int row = 1; row <= platform::kScreenRows; ++row)
    if (platform::screenRowText(row).rfind(text, 0) == 0) return row;
  return 0;
}

// Columns and rows count from 1, the cell array from 0. An attribute of 1Eh splits into foreground
// 14 (low half) and background 1 (high half).
uint8_t foregroundAt(int column, int row) { return platform::screen.cells[row - 1][column - 1].attribute & 0x0F; }
uint8_t backgroundAt(int column, int row) { return platform::screen.cells[row - 1][column - 1].attribute >> 4; }

TEST(Color, ShowsEachEntryInItsOwnColours) {
  korvel_test::startSession();
  runKeepingScreen("COLOR\n");
  int row = rowStartingWith("COLOR (BACKGROUND): ");
  ASSERT_NE(row, 0);
  EXPECT_EQ(platform::screenRowText(row),
            "COLOR (BACKGROUND): 0E(01) 0E(01) 0C(01) 03(01) 0E(01) 07(01) 0F(01) 0B(01)");
  const uint8_t foregrounds[8] = {14, 14, 12, 3, 14, 7, 15, 11};
  for (int entry = 0; entry < 8; ++entry) {
    // The heading is 20 characters long, so the first entry starts in column 21, and "0E(01) "
    // takes 7 columns: entry 2 starts in column 35.
    int column = 21 + 7 * entry;
    EXPECT_EQ(foregroundAt(column, row), foregrounds[entry]) << entry;
    EXPECT_EQ(foregroundAt(column + 5, row), foregrounds[entry]) << entry;  // the ")"
    EXPECT_EQ(foregroundAt(column + 6, row), 7) << entry;                   // the blank after it
    EXPECT_EQ(backgroundAt(column, row), 1);
  }
}

TEST(Color, SetsRunsOfEntriesAndRestoresTheDefaults) {
  korvel_test::startSession();
  // LIST wants a directory with files in it, so one empty file is made first.
  writeFile(workDirectory() + "/keep", "");
  // Entries count from 0 and the colours are hex. Entry 9 lands on entry 1 (9 modulo 8), which
  // becomes 0C. The reversed range 3 TO 1 fills entries 3 to 7. COLOR 6 = 3 names no background
  // and gets 02, as given to entry 5 on the line before, not its own earlier 04. The three equal
  // tables show that the lines between there and COLOR DEFAULT change no entry.
  EXPECT_EQ(output("LIST C.LOG\nCOLOR 2 = 15\nCOLOR 9 = C\nCOLOR 3 TO 1 = 10 4\nCOLOR\n"
                   "COLOR 5 = 1 2\nCOLOR 6 = 3\nCOLOR 4 =\nCOLOR\nCOLOR 4\nCOLOR RED\nCOLOR=\nCOLOR DEFAULT\nCOLOR\nLIST END\n"),
            "COLOR (BACKGROUND): 0E(01) 0C(01) 15(01) 10(04) 10(04) 10(04) 10(04) 10(04)\n"
            "COLOR (BACKGROUND): 0E(01) 0C(01) 15(01) 10(04) 10(04) 01(02) 03(02) 10(04)\n"
            // COLOR= with nothing after the "=" changes nothing and shows the table.
            "COLOR (BACKGROUND): 0E(01) 0C(01) 15(01) 10(04) 10(04) 01(02) 03(02) 10(04)\n"
            "COLOR (BACKGROUND): 0E(01) 0C(01) 15(01) 10(04) 10(04) 01(02) 03(02) 10(04)\n"
            "COLOR (BACKGROUND): 0E(01) 0E(01) 0C(01) 03(01) 0E(01) 07(01) 0F(01) 0B(01)\n");
  // The log has the table without any colour codes, with the trailing blank.
  std::string log = readFile(workDirectory() + "/C.LOG");
  EXPECT_NE(log.find("demo> COLOR\nCOLOR (BACKGROUND): 0E(01) 0E(01) 0C(01) 03(01) 0E(01) 07(01) 0F(01) 0B(01) \n"),
            std::string::npos)
      << log;
  // Checks the table in memory as well as its printed form: 0Ch is 12.
  EXPECT_EQ(colourTable[2].foreground, 12);
}

TEST(Color, NewColoursApplyToTheNextOutput) {
  korvel_test::startSession();
  // CHDIR without a name is just a handy way to get an error message, which is shown in the
  // colours of entry 2.
  runKeepingScreen("COLOR 2 = 9 0\nCHDIR\n");
  int row = rowStartingWith("ERROR 80");
  ASSERT_NE(row, 0);
  EXPECT_EQ(foregroundAt(1, row), 9);
  EXPECT_EQ(backgroundAt(1, row), 0);
}

// The result of mkdir is ignored, so the directory may exist already; that lets callers pass the
// work directory itself.
void makeEntries(const std::string& directory, int files, int directories) {
  mkdir(directory.c_str(), 0755);
  for (int i = 0; i < files; ++i) writeFile(directory + "/file" + std::to_string(i) + ".hex", "");
  for (int i = 0; i < directories; ++i) mkdir((directory + "/Sub" + std::to_string(i)).c_str(), 0755);
}

TEST(Dir, FiveEntriesToALine) {
  korvel_test::startSession();
  makeEntries(workDirectory(), 5, 2);
  writeFile(workDirectory() + "/notes.txt", "");
  writeFile(workDirectory() + "/zz-a-long-host-name.txt", "");
  // Names stand in fields of 16 columns, five to a row of 80. The last name has 23 characters and
  // runs over its field, which is harmless at the end of a row.
  EXPECT_EQ(output("DIR\n"),
            "Sub0            Sub1            file0.hex       file1.hex       file2.hex\n"
            "file3.hex       file4.hex       notes.txt       zz-a-long-host-name.txt\n");
  EXPECT_EQ(output("DIR *.HEX\n"), "file0.hex       file1.hex       file2.hex       file3.hex       file4.hex\n");
  // Name and extension match apart: ".*" takes names without an extension
  // too, a final "." only those.
  EXPECT_EQ(output("DIR S*.*\nDIR *.\nDIR N*.\n"), "Sub0            Sub1\nSub0            Sub1\n0 files found\n");
  // A pattern without a match and a directory that does not exist give the same answer, not an
  // error.
  EXPECT_EQ(output("DIR *.NONE\nDIR NOWHERE\\\nDIR NOWHERE\\*.*\n"),
            "0 files found\n0 files found\n0 files found\n");
  // A long name that pushes the row to its end leaves no blank row behind.
  mkdir((workDirectory() + "/long").c_str(), 0755);
  // The three short names fill 48 columns. The long one has 19 characters and a blank, so "d"
  // starts in column 69 and its field of 16 would pass column 80. That ends the row after four
  // wide fields and one short one, and "e" opens the next.
  for (const char* name : {"a", "b", "c", "container_info.json", "d", "e"}) writeFile(workDirectory() + "/long/" + name, "");
  EXPECT_EQ(output("DIR LONG\\\n"), "a               b               c               container_info.json d\ne\n");
  // The same after a name that filled a row of its own.
  mkdir((workDirectory() + "/wide").c_str(), 0755);
  // Both lengths hit the row's end exactly: 79 characters and a blank make 80, and three fields of
  // 16 plus 32 characters make 80 with no room for a blank.
  std::string full = "A" + std::string(78, 'x'), last = "e" + std::string(31, 'z');
  for (const std::string& name : {full, std::string("b"), std::string("c"), std::string("d"), last, std::string("f")})
    writeFile(workDirectory() + "/wide/" + name, "");
  EXPECT_EQ(output("DIR WIDE\\\n"), full + "\nb               c               d               " + last + "\nf\n");
}

TEST(Dir, PathsDrivesAndTheLog) {
  korvel_test::startSession();
  makeEntries(workDirectory() + "/work", 7, 0);
  writeFile(workDirectory() + "/keep", "");
  EXPECT_EQ(output("LIST D.LOG\nDIR WORK\\\nDIR work\\FILE6.*\nLIST END\n"),
            "file0.hex       file1.hex       file2.hex       file3.hex       file4.hex\n"
            "file5.hex       file6.hex\nfile6.hex\n");
  // The log keeps the blanks that pad the last name of a row, while the text from output() ends at
  // the name.
  EXPECT_EQ(readFile(workDirectory() + "/D.LOG"),
            "demo> DIR WORK\\\nfile0.hex       file1.hex       file2.hex       file3.hex       file4.hex       \n"
            "file5.hex       file6.hex       \ndemo> DIR work\\FILE6.*\nfile6.hex       \ndemo> LIST END\n");
  // A drive, or a leading backslash, names the root of the file system;
  // the work directory is reached from there without listing anything else.
  std::string inRoot = files_test::dosWorkDirectory();
  // An empty drive leaves a name that begins with a backslash. The last line has no backslash
  // after WORK, so it matches the directory's own entry and shows "work" rather than the files
  // inside.
  EXPECT_EQ(output("DIR " + inRoot + "\\WORK\\FILE6.HEX\nDIR " + files_test::dosWorkDirectory("") +
                   "\\WORK\\*.HEX\nDIR " + files_test::dosWorkDirectory("C:") + "\\WORK\n"),
            "file6.hex\n"
            "file0.hex       file1.hex       file2.hex       file3.hex       file4.hex\n"
            "file5.hex       file6.hex\n"
            "work\n");
}

TEST(Dir, DirectoriesInTheHighlightColour) {
  korvel_test::startSession();
  makeEntries(workDirectory(), 1, 1);
  runKeepingScreen("DIR\n");
  int row = rowStartingWith("Sub0");
  ASSERT_NE(row, 0);
  EXPECT_EQ(foregroundAt(1, row), 15);
  // The field of "Sub0" takes columns 1 to 16, so the file's name starts in column 17, in the
  // ordinary colour 7.
  EXPECT_EQ(foregroundAt(17, row), 7);
}

TEST(Chdir, ChangesTheCurrentDirectoryOrSaysWhy) {
  korvel_test::startSession();
  makeEntries(workDirectory() + "/Work", 1, 0);
  // Only three of the six lines complain or fail: the missing name, the unknown directory, and the
  // last one, which names a file. WORK finds "Work" whatever the case, and DIR then lists from
  // inside it.
  EXPECT_EQ(output("CHDIR\nCHDIR NOWHERE\nCHDIR WORK\nDIR\nCHDIR ..\nCHDIR work\\file0.hex\n"),
            "ERROR 80: Syntax error\nERROR 41: DOS error\nfile0.hex\nERROR 41: DOS error\n");
  char here[4096];
  // Asks the system for the process's real directory. It is the work directory again, so ".."
  // undid the earlier change and the failed CHDIR after it moved nothing.
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(std::string(here), workDirectory());
}

}  // namespace
