// The decisions of connection and the link form that need no screen.
#pragma once

#include "vantsw/comm/setup/setup_record.h"

// True when a field that identifies the link differs, so that the link must
// be closed and opened again: connection type, link port, the reserved
// word at offset 4, host, TCP port, or the route (count and as many drops as
// the new record's count). Line settings and the timeout are re-applied to
// the open link instead.
bool LinkNeedsReopen(const SetupRecord& before, const SetupRecord& after);

// The route rule of a change of connection type in the link form: a Modbus
// type with an empty route gets drop 255; a Sy/Max type whose drop 0 is 255
// gets an empty route again.
void AdjustRouteForType(SetupRecord& record, uint16_t new_type);

// The connection-type chooser cycles through 1..6.
uint16_t NextConnectionType(uint16_t type);
uint16_t PreviousConnectionType(uint16_t type);

// The route of the record as the link layer takes it (count cut to 8).
struct LinkRoute;
LinkRoute RouteOf(const SetupRecord& record);
