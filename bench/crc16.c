/* CPU-bound 8051 workload for the simulator benchmark: CRC-16/CCITT over a
   256-byte block of external data, many rounds. The program ends in an
   endless loop at the label the benchmark stops on. */
#include <stdint.h>

#ifndef ROUNDS
#define ROUNDS 2200
#endif

__xdata uint8_t block[256];
volatile uint16_t result;

void main(void) {
  uint16_t crc = 0xFFFF;
  uint16_t round;
  uint16_t i;
  for (i = 0; i < 256; ++i) block[i] = (uint8_t)(i * 7 + 3);
  for (round = 0; round < ROUNDS; ++round) {
    for (i = 0; i < 256; ++i) {
      uint8_t bit;
      crc ^= (uint16_t)block[i] << 8;
      for (bit = 0; bit < 8; ++bit) {
        if (crc & 0x8000)
          crc = (crc << 1) ^ 0x1021;
        else
          crc <<= 1;
      }
    }
  }
  result = crc;
  for (;;) {
  }
}
