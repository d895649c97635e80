#include "support/session.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "console/session.h"
#include "console/state.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace korvel_test {

namespace {
std::string directory;
}

void startSession() {
  if (directory.empty()) {
    char pattern[] = "/tmp/korvel-test-XXXXXX";
    char* made = mkdtemp(pattern);
    directory = made ? made : "/tmp";
  }
  std::string clean = "rm -rf '" + directory + "' && mkdir -p '" + directory + "'";
  if (std::system(clean.c_str()) != 0) {
  }
  if (chdir(directory.c_str()) != 0) {
  }
  platform::platformStart(platform::Backend::Virtual);
  platform::setVirtualLineInput(true);
  platform::clearKeys();
  platform::resetVirtualClock();
  resetDefaults();
  runStartupScript();
  platform::plainViewEmitAll();
  platform::plainViewTake();
  platform::screenClear();
  platform::plainViewTake();
}

std::string run(std::string_view lines) {
  platform::pushKeys(lines);
  runMainLoop();
  platform::plainViewEmitAll();
  platform::screenClear();
  return platform::plainViewTake();
}

std::string output(std::string_view lines) {
  std::string all = run(lines);
  std::istringstream in(all);
  std::string line, kept;
  while (std::getline(in, line)) {
    if (line.rfind("demo>", 0) == 0 || line.rfind("work>", 0) == 0) continue;
    kept += line + "\n";
  }
  return kept;
}

const std::string& workDirectory() { return directory; }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void writeFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

}  // namespace korvel_test
