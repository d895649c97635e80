/* The chip-model workload of the simulator benchmark, run in the 8051
   model: the CRC-16 rounds of crc16.c while timer 0 interrupts every 200
   machine cycles and the serial port sends a text without a break, one
   byte per transmit interrupt (mode 1 at a rate from timer 1). The program
   ends in an endless loop the benchmark stops on, interrupts off. */
#include <8051.h>
#include <stdint.h>

#ifndef ROUNDS
#define ROUNDS 2000
#endif

__xdata uint8_t block[256];
volatile uint16_t result;
volatile uint16_t ticks;
volatile uint8_t sent;
__code const char message[] = {'K', 'O', 'R', 'V', 'E', 'L', 13, 10};

void timer0(void) __interrupt(1) { ++ticks; }

void serial(void) __interrupt(4) {
  if (TI) {
    TI = 0;
    SBUF = message[sent & 7];
    ++sent;
  }
  if (RI) RI = 0;
}

void main(void) {
  uint16_t crc = 0xFFFF;
  uint16_t round;
  uint16_t i;
  for (i = 0; i < 256; ++i) block[i] = (uint8_t)(i * 7 + 3);
  TMOD = 0x22;     /* timers 0 and 1: 8-bit auto-reload */
  TH0 = TL0 = (uint8_t)(256 - 200);
  TH1 = TL1 = 0xFD;
  SCON = 0x40;     /* mode 1, receiver off */
  TR0 = 1;
  TR1 = 1;
  ET0 = 1;
  ES = 1;
  EA = 1;
  SBUF = 'K';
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
  EA = 0;
  result = crc;
  for (;;) {
  }
}
