// The reply wait: prompt on arrival, one deadline on the clock otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "machine_link.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Arrival {
  LinkHandle* h;
  std::thread sender;
  int calls = 0;
};

// Queues a reply from another thread 1 ms after the wait's first step.
int QueueSoon(std::uintptr_t arg) {
  auto* a = reinterpret_cast<Arrival*>(arg);
  if (a->calls++ == 0) {
    a->sender = std::thread([h = a->h] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      MessageBuffer* b = TakeFromPool();
      std::lock_guard<std::mutex> g(h->lock);
      QueueReply(*h, b);
    });
  }
  return 1;
}

TEST(WaitReplyTest, ReturnsAsSoonAsAReplyIsQueued) {
  MachineLink link;
  const int rounds = 20;
  double fastest = 1.0;
  for (int i = 0; i < rounds; ++i) {
    Arrival a{link.h, {}, 0};
    LinkSetIdleCallback(link.h, QueueSoon, reinterpret_cast<std::uintptr_t>(&a));
    const auto start = Clock::now();
    MessageBuffer* b = WaitReply(link.h, 100);
    fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
    a.sender.join();
    ASSERT_NE(b, nullptr);
    PutToPool(b);
    EXPECT_LE(a.calls, 3);  // a busy machine may start the sender a step or two late
  }
  // A wait that sleeps out its 10 ms step never ends sooner than that, in
  // any round; one that wakes on the reply does so at least once in twenty,
  // however loaded the machine (the wake-up time itself is benchmarked).
  EXPECT_LT(fastest, 0.005);
}

int g_calls = 0;
int Count(std::uintptr_t) {
  ++g_calls;
  return 1;
}

TEST(WaitReplyTest, StepsAreTheUnitOfTheTimeoutAndZeroOnlyLooks) {
  MachineLink link;
  LinkSetIdleCallback(link.h, Count, 0);
  g_calls = 0;
  EXPECT_EQ(WaitReply(link.h, 0), nullptr);
  EXPECT_EQ(g_calls, 0);
  auto start = Clock::now();
  EXPECT_EQ(WaitReply(link.h, 10), nullptr);
  EXPECT_GE(g_calls, 1);
  EXPECT_LE(g_calls, 10);
  // The wait lasts its 10 ms steps, the last one too: a timeout of 1 is not 0.
  EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 0.099);
  start = Clock::now();
  g_calls = 0;
  EXPECT_EQ(WaitReply(link.h, 1), nullptr);
  EXPECT_EQ(g_calls, 1);
  EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 0.0099);
}

// The timeout is one deadline on the clock: an idle routine that takes
// long (a screen being drawn) does not stretch it.
int Slow(std::uintptr_t) {
  ++g_calls;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  return 1;
}

TEST(WaitReplyTest, TheIdleRoutinesOwnTimeCountsAgainstTheTimeout) {
  MachineLink link;
  LinkSetIdleCallback(link.h, Slow, 0);
  g_calls = 0;
  EXPECT_EQ(WaitReply(link.h, 10), nullptr);
  // Each call takes at least 30 ms, so a 100 ms deadline leaves room for
  // four at most; counted steps made ten of them (400 ms).
  EXPECT_LE(g_calls, 4);
  EXPECT_GE(g_calls, 1);
}

// Every way a wait ends leaves its kind beside the text.
int Abort(std::uintptr_t) { return 0; }

TEST(WaitReplyTest, AnAbortedWaitSaysSoInTextAndKind) {
  MachineLink link;
  LinkSetIdleCallback(link.h, Abort, 0);
  EXPECT_EQ(WaitReply(link.h, 10), nullptr);
  EXPECT_TRUE(link.h->idle_aborted);
  EXPECT_STREQ(LinkLastError(link.h), "Application idle abort");
  EXPECT_EQ(LinkLastFailure(link.h), LinkFailure::kAborted);
}

TEST(WaitReplyTest, EndReplyWaitCutsTheWaitShort) {
  MachineLink link;
  std::thread receiver([h = link.h] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard<std::mutex> g(h->lock);
    EndReplyWait(*h);  // a damaged frame was thrown away
  });
  auto start = Clock::now();
  EXPECT_EQ(WaitReply(link.h, 500), nullptr);
  receiver.join();
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
}

// Each link counts its own wait: a damaged frame on one link ends that
// link's wait, never the wait of another link open at the same time.
struct OtherLink {
  LinkHandle* other;
  int calls = 0;
};

int EndTheOtherLinksWait(std::uintptr_t arg) {
  auto* o = reinterpret_cast<OtherLink*>(arg);
  ++o->calls;
  std::lock_guard<std::mutex> g(o->other->lock);
  EndReplyWait(*o->other);
  return 1;
}

TEST(WaitReplyTest, EndingOneLinksWaitLeavesAnotherLinksWaitAlone) {
  MachineLink waiting;
  MachineLink other;
  OtherLink o{other.h};
  LinkSetIdleCallback(waiting.h, EndTheOtherLinksWait, reinterpret_cast<std::uintptr_t>(&o));
  const auto start = Clock::now();
  EXPECT_EQ(WaitReply(waiting.h, 5), nullptr);
  // Its own wait ran to its deadline, calling its idle routine throughout.
  EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 0.049);
  EXPECT_GE(o.calls, 1);
}

}  // namespace
