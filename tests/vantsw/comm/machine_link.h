// A link handle with no port and no thread, for driving the character
// machines and the request code directly: bytes go in through ReceiveChar,
// and what the transmitter sends is collected by completing its writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "symax_wire.h"
#include "vantsw/comm/link_handle.h"

class MachineLink {
 public:
  MachineLink();
  ~MachineLink();

  LinkHandle* h;

  // Bytes as if read from the line.
  void Feed(const wire::Bytes& bytes);
  // Up to max bytes as the port would write them.
  wire::Bytes Wire(size_t max = 100000);
  // A message from the pool on the send queue.
  void Queue(const wire::Bytes& data, const std::string& route = "");
};

// A far end for the request tests, run from the link's idle routine (so on
// the caller's thread, no port): it acknowledges each request frame and
// answers with what Reply returns for it.
class ScriptedPeer {
 public:
  explicit ScriptedPeer(LinkHandle* h, bool crc = false) : h_(h), decoder_(crc) {}
  // Bytes sent after acknowledging a request frame (empty: only the
  // acknowledgement).
  wire::Bytes (*reply)(const wire::Received& request) = nullptr;
  bool silent = false;  // neither acknowledge nor answer
  std::vector<wire::Received> requests;
  wire::Bytes raw;  // every byte the link sent
  int steps = 0;
  int abort_at_step = -1;  // the idle routine returns 0 at this step

  void Install();
  static int Idle(std::uintptr_t self);

 private:
  LinkHandle* h_;
  wire::Decoder decoder_;
  size_t seen_ = 0;
};
