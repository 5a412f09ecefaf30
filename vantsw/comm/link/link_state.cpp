/*
 * Holds the program-wide link state in a function-local static, created on first use: the
 * free-buffer pool and the last open error, each behind its own mutex. The owned vector keeps
 * every buffer ever made alive, while the pool is a linked list of raw pointers into those
 * buffers. Links take buffers from the pool and put them back, so buffers are made only by
 * AddBuffersToPool.
 */
#include "vantsw/comm/link/link_state.h"

#include <new>

LinkState& Links() {
  static LinkState state;
  return state;
}

void ResetLinkState() {
  LinkState& s = Links();
  std::lock_guard<std::mutex> g(s.pool_lock);
  // The pool list is dropped before the buffers it points into are freed, both under pool_lock.
  s.pool = BufferQueue{};
  s.owned.clear();
  // The lock order is the pool lock, then the open-error lock.
  std::lock_guard<std::mutex> e(s.open_error_lock);
  s.open_error.clear();
}

void AddBuffersToPool(int n) {
  LinkState& s = Links();
  std::lock_guard<std::mutex> g(s.pool_lock);
  for (int i = 0; i < n; ++i) {
    // A buffer that cannot be had is skipped: the link works with fewer.
    std::unique_ptr<MessageBuffer> b(new (std::nothrow) MessageBuffer{});
    if (!b) continue;
    s.pool.Put(b.get());
    s.owned.push_back(std::move(b));
  }
}

int PoolSize() {
  LinkState& s = Links();
  std::lock_guard<std::mutex> g(s.pool_lock);
  int n = 0;
  // This counts by walking the list, so it costs one step per free buffer.
  for (MessageBuffer* b = s.pool.head; b; b = b->next) ++n;
  return n;
}

MessageBuffer* TakeFromPool() {
  LinkState& s = Links();
  std::lock_guard<std::mutex> g(s.pool_lock);
  return s.pool.Take();
}

void PutToPool(MessageBuffer* b) {
  // Null is accepted so that callers can return empty message slots without checking them.
  if (!b) return;
  LinkState& s = Links();
  std::lock_guard<std::mutex> g(s.pool_lock);
  s.pool.Put(b);
}

void SetLinkOpenError(const std::string& text) {
  LinkState& s = Links();
  std::lock_guard<std::mutex> g(s.open_error_lock);
  s.open_error = text;
}

const char* LinkOpenLastError() {
  // The text stays valid until the next open; callers show it at once.
  LinkState& s = Links();
  std::lock_guard<std::mutex> g(s.open_error_lock);
  // The returned pointer refers to the string's storage after the lock is released, so the next
  // SetLinkOpenError replaces it.
  return s.open_error.c_str();
}
