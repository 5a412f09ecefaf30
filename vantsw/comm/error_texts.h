// Texts for the numeric codes that devices send back, one table per
// protocol, shared by every driver and screen that shows them.
#pragma once

// Sy/Max error codes 0 to 135; other codes get "Unknown Error Code".
const char* SyMaxErrorText(unsigned code);

// Modbus exception codes 1 to 12; other codes get "" (callers print the
// number alone then).
const char* ModbusExceptionText(unsigned code);
