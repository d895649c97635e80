// The CPU's reset: what the RST pin does to the chip, for INIT.
#pragma once

// PC 0000h, SP 07h, the ports FFh, every other SFR of the chip at its reset
// value (ACC, B, PSW, DPTR, IE, IP, the timers and their control, the
// serial port, PCON, and timer 2's on the 8052), the timers stopped and no
// interrupt pending or in progress. Internal and external RAM, code memory,
// the elapsed time, breakpoints, trace, symbols and macros stay: a reset
// leaves RAM as it was, and the rest belongs to the debugger.
void resetCpu();
