// The access operations: the only way code memory, external data memory and
// port pins are reached. They decide access by access whether the model or
// the pod serves it, and keep the model a write-through copy of the pod.
#pragma once
#include <cstdint>

void setAccessAddress(uint8_t low, uint8_t high);
uint8_t readCodeNext();
void writeCodeNext(uint8_t value);
uint8_t readDataNext();
void writeDataNext(uint8_t& value);
uint8_t readDataHere();
void writeDataHere(uint8_t& value);
uint8_t readCodeAt(uint16_t address);
void writeCodeAt(uint16_t address, uint8_t value);
uint8_t readPortPins(int port);
void writePort(int port, uint8_t value);
void resetPorts();
