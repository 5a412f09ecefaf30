/*
 * Error texts shared by the Modbus transports. One is the refusal of a request too large to build;
 * the others are the reply-check causes that every transport words the same way.
 */
#include "vantsw/comm/modbus/modbus_texts.h"

void SetModbusTooLargeError(LinkHandle* h, const ModbusRequest& r) {
  // A write-file-record request names its own register limit. Any other request gets the general
  // text.
  if (r.function == kModbusWriteFileRecord)
    SetLinkError(h, "Write input count %d too large (at most %d registers)", r.count, kModbusMaxWriteInputCount);
  else
    SetLinkError(h, "Write count %d too large for one Modbus request", r.count);
}

bool SetModbusSharedReplyError(LinkHandle* h, const ModbusRequest& r, const ModbusReplyCheck& c) {
  switch (c.cause) {
    case ModbusReplyCause::kCutException:
      SetLinkError(h, "Modbus error reply without its code");
      return true;
    case ModbusReplyCause::kWrongStart:
      SetLinkError(h, "Write reply register %u doesn't match query %d", c.first, r.first);
      return true;
    case ModbusReplyCause::kWrongCount:
      SetLinkError(h, "Write reply count %u doesn't match query %d", c.count, r.count);
      return true;
    case ModbusReplyCause::kWrongEcho:
      SetLinkError(h, "Write reply doesn't echo the query");
      return true;
    // Nothing is set here, so the caller words the remaining causes itself.
    default:
      return false;
  }
}
