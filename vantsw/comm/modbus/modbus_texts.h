// Texts shared by the Modbus transports for what the request layer refuses
// before anything is sent.
#pragma once

#include "vantsw/comm/link_handle.h"
#include "vantsw/comm/modbus/modbus_request.h"

// "Write input count %d too large (at most 124 registers)" and the like.
void SetModbusTooLargeError(LinkHandle* h, const ModbusRequest& r);
