// Texts shared by the Modbus transports: what the request layer refuses
// before anything is sent, and the failed reply checks that every transport
// words alike.
#pragma once

#include "vantsw/comm/link_handle.h"
#include "vantsw/comm/modbus/modbus_request.h"

// "Write input count %d too large (at most 124 registers)" and the like.
void SetModbusTooLargeError(LinkHandle* h, const ModbusRequest& r);

// The text of a failed write echo (wrong register, count or echo) or of an
// exception cut before its code. False, and nothing set, for the other
// causes, whose texts each transport words its own way.
bool SetModbusSharedReplyError(LinkHandle* h, const ModbusRequest& r, const ModbusReplyCheck& c);
