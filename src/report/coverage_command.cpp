// COVERAGE file: writes the profile's counts as an lcov tracefile.
#include <string>
#include <vector>

#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "console/state.h"
#include "console/tokens.h"
#include "exec/profile.h"
#include "report/lcov.h"
#include "report/program_source.h"
#include "report/report_file.h"

namespace {

// The listing of the address mode takes the tracefile's name with ".dasm"
// after it, in the case of the name's last letter.
std::string listingName(const std::string& name) {
  // Digits and dots are passed over from the end: "out.info" gives "out.info.dasm", "OUT.1" gives
  // "OUT.1.DASM". A name with no letters gets the upper-case ending.
  for (size_t i = name.size(); i-- > 0;) {
    if (name[i] >= 'a' && name[i] <= 'z') return name + ".dasm";
    if (name[i] >= 'A' && name[i] <= 'Z') break;
  }
  return name + ".DASM";
}

}  // namespace

Status handleCoverage(const CommandRow&) {
  size_t position = 0;
  const std::string word = leadingWord("COVERAGE", position);
  // The name as typed: in batch mode it keeps its case.
  size_t nameStart = commandLine.find_first_not_of(" \t,", position);
  const std::string name = nextToken(commandLine, position);
  const bool more = !nextToken(commandLine, position).empty();
  if (word != "COVERAGE" || name.empty() || more) return fail(Error::Syntax);
  // Cut from the command line by the token's length, which must therefore equal the length typed.
  // The empty name was refused above, so nameStart is a real position here.
  const std::string typedName = commandLine.substr(nameStart, name.size());

  std::string problem;
  // An empty path means the name cannot be used, with the reason in problem. Testing it first
  // stops the command before it writes a listing for a tracefile that has nowhere to go.
  const std::string path = reportPath(typedName, problem);
  if (path.empty()) return reportUnwritableFile(typedName, problem);

  std::vector<SourceFileCode> files = programSourceFiles();
  std::string listingText;
  std::string listingPath;
  // Without a source map the listing plays the part of the one source file. Its absolute path goes
  // into the tracefile, and it is written before the tracefile that refers to it.
  if (files.empty()) {
    const std::string listingFile = listingName(typedName);
    listingPath = reportPath(listingFile, problem);
    if (listingPath.empty()) return reportUnwritableFile(listingFile, problem);
    AddressListing listing = addressListing(absoluteHostPath(listingPath));
    // Only this branch stops on an empty profile, ahead of both writes. With a source map the
    // tracefile is still written, its lines all counted 0.
    if (listing.text.empty()) {
      writeLine("Nothing has run with the profile on: PROFILE ON, then GO");
      return Status::Failed;
    }
    listingText = std::move(listing.text);
    files.push_back(std::move(listing.code));
    if (!writeReportFile(listingPath, listingText, problem)) return reportUnwritableFile(listingFile, problem);
  }
  const Tracefile tracefile = lcovTracefile("korvel", files);
  if (!writeReportFile(path, tracefile.text, problem)) return reportUnwritableFile(typedName, problem);
  writeLabel("COVERAGE=");
  writeText(typedName + "  " + std::to_string(tracefile.linesHit) + " of " + std::to_string(tracefile.linesFound) +
            " lines, " + std::to_string(tracefile.branchesHit) + " of " + std::to_string(tracefile.branchesFound) +
            " branches");
  newLine();
  return Status::Done;
}
