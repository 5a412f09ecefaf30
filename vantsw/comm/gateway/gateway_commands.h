// The gateway's command lines and the reading of its replies, as plain
// text functions the requests and the tests share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vantsw/comm/link.h"

// "A 3 10\r": the route to the target device ("A\r" for an empty route).
std::string RouteCommand(const LinkRoute& route);
// "R 1025 64\r".
std::string ReadCommand(int first, int count);
// "W 1025 1 2 3\r". Each value is widened with its sign and printed as an
// unsigned 32-bit number, as the gateway expects (0xFFFF is 4294967295).
std::string WriteCommand(int first, int count, const uint16_t* values);

// True when the routes are the same as far as the gateway can tell.
bool SameRoute(const LinkRoute& a, const LinkRoute& b);

// Takes up to count decimal numbers from the start of a reply line (each
// cut to its low 16 bits), separated by any non-digit characters; stops at
// the first position that does not hold a digit where a number must start,
// at CR, or at the end of the line. A number that runs into the end of the
// line (a line cut at the buffer's size) is not taken. Returns how many
// were taken.
int ParseReadReply(const uint8_t* line, size_t length, int count, uint16_t* values);

// A line that holds nothing but CR: the gateway's acknowledgement.
bool IsAcknowledgement(const uint8_t* line, size_t length);
