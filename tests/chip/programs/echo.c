/*
 * Echoes serial input in upper case until a dot.
 */
#include <8052.h>
void main(void) {
  SCON = 0x50;
  TMOD = 0x20;
  TH1 = 0xFD;
  TR1 = 1;
  for (;;) {
    char c;
    while (!RI) {}
    RI = 0;
    c = SBUF;
    if (c == '.') break;
    /* 'a' (61h) becomes 'A' (41h). */
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    SBUF = c;
    while (!TI) {}
    TI = 0;
  }
  P2 = 0x55;
  for (;;) {}
}
