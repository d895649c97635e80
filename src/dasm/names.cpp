// The SFR and bit names the disassembler shows and the assembler accepts.
#include "dasm/disassembler.h"

namespace {

constexpr NameEntry kSfrNames[] = {
    {0x80, "P0"},     {0x81, "SP"},     {0x82, "DPL"},   {0x83, "DPH"},   {0x87, "PCON"},
    {0x88, "TCON"},   {0x89, "TMOD"},   {0x8A, "TL0"},   {0x8B, "TL1"},   {0x8C, "TH0"},
    {0x8D, "TH1"},    {0x90, "P1"},     {0x98, "SCON"},  {0x99, "SBUF"},  {0xA0, "P2"},
    {0xA8, "IE"},     {0xB0, "P3"},     {0xB8, "IP"},    {0xC8, "T2CON"}, {0xCA, "RCAP2L"},
    {0xCB, "RCAP2H"}, {0xCC, "TL2"},    {0xCD, "TH2"},   {0xD0, "PSW"},   {0xE0, "ACC"},
    {0xF0, "B"},
};

constexpr NameEntry kBitNames[] = {
    {0x80, "P0.0"},  {0x81, "P0.1"},   {0x82, "P0.2"},  {0x83, "P0.3"},   {0x84, "P0.4"},
    {0x85, "P0.5"},  {0x86, "P0.6"},   {0x87, "P0.7"},  {0x88, "IT0"},    {0x89, "IE0"},
    {0x8A, "IT1"},   {0x8B, "IE1"},    {0x8C, "TR0"},   {0x8D, "TF0"},    {0x8E, "TR1"},
    {0x8F, "TF1"},   {0x90, "P1.0"},   {0x91, "P1.1"},  {0x92, "P1.2"},   {0x93, "P1.3"},
    {0x94, "P1.4"},  {0x95, "P1.5"},   {0x96, "P1.6"},  {0x97, "P1.7"},   {0x98, "RI"},
    {0x99, "TI"},    {0x9A, "RB8"},    {0x9B, "TB8"},   {0x9C, "REN"},    {0x9D, "SM2"},
    {0x9E, "SM1"},   {0x9F, "SM0"},    {0xA0, "P2.0"},  {0xA1, "P2.1"},   {0xA2, "P2.2"},
    {0xA3, "P2.3"},  {0xA4, "P2.4"},   {0xA5, "P2.5"},  {0xA6, "P2.6"},   {0xA7, "P2.7"},
    {0xA8, "EX0"},   {0xA9, "ET0"},    {0xAA, "EX1"},   {0xAB, "ET1"},    {0xAC, "ES"},
    {0xAF, "EA"},    {0xB0, "RXD"},    {0xB1, "TXD"},   {0xB2, "INT0"},   {0xB3, "INT1"},
    {0xB4, "T0"},    {0xB5, "T1"},     {0xB6, "WR"},    {0xB7, "RD"},     {0xB8, "PX0"},
    {0xB9, "PT0"},   {0xBA, "PX1"},    {0xBB, "PT1"},   {0xBC, "PS"},     {0xC9, "C_T"},
    {0xCA, "TR2"},   {0xCB, "BGEN"},   {0xCC, "T2RSEN"}, {0xCD, "T2IE"},  {0xCE, "T2IP"},
    {0xCF, "TF2"},   {0xD0, "P"},      {0xD2, "OV"},    {0xD3, "RS0"},    {0xD4, "RS1"},
    {0xD5, "F0"},    {0xD6, "AC"},     {0xD7, "CY"},    {0xE0, "ACC.0"},  {0xE1, "ACC.1"},
    {0xE2, "ACC.2"}, {0xE3, "ACC.3"},  {0xE4, "ACC.4"}, {0xE5, "ACC.5"},  {0xE6, "ACC.6"},
    {0xE7, "ACC.7"}, {0xF0, "B.0"},    {0xF1, "B.1"},   {0xF2, "B.2"},    {0xF3, "B.3"},
    {0xF4, "B.4"},   {0xF5, "B.5"},    {0xF6, "B.6"},   {0xF7, "B.7"},
};

}  // namespace

const std::span<const NameEntry> sfrNames = kSfrNames;
const std::span<const NameEntry> bitNames = kBitNames;

namespace {

const char* findName(std::span<const NameEntry> table, uint8_t address) {
  for (const NameEntry& entry : table)
    if (entry.address == address) return entry.name;
  return nullptr;
}

}  // namespace

const char* sfrName(uint8_t address) { return findName(sfrNames, address); }
const char* bitName(uint8_t bitAddress) { return findName(bitNames, bitAddress); }
