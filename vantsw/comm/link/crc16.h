// CRC-16 with the reflected polynomial 0xA001, start value 0xFFFF: the Modbus
// CRC, which the Sy/Max link layer uses too (sent high byte first there).
#pragma once

#include <cstddef>
#include <cstdint>

uint16_t Crc16Step(uint16_t crc, uint8_t byte);
uint16_t Crc16(const uint8_t* data, size_t n, uint16_t crc = 0xFFFF);
