// The object-file reader on the fuzzer's bytes: the file is loaded into
// code memory and again into external data memory (LOAD and XLOAD), which
// reads it as OMF-51 or Intel HEX as its first byte says.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "files/object_reader.h"
#include "fuzz_home.h"
#include "platform/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::startInput();
  FILE* file = std::fopen("F.OMF", "wb");
  if (!file) return 0;
  bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return 0;
  loadObjectFile("F.OMF", LoadSink{LoadTarget::Code, nullptr});
  loadObjectFile("F.OMF", LoadSink{LoadTarget::Data, nullptr});
  platform::plainViewTake();
  return 0;
}
