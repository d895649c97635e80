// The declaration of every command handler, made from the command table.
// A handler reads commandLine, commandParameters and the value list, acts on
// the target, prints through the writers and returns its status.
#pragma once

#include "console/commands.h"

#define COMMAND(word, handler, operands, names, topic) Status handler(const CommandRow& row);
#define REGISTER(word, address, highAddress, names) Status handleRegister(const CommandRow& row);
#define WHOLE_LINE COMMAND
#include "console/commands.def"
