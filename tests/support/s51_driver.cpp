/*
 * Takes a program through s51 and turns the printed report back into values a test can compare.
 * writeHexFile and setMemoryCommands write its input as text, and runS51 runs it all in one batch
 * and returns one string. S51StopReader and readDump then pick registers and memory out of its
 * rows, while cpuStopOnKorvel fills the same CpuStop from the simulator's own state. The reader
 * carries state from row to row, so it must be given them in printed order.
 */
#include "support/s51_driver.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/shell.h"
#include "target/target.h"

namespace korvel_test {

bool haveS51() { return std::system("command -v s51 > /dev/null 2>&1") == 0; }

void writeHexFile(const std::string& path, const std::vector<uint8_t>& image) {
  std::ofstream out(path);
  char line[80];
  for (size_t address = 0; address < image.size(); address += 16) {
    const size_t count = std::min<size_t>(16, image.size() - address);
    // The checksum covers the count, both address bytes and the data; the record type 00 would add
    // nothing.
    unsigned sum = static_cast<unsigned>(count + (address >> 8) + (address & 0xFF));
    std::snprintf(line, sizeof line, ":%02X%04X00", static_cast<unsigned>(count), static_cast<unsigned>(address));
    out << line;
    for (size_t i = 0; i < count; ++i) {
      std::snprintf(line, sizeof line, "%02X", image[address + i]);
      out << line;
      sum += image[address + i];
    }
    // Makes the whole record add up to 0 modulo 100h: a sum of 1FEh gives 02. The outer mask turns
    // the 100h of a sum ending in 00 into 00.
    std::snprintf(line, sizeof line, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    out << line;
  }
  out << ":00000001FF\n";
}

std::string setMemoryCommands(const char* space, unsigned address, const uint8_t* bytes, int count) {
  std::string text;
  char item[16];
  for (int i = 0; i < count; i += 16) {
    std::snprintf(item, sizeof item, "0x%x", address + i);
    text += std::string("set mem ") + space + " " + item;
    for (int j = i; j < std::min(count, i + 16); ++j) {
      std::snprintf(item, sizeof item, " 0x%02x", bytes[j]);
      text += item;
    }
    text += "\n";
  }
  return text;
}

std::string runS51(const std::string& commands, const std::string& directory, const char* model,
                   int timeoutSeconds) {
  const std::string commandPath = directory + "/commands";
  // The stream is a temporary, so the file is flushed and closed before the shell starts s51 on
  // it.
  std::ofstream(commandPath) << commands;
  return runCommand("timeout " + std::to_string(timeoutSeconds) + " s51 -t " + model + " -b -C '" + commandPath +
                    "' < /dev/null 2>&1");
}

unsigned hexAfter(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return 0;
  return static_cast<unsigned>(std::stoul(text.substr(at + key.size()), nullptr, 16));
}

CpuStop cpuStopOnKorvel() {
  const uint8_t* d = target.directSpace;
  CpuStop stop;
  stop.pc = target.pc;
  // The bank bits of PSW, masked in place, are already the bank's address: 10h selects bank 2 at
  // 10h-17h.
  std::copy(d + (d[sfr::PSW] & 0x18), d + (d[sfr::PSW] & 0x18) + 8, stop.registers);
  stop.acc = d[sfr::ACC];
  stop.b = d[sfr::B];
  stop.psw = d[sfr::PSW];
  stop.sp = d[sfr::SP];
  stop.dptr = static_cast<uint16_t>(d[sfr::DPH] << 8 | d[sfr::DPL]);
  return stop;
}

bool S51StopReader::beginsStop(const std::string& row, uint16_t& pc) {
  if (row.rfind("Stop at 0x", 0) != 0) return false;
  pc = static_cast<uint16_t>(hexAfter(row, "Stop at 0x"));
  if (row.find("Breakpoint") == std::string::npos) pc = 0xFFFF;
  return true;
}

S51StopReader::Row S51StopReader::read(const std::string& row, CpuStop& stop) {
  if (row.find(" R0 R1 R2") != std::string::npos) {
    // The heading row holds no values; the flag makes the next row be read as R0-R7, whatever it
    // contains.
    registersNext_ = true;
  } else if (registersNext_) {
    std::istringstream values(row);
    for (uint8_t& r : stop.registers) {
      unsigned value = 0;
      values >> std::hex >> value;
      r = static_cast<uint8_t>(value);
    }
    registersNext_ = false;
  } else if (row.find("ACC= 0x") != std::string::npos) {
    // This row has to come before the PSW row, whose parity is counted from stop.acc: 07h has
    // three bits set, so P becomes 1.
    stop.acc = static_cast<uint8_t>(hexAfter(row, "ACC= 0x"));
    stop.b = static_cast<uint8_t>(hexAfter(row, "B= 0x"));
  } else if (row.find("PSW= 0x") != std::string::npos) {
    // s51 brings P up to date only when ACC is written, not after a
    // direct write to PSW (REFERENCES.md); the chip keeps it equal to the
    // parity of ACC.
    stop.psw = static_cast<uint8_t>((hexAfter(row, "PSW= 0x") & 0xFE) | std::popcount(stop.acc) % 2);
  } else if (row.rfind("SP 0x", 0) == 0) {
    stop.sp = static_cast<uint8_t>(hexAfter(row, "SP 0x"));
  } else if (row.find("DPTR= 0x") != std::string::npos) {
    stop.dptr = static_cast<uint16_t>(hexAfter(row, "DPTR= 0x"));
  } else if (row.rfind("Simulated ", 0) == 0) {
    stop.cycles = std::stoull(row.substr(10)) / 12;
    return Row::Ticks;
  } else {
    return Row::Other;
  }
  return Row::Register;
}

void readDump(const std::vector<std::string>& rows, unsigned first, uint8_t* bytes, int count) {
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::string& row = rows[r];
    const unsigned address = static_cast<unsigned>(std::stoul(row.substr(2, row.find(' ') - 2), nullptr, 16));
    // A row ends where the next one begins, so a short row is not read beyond its own bytes; the
    // last row is bounded by count.
    unsigned next = first + count;
    if (r + 1 < rows.size())
      next = static_cast<unsigned>(std::stoul(rows[r + 1].substr(2, rows[r + 1].find(' ') - 2), nullptr, 16));
    const size_t column = row.find(' ') + 22;
    for (unsigned a = address; a < next && a < first + count && a < address + 16; ++a) {
      const size_t at = column + 3 * (a - address);
      // Each byte takes two digits and a space, so the sixth stands 15 characters after the first.
      // A byte the row does not reach keeps its old value.
      if (at + 2 <= row.size()) bytes[a - first] = static_cast<uint8_t>(std::stoul(row.substr(at, 2), nullptr, 16));
    }
  }
}

}  // namespace korvel_test
