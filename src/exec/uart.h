// The host's end of the chip's serial line: every byte the program sends is
// kept (and can go on to a host file, FIFO or pseudo-terminal, or to
// standard output in batch mode); the bytes it receives come from text
// queued at the prompt or from a host file. UART is its command.
#pragma once
#include <cstddef>
#include <string>

// The output so far, as sent.
const std::string& uartOutput();
// Queues bytes for the chip's receiver.
void uartQueueInput(const std::string& bytes);
size_t uartInputWaiting();
// Puts bytes the receiver had taken back at the head of the queue (the
// history gives back what a future it forgot had received).
void uartGiveBack(const std::string& bytes);
// Writes what waits for the output file and standard output; called when a
// run ends and before anything shows the output.
void uartFlush();
// The serial port unwired, its host files closed (resetDefaults).
void resetUart();
