/*
 * Sends printf output through the polled serial port.
 */
#include <8052.h>
#include <stdio.h>
int putchar(int c) {
  SBUF = c;
  while (!TI) {}
  /* Left set, TI would end the next wait early. */
  TI = 0;
  return c;
}
void main(void) {
  SCON = 0x50;
  TMOD = 0x20;
  TH1 = 0xFD;
  TR1 = 1;
  printf("Hello %d %s %x\n", 42, "from the 8052", 0xBEEF);
  P2 = 0x55;
  for (;;) {}
}
