/* CPU-bound 8051 workload for the simulator benchmark: the product of two
   12 x 12 matrices of bytes into 16-bit sums in external data, many rounds.
   The program ends in an endless loop the benchmark stops on. */
#include <stdint.h>

#ifndef ROUNDS
#define ROUNDS 600
#endif
#define N 12

__xdata uint8_t left[N][N];
__xdata uint8_t right[N][N];
__xdata uint16_t product[N][N];
volatile uint16_t result;

void main(void) {
  uint16_t round;
  uint8_t i, j, k;
  for (i = 0; i < N; ++i)
    for (j = 0; j < N; ++j) {
      left[i][j] = (uint8_t)(i * 3 + j);
      right[i][j] = (uint8_t)(i + j * 5);
    }
  for (round = 0; round < ROUNDS; ++round) {
    for (i = 0; i < N; ++i)
      for (j = 0; j < N; ++j) {
        uint16_t sum = 0;
        for (k = 0; k < N; ++k) sum += (uint16_t)left[i][k] * right[k][j];
        product[i][j] = sum;
      }
    left[round % N][0] = (uint8_t)product[0][round % N];
  }
  result = product[N - 1][N - 1];
  for (;;) {
  }
}
