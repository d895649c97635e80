/*
 * Counts fifty timer interrupts, then shows the count on P1.
 */
#include <8052.h>
volatile unsigned char ticks;
void timer0(void) __interrupt(1) {
  if (++ticks == 50) TR0 = 0;
}
void main(void) {
  TMOD = 0x02;
  /* Reloads 56, so 200 cycles a tick. */
  TH0 = TL0 = 256 - 200;
  ET0 = 1;
  EA = 1;
  TR0 = 1;
  while (TR0) {}
  P1 = ticks;
  P2 = 0x55;
  for (;;) {}
}
