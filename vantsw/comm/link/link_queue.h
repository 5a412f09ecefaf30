// Moving message buffers between the pool, a link's queues and the
// character machines; the reply wait.
#pragma once

#include "vantsw/comm/link/reply_deadline.h"
#include "vantsw/comm/link_handle.h"

// ---- caller's side (each takes the handle's lock) ----

// Appends b to the send queue and starts the transmitter if it is idle.
int SendMessage(LinkHandle* h, MessageBuffer* b);
// The same for a request of a master-slave framing (Modbus, gateway): the
// transport, before the request's first byte goes out, discards everything
// received so far, so that a late reply to an earlier request cannot pass
// for the reply to this one.
int SendRequest(LinkHandle* h, MessageBuffer* b);

// Takes the oldest reply. With steps 0 it only looks; otherwise it waits
// until the deadline steps x 10 ms from now (reply_deadline.h), returning
// as soon as a reply is queued or a receiver ends the wait, and calls the
// idle routine at least every 10 ms (0 from it aborts with "Application
// idle abort"). Null when nothing came.
MessageBuffer* WaitReply(LinkHandle* h, int steps);
// The same until a deadline of the request's own.
MessageBuffer* WaitReplyUntil(LinkHandle* h, LinkClock::time_point deadline);

// Throws every queued reply and unsent message back into the pool.
void ReclaimBuffers(LinkHandle* h);

// Reports "Buffer shortage, try again" and reclaims, so that the next
// request finds buffers again. Returns 0 for the caller to pass on.
int BufferShortage(LinkHandle* h);

// Returns every reply still queued to the pool (before a new request).
void DiscardReplies(LinkHandle* h);

// ---- machine side (handle's lock held) ----

// Appends a complete frame to the reply queue and wakes the waiting caller.
void QueueReply(LinkHandle& h, MessageBuffer* b);

// Ends the caller's wait at once (a receiver dropped a damaged frame).
void EndReplyWait(LinkHandle& h);

// True once for the chunk that begins a request sent by SendRequest: the
// transport then clears the port and calls RequestStart before writing it.
bool TakeRequestStart(LinkHandle& h);

// Starts a write if none is in progress: the test and the start are one
// step under the lock, so two threads cannot both start one.
void StartTransmitter(LinkHandle& h);

// After n bytes of the chunk have left the port: drops them, refills the
// chunk from the transmit machine and, when it holds bytes, marks a write
// in progress and wakes the reader thread to write it.
void TransmitPump(LinkHandle& h, size_t n_written);
