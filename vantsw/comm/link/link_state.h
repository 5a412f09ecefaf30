// Program-wide state of the links: the pool of free message buffers, which
// outlives every link. (The countdown of a reply wait belongs to its link.)
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vantsw/comm/link_handle.h"

struct LinkState {
  // The pool has its own lock, always taken after a handle's lock and never
  // the other way round, so that two open links (tests do this) cannot race
  // on it.
  std::mutex pool_lock;
  BufferQueue pool;
  std::vector<std::unique_ptr<MessageBuffer>> owned;  // every buffer ever made

  // Why the last LinkOpen... failed (there is no handle to hold the text).
  std::mutex open_error_lock;
  std::string open_error;
};

LinkState& Links();

// Forgets every buffer. Only for tests, with no link open.
void ResetLinkState();

// Makes n zero-filled buffers and adds them to the pool.
void AddBuffersToPool(int n);
// Free buffers in the pool (for tests and diagnostics).
int PoolSize();

MessageBuffer* TakeFromPool();
void PutToPool(MessageBuffer* b);

void SetLinkOpenError(const std::string& text);
