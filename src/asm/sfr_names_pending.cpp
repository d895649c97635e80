// Stand-in for the disassembler's SFR names until they are in the tree.
#include <cstdint>

// Maps a special function register address to its name through one switch, for example 8CH to
// "TH0". An address without a name, such as 91H, gives nullptr, so a caller must test the result
// before printing it. The definition is weak: a normal one linked in takes its place.
__attribute__((weak)) const char* sfrName(uint8_t address) {
  switch (address) {
    case 0x80: return "P0";     case 0x81: return "SP";     case 0x82: return "DPL";
    case 0x83: return "DPH";    case 0x87: return "PCON";   case 0x88: return "TCON";
    case 0x89: return "TMOD";   case 0x8A: return "TL0";    case 0x8B: return "TL1";
    case 0x8C: return "TH0";    case 0x8D: return "TH1";    case 0x90: return "P1";
    case 0x98: return "SCON";   case 0x99: return "SBUF";   case 0xA0: return "P2";
    case 0xA8: return "IE";     case 0xB0: return "P3";     case 0xB8: return "IP";
    case 0xC8: return "T2CON";  case 0xCA: return "RCAP2L"; case 0xCB: return "RCAP2H";
    case 0xCC: return "TL2";    case 0xCD: return "TH2";    case 0xD0: return "PSW";
    case 0xE0: return "ACC";    case 0xF0: return "B";
    default: return nullptr;
  }
}
