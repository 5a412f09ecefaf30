#include "vantsw/comm/modbus/modbus_texts.h"

void SetModbusTooLargeError(LinkHandle* h, const ModbusRequest& r) {
  if (r.function == kModbusWriteFileRecord)
    SetLinkError(h, "Write input count %d too large (at most %d registers)", r.count, kModbusMaxWriteInputCount);
  else
    SetLinkError(h, "Write count %d too large for one Modbus request", r.count);
}
