/* CPU-bound 8051 workload for the simulator benchmark: bubble sort of 64
   bytes in internal RAM, filled afresh from a simple generator each round.
   The program ends in an endless loop the benchmark stops on. */
#include <stdint.h>

#ifndef ROUNDS
#define ROUNDS 900
#endif
#define COUNT 64

__idata uint8_t items[COUNT];
volatile uint8_t result;

void main(void) {
  uint16_t round;
  uint8_t i, j, seed = 1, sum = 0;
  for (round = 0; round < ROUNDS; ++round) {
    for (i = 0; i < COUNT; ++i) {
      seed = (uint8_t)(seed * 13 + 7);
      items[i] = seed;
    }
    for (i = 0; i < COUNT - 1; ++i) {
      for (j = 0; j < COUNT - 1 - i; ++j) {
        uint8_t a = items[j], b = items[j + 1];
        if (a > b) {
          items[j] = b;
          items[j + 1] = a;
        }
      }
    }
    sum += items[COUNT / 2];
  }
  result = sum;
  for (;;) {
  }
}
