/* CPU-bound 8051 workload for the simulator benchmark: the sieve of
   Eratosthenes over 2,048 flags in external data, many rounds, counting
   the primes. The program ends in an endless loop the benchmark stops on. */
#include <stdint.h>

#ifndef ROUNDS
#define ROUNDS 460
#endif
#define SIZE 2048

__xdata uint8_t flags[SIZE];
volatile uint16_t result;

void main(void) {
  uint16_t round, i, k, count = 0;
  for (round = 0; round < ROUNDS; ++round) {
    count = 0;
    for (i = 0; i < SIZE; ++i) flags[i] = 1;
    for (i = 2; i < SIZE; ++i) {
      if (!flags[i]) continue;
      ++count;
      for (k = i + i; k < SIZE; k += i) flags[k] = 0;
    }
  }
  result = count;
  for (;;) {
  }
}
