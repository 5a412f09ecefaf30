// A gateway at the far end of a MachineLink, run from the link's idle
// routine (the caller's thread, no port): it collects the command lines the
// link sends and answers each with what the script returns for it.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "vantsw/comm/link.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/framing.h"
#include "vantsw/comm/link_handle.h"

class GatewayPeer {
 public:
  using Script = std::function<std::string(const std::string& command)>;

  explicit GatewayPeer(LinkHandle* h) : h_(h) {
    LinkSetIdleCallback(h, Idle, reinterpret_cast<std::uintptr_t>(this));
  }

  Script script;                  // null: silent
  std::string every_step;         // fed at every wait step (a chattering line)
  std::vector<std::string> commands;  // each with its CR
  int abort_at_step = -1;
  // Bytes that arrive while a request waits to go out (a late reply to an
  // earlier request), fed before the transport clears the receiver.
  std::string waiting;
  int steps = 0;

  // Answers A and W with the acknowledgement and R with count values
  // counting up from the first register.
  static std::string Good(const std::string& c) {
    if (c[0] != 'R') return "\r";
    int first = 0, count = 0;
    std::sscanf(c.c_str(), "R %d %d", &first, &count);
    std::string s;
    for (int i = 0; i < count; ++i) s += (i ? "," : "") + std::to_string(first + i);
    return s + "\r";
  }

 private:
  static int Idle(std::uintptr_t self) {
    auto* p = reinterpret_cast<GatewayPeer*>(self);
    if (++p->steps == p->abort_at_step) return 0;
    std::lock_guard<std::mutex> g(p->h_->lock);
    for (;;) {
      if (p->h_->chunk_fill == 0) StartTransmitter(*p->h_);
      if (p->h_->chunk_fill == 0) break;
      // As the transport does before a request's first byte goes out.
      if (TakeRequestStart(*p->h_)) {
        p->Feed(p->waiting);
        RequestStart(*p->h_);
      }
      for (size_t i = 0; i < p->h_->chunk_fill; ++i) {
        char c = static_cast<char>(p->h_->chunk[i]);
        p->pending_ += c;
        if (c == '\r') {
          p->commands.push_back(p->pending_);
          if (p->script) p->Feed(p->script(p->pending_));
          p->pending_.clear();
        }
      }
      TransmitPump(*p->h_, p->h_->chunk_fill);
    }
    p->Feed(p->every_step);
    return 1;
  }
  void Feed(const std::string& bytes) {
    for (char c : bytes) ReceiveChar(*h_, static_cast<uint8_t>(c));
  }

  LinkHandle* h_;
  std::string pending_;
};
