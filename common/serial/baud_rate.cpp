/*
 * Maps a rate in baud to its termios constant by searching a fixed table in order, and returns B0
 * for any rate the table lacks. The caller then sets such a rate through SetCustomSpeed.
 */
#include "common/serial/baud_rate.h"

namespace serial::detail {

speed_t StandardSpeed(int baud) {
  struct Entry { int baud; speed_t speed; };
  // 134.5 baud is stored as 134 or 135 depending on who rounds.
  static constexpr Entry kTable[] = {
      {50, B50},       {75, B75},         {110, B110},       {134, B134},
      {135, B134},     {150, B150},       {200, B200},       {300, B300},
      {600, B600},     {1200, B1200},     {1800, B1800},     {2400, B2400},
      {4800, B4800},   {9600, B9600},     {19200, B19200},   {38400, B38400},
      {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800},
      {921600, B921600}};
  for (const Entry& e : kTable)
    if (e.baud == baud) return e.speed;
  // Zero, negative and non-standard rates all end here.
  return B0;
}

}  // namespace serial::detail
