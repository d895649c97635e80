// A row of the command table (console/commands.def) and the lookups that
// dispatch, completion and HELP make in it.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/errors.h"

struct CommandRow;
// Every handler has this shape: it gets its own row (a handler that serves
// several words tells them apart by it) and hands back its status.
using Handler = Status (*)(const CommandRow& row);

enum class Operands : uint8_t {
  Split,    // from the command-line split, whose errors are shown
  OwnLine,  // read from the line by the handler; the split stays quiet
};

constexpr int kMaxCompletionNames = 3;

struct CommandRow {
  const char* word;  // compared with the same number of leading characters
  Handler handler;
  Operands operands;
  std::array<const char*, kMaxCompletionNames> completion;  // null where unused
  const char* helpTopic;                                    // a topic of HELP.TXT
  bool wholeLine;       // matched against the whole line ("S")
  uint8_t address;      // register words: the byte, or the low byte of a word
  uint8_t highAddress;  // 16-bit registers: the high byte
  uint8_t width;        // register words: 1 or 2 bytes; 0 otherwise
};

// The rows in comparison order.
std::span<const CommandRow> commandTable();

// HELP's index of topics, its lines in order, each line ending in a null.
std::span<const char* const> helpIndex();

// The row that the leading letters of line select, or nullptr.
const CommandRow* findCommandRow(std::string_view line);

// Names that completion offers but no row dispatches: EXIT ends the main
// loop before dispatch; QUIT and ERROR are completed and then unknown.
constexpr std::array<const char*, 3> kCompletionOnlyNames = {"EXIT", "QUIT", "ERROR"};
