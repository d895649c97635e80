// A whole batch session from the fuzzer's bytes: the start-up step, then
// the bytes as the script's lines (up to each line feed, cut as a piped
// script is), through the main loop to the end of the input and shut-down.
// Every command, macro, file and error path is in reach.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/session.h"
#include "fuzz_home.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::startInput();
  platform::pushKeys(std::string_view(reinterpret_cast<const char*>(data), size));
  runStartupScript();
  runMainLoop();
  shutDown();
  platform::plainViewTake();
  return 0;
}
