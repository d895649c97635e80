// The command table's rules, checked over every row: what a reader of the
// table must be able to rely on, and what a new row must not break.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/commands.h"
#include "console/editor.h"
#include "console/handlers.h"
#include "support/session.h"

namespace {

// A row comes after a row whose word is a prefix of its own would never be
// reached: the earlier row takes every line that starts with the later word.
TEST(CommandTable, NoRowShadowsALaterOne) {
  std::span<const CommandRow> rows = commandTable();
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = i + 1; j < rows.size(); ++j) {
      if (rows[i].wholeLine) continue;
      EXPECT_FALSE(std::string_view(rows[j].word).starts_with(rows[i].word))
          << rows[j].word << " can never be reached behind " << rows[i].word;
    }
    // Every row is reached by its own word.
    EXPECT_EQ(findCommandRow(rows[i].word), &rows[i]) << rows[i].word;
  }
}

// Every name that completion offers leads to a command that takes it, save
// EXIT (the main loop's), QUIT and ERROR.
TEST(CommandTable, EveryCompletionNameDispatches) {
  for (const CommandRow& row : commandTable()) {
    for (const char* name : row.completion) {
      if (!name || !*name) continue;  // an empty last name marks a leading first name
      const CommandRow* reached = findCommandRow(name);
      ASSERT_NE(reached, nullptr) << name;
      EXPECT_NE(reached->handler, handleUnknownForm) << name;
      // A family's names share the first two letters with its leader.
      EXPECT_EQ(std::string_view(name).substr(0, 2), std::string_view(row.completion[0]).substr(0, 2)) << name;
    }
  }
  for (const char* name : kCompletionOnlyNames) {
    const CommandRow* reached = findCommandRow(name);
    EXPECT_TRUE(!reached || reached->handler == handleUnknownForm) << name;
  }
}

// Completion finds a family by its first two letters, so no two families
// may start alike.
TEST(CommandTable, CompletionFamiliesDoNotShareTheirFirstLetters) {
  std::set<std::string> leaders;
  auto add = [&](const char* name) { EXPECT_TRUE(leaders.insert(std::string(name, 2)).second) << name; };
  for (const CommandRow& row : commandTable())
    if (row.completion[0]) add(row.completion[0]);
  for (const char* name : kCompletionOnlyNames) add(name);
}

// The topics of a help file: each header, the word padded to 10
// characters and then the word in lower case.
std::set<std::string> helpTopics(const std::string& text) {
  std::set<std::string> topics;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() > 10 && line[0] != ' ') {
      std::string word = line.substr(0, line.find(' '));
      std::string lower;
      for (char c : word) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      if (line.substr(10) == lower) topics.insert(word);
    }
  }
  return topics;
}

// HELP finds a row's topic in the help file; HELP's index names only topics
// the file has, each once, and every row's topic but those of HELP's own
// page and of the short forms that send the reader on.
TEST(CommandTable, EveryRowHasAHelpTopicInTheIndex) {
  std::set<std::string> topics = helpTopics(korvel_test::readFile(std::string(KORVEL_SOURCE_DIR) + "/HELP.TXT"));
  std::set<std::string> indexed;
  size_t lineLength = 7;  // "Topics:"
  for (const char* topic : helpIndex()) {
    if (!topic) {
      EXPECT_LE(lineLength, 70u) << "an index line too long for the screen";
      lineLength = 7;
      continue;
    }
    lineLength += 1 + std::string_view(topic).size();
    EXPECT_TRUE(topics.count(topic)) << "index names " << topic;
    EXPECT_TRUE(indexed.insert(topic).second) << "index names twice " << topic;
  }
  ASSERT_EQ(helpIndex().back(), nullptr);
  const std::set<std::string> outsideTheIndex = {"HELP", "BR", "S", "RESET"};
  for (const CommandRow& row : commandTable()) {
    ASSERT_NE(row.helpTopic, nullptr) << row.word;
    EXPECT_TRUE(topics.count(row.helpTopic)) << row.word << ": no topic " << row.helpTopic;
    EXPECT_TRUE(indexed.count(row.helpTopic) || outsideTheIndex.count(row.helpTopic))
        << row.word << ": its topic " << row.helpTopic << " is not in HELP's index";
  }
}

TEST(CommandTable, RegisterRowsHaveAnAddressAndAWidth) {
  for (const CommandRow& row : commandTable()) {
    if (row.handler != handleRegister) {
      EXPECT_EQ(row.width, 0) << row.word;
      continue;
    }
    EXPECT_GE(row.address, 0x80) << row.word;
    EXPECT_TRUE(row.width == 1 || row.width == 2) << row.word;
    EXPECT_EQ(row.width == 2, row.highAddress != 0) << row.word;
  }
}

// The completion of the prompt and of MAC> lines as the command-word groups
// have always given it: the 38 groups, searched in order.
const char* const kGroups[38][3] = {
    {"CDUMP"}, {"DDUMP"}, {"XBYTE"}, {"PBYTE"}, {"PIN"}, {"TEST"}, {"CHECK", "CHDIR", "*"}, {"DIR"},
    {"FILL"}, {"LOAD"}, {"SAVE"}, {"ASM ORG"}, {"DASM"}, {"STEP"}, {"ECHO"}, {"TRACE"}, {"TIME"},
    {"BREAK", "BRR", "BRB"}, {"RBANK"}, {"REGS", "RESET", "REMOVE"}, {"IBYTE"}, {"DPTR", "DPL", "DPH"},
    {"ACC"}, {"PSW"}, {"EXIT"}, {"QUIT"}, {"MAP", "MACRO"}, {"BAUD"}, {"LIST"}, {"COLOR"}, {"DEFINE :"},
    {"INCLUDE"}, {"PUT"}, {"VIEW"}, {"MEMORY"}, {"HELP"}, {"ERROR"}, {"PAUSE"},
};

const char* groupCompletion(std::string_view typed, size_t minimumLength, bool withDefine, bool& soleName) {
  for (const auto& group : kGroups) {
    std::string_view first = group[0];
    if (!withDefine && first == "DEFINE :") continue;
    if (first.size() < minimumLength || first.substr(0, 2) != typed.substr(0, 2)) continue;
    soleName = !group[1];
    if (soleName) return group[0];
    for (const char* name : group)
      if (name && std::string_view(name).substr(0, 3) == typed.substr(0, 3)) return name;
    return nullptr;
  }
  return nullptr;
}

TEST(CommandTable, CompletionAsTheGroupsGiveIt) {
  std::vector<std::string> typed;
  for (const auto& group : kGroups) {
    for (const char* name : group) {
      if (!name) continue;
      std::string word = name;
      for (size_t length = 1; length <= word.size(); ++length) {
        std::string prefix = word.substr(0, length);
        typed.push_back(prefix + " ");
        typed.push_back(prefix + "X ");
        typed.push_back(prefix);
      }
    }
  }
  for (const std::string& text : typed) {
    for (size_t minimum : {size_t{0}, text.size()}) {
      for (bool withDefine : {true, false}) {
        bool soleName = false, expectedSole = false;
        const char* name = completionName(text, minimum, withDefine, soleName);
        const char* expected = groupCompletion(text, minimum, withDefine, expectedSole);
        EXPECT_EQ(name ? std::string(name) : "-", expected ? std::string(expected) : "-")
            << '"' << text << "\" minimum " << minimum << (withDefine ? " with DEFINE" : "");
        if (expected) {
          EXPECT_EQ(soleName, expectedSole) << text;
        }
      }
    }
  }
}

}  // namespace
