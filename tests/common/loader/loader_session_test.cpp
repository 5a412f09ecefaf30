// The loader protocol against the simulated loader on a pty.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/loader/loader_session.h"
#include "common/loader/run.h"
#include "common/serial/pty.h"
#include "loader_fixture.h"

using namespace loader;
using namespace loader_test;
using vantsim::LoaderFault;
using vantsim::LoaderFaultKind;

namespace {

vantsim::LoaderConfig WithFault(const std::string& rule) {
  vantsim::LoaderConfig c;
  LoaderFault f;
  std::string error;
  EXPECT_TRUE(vantsim::ParseLoaderFault(rule, &f, &error)) << error;
  c.faults.push_back(f);
  return c;
}

}  // namespace

TEST(LoaderProtocol, IsTypeName) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"VNT IBS MASTER", true}, {"ABC", true}, {"AB", false},
               {"AbC", false},           {"1BC", false}, {"ABC\x7f", true},
               {"ABC\x1f", false},       {"", false}};
  for (const Case& c : cases) EXPECT_EQ(IsTypeName(c.text), c.ok) << c.text;
}

TEST(LoaderProtocol, StatusTextsInTableOrder) {
  EXPECT_EQ(StatusTexts(0x29),
            (std::vector<std::string>{
                "Write verification failed.",
                "Programming voltage low.  Check LOAD/NORMAL switch.",
                "Block erase failed."}));
  EXPECT_EQ(StatusTexts(kNoReply),
            std::vector<std::string>{"Timed out waiting for reply."});
  EXPECT_TRUE(StatusTexts(0).empty());
}

// Replies that are not a whole status reply are rejected and the command
// goes again; the count of ":E" requests shows how often it was sent.
TEST(LoaderProtocol, StatusReplyRules) {
  struct Case {
    const char* fault;
    int expected;
    size_t sends;
  } cases[] = {
      {"E@1=short", 0, 2},          // "00\r" alone: rejected, sent again
      {"E@1=lower:0a", 0, 2},       // "0a\r....": rejected
      {"E@1=garbage", 0, 2},
      {"E=status:28", 0x28, 1},     // the module's bits come back as they are
      {"E=none", kNoReply, 3},      // Retries 3: three sends, then no reply
      {"E=short", kNoReply, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    SimRun run(WithFault(c.fault));
    RecordingView view;
    run.options.verbose = true;
    LoaderSession session(run.options, view);
    ASSERT_TRUE(session.OpenLoaderPort(19200, false));
    EXPECT_EQ(session.SendCommand(":E\r", 200), c.expected);
    EXPECT_EQ(run.Requests("E").size(), c.sends);
    if (c.sends > 1) {
      bool rejected = false;
      for (const std::string& t : view.Texts())
        rejected = rejected || t.rfind("Rejecting Reply:", 0) == 0;
      EXPECT_TRUE(rejected);
    }
  }
}

TEST(LoaderProtocol, ZeroRetriesAndZeroTimeout) {
  SimRun run;
  RecordingView view;
  run.options.retries = 0;
  LoaderSession none(run.options, view);
  ASSERT_TRUE(none.OpenLoaderPort(19200, false));
  EXPECT_EQ(none.SendCommand(":E\r", 200), kNoReply);
  none.ClosePort();
  run.options.retries = 3;
  LoaderSession once(run.options, view);
  ASSERT_TRUE(once.OpenLoaderPort(19200, false));
  EXPECT_EQ(once.SendCommand(":D444F4E45\r", 0), 0);
  once.FlushInput();
  EXPECT_EQ(run.Requests(), std::vector<std::string>{"D444F4E45"});
}

TEST(LoaderProtocol, VerboseTraces) {
  SimRun run(WithFault("K@1=garbage"));
  RecordingView view;
  run.options.verbose = true;
  LoaderSession session(run.options, view);
  ASSERT_TRUE(session.OpenLoaderPort(19200, false));
  ASSERT_TRUE(session.QueryModule(":R\r", "Current firmware revision ", 300));
  EXPECT_EQ(session.Reply(), "VNT 01Jan14");
  EXPECT_EQ(session.SendCommand(":K0\r", 300), 0);
  EXPECT_EQ(view.Texts(),
            (std::vector<std::string>{
                "=>:R\r\n",
                "Current firmware revision  \"VNT 01Jan14\"", "=>:K0\r\n",
                "Rejecting Reply:#~\x7f\r!?&<=\n", "=>:K0\r\n"}));
}

TEST(LoaderProtocol, FlushLogsWhatItDiscards) {
  SimRun run(WithFault("N=text:extra"));
  RecordingView view;
  run.options.verbose = true;
  LoaderSession session(run.options, view);
  ASSERT_TRUE(session.OpenLoaderPort(19200, false));
  // A status command answered with a text line: the line is flushed.
  EXPECT_EQ(session.SendCommand(":N\r", 200), kNoReply);
  EXPECT_TRUE(view.Logged("Rejecting Reply:extra\r<=\n"));
}

TEST(LoaderProtocol, QueryWithoutAnswer) {
  SimRun run(WithFault("R=none"));
  RecordingView view;
  LoaderSession session(run.options, view);
  ASSERT_TRUE(session.OpenLoaderPort(19200, false));
  EXPECT_FALSE(session.QueryModule(":R\r", nullptr, 100));
  EXPECT_TRUE(view.errors.empty());  // no label: silent
  EXPECT_FALSE(session.QueryModule(":R\r", "Current firmware revision ", 100));
  EXPECT_EQ(view.errors, std::vector<std::string>{"Module not responding."});
  EXPECT_EQ(run.Requests("R").size(), 6u);
}

TEST(LoaderProtocol, LongTextReplyIsCut) {
  SimRun run(WithFault("R=text:" + std::string(200, 'Q')));
  RecordingView view;
  LoaderSession session(run.options, view);
  ASSERT_TRUE(session.OpenLoaderPort(19200, false));
  ASSERT_TRUE(session.QueryModule(":R\r", nullptr, 200));
  EXPECT_EQ(session.Reply(), std::string(kReplyBufferSize - 1, 'Q'));
}

TEST(LoaderProtocol, FindLoaderAtEachRate) {
  for (int rate : kLoaderRates) {
    vantsim::LoaderConfig c;
    c.start_baud = rate;
    SimRun run(c);
    RecordingView view;
    run.options.retries = 1;
    LoaderSession session(run.options, view);
    ASSERT_TRUE(session.FindLoader(false)) << rate;
    EXPECT_EQ(session.Baud(), rate);
    EXPECT_EQ(view.module_line, "Connected module is VNT IBS MASTER");
  }
}

TEST(LoaderProtocol, FindLoaderRejectsGarbageAndMissingPorts) {
  SimRun run(WithFault("N=text:vnt lower case"));
  RecordingView view;
  run.options.retries = 1;
  LoaderSession session(run.options, view);
  EXPECT_FALSE(session.FindLoader(false));
  EXPECT_FALSE(session.IsOpen());
  // Only the try at the loader's own rate reaches it; the others are noise.
  EXPECT_EQ(run.Requests("N").size(), 1u);

  run.options.port = "/dev/does-not-exist";
  LoaderSession missing(run.options, view);
  EXPECT_FALSE(missing.FindLoader(false));
  // Reported once: the other rates would not open it either.
  EXPECT_EQ(std::count(view.errors.begin(), view.errors.end(),
                       "Can't open COM port \"/dev/does-not-exist\""),
            1);
  view.errors.clear();
  EXPECT_FALSE(missing.FindLoader(true));
  EXPECT_TRUE(view.errors.empty());
}

// The rate negotiation cases: what the loader says to each request and the
// rate the port ends at.
TEST(LoaderProtocol, GoFast) {
  struct Case {
    const char* name;
    bool refuse_57600, refuse_38400, stuck;
    int rate;
    bool fast;
  } cases[] = {
      {"57600 accepted", false, false, false, 57600, true},
      {"57600 refused, 38400 accepted", true, false, false, 38400, true},
      {"both refused", true, true, false, 19200, false},
      {"accepted but not answering there", false, false, true, 19200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vantsim::LoaderConfig config;
    config.refuse_57600 = c.refuse_57600;
    config.refuse_38400 = c.refuse_38400;
    config.baud_switch_lies = c.stuck;
    SimRun run(config);
    RecordingView view;
    run.options.retries = 1;
    LoaderSession session(run.options, view);
    ASSERT_TRUE(session.FindLoader(false));
    view.lines.clear();
    session.GoFast();
    EXPECT_EQ(session.Baud(), c.rate);
    EXPECT_EQ(session.Fast(), c.fast);
    EXPECT_EQ(view.Logged("Module configured for fast transfer."), c.fast);
    if (c.rate == 57600) {
      // Once more with the traces on; the loader is at 57600 already.
      session.ClosePort();
      run.options.verbose = true;
      LoaderSession verbose(run.options, view);
      ASSERT_TRUE(verbose.OpenLoaderPort(57600, false));
      view.lines.clear();
      verbose.GoFast();
      EXPECT_EQ(view.Texts(),
                (std::vector<std::string>{
                    "=>:B57600\n", "<=57600\n", "=>:N\n", "<=VNT IBS MASTER\n",
                    "Module configured for fast transfer.\n",
                    "Module configured for fast transfer."}));
      continue;
    }
    // Whatever happened, the loader still answers at the rate we are on.
    EXPECT_TRUE(session.QueryModule(":N\r", nullptr, 300));
  }
}

// A device that never stops sending must not hold a command forever: the
// flushes give up, the replies are rejected and the command fails.
TEST(LoaderProtocol, BabblingLineEndsInNoReply) {
  std::string error;
  auto pty = serial::Pty::Create(&error);
  ASSERT_NE(pty, nullptr) << error;
  // Never block on a full buffer, so the thread always sees stop.
  fcntl(pty->master_fd(), F_SETFL, fcntl(pty->master_fd(), F_GETFL) | O_NONBLOCK);
  std::atomic<bool> stop{false};
  std::thread babble([&] {
    const char noise[] = "#~noise~#";
    while (!stop) {
      (void)!write(pty->master_fd(), noise, sizeof noise - 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  RecordingView view;
  RunOptions options;
  options.port = pty->Path();
  options.retries = 1;
  LoaderSession session(options, view);
  ASSERT_TRUE(session.OpenLoaderPort(19200, false));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(session.SendCommand(":E\r", 200), kNoReply);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  session.ClosePort();
  stop = true;
  babble.join();
}

TEST(LoaderProtocol, PortThatVanishes) {
  SimRun run;
  RecordingView view;
  LoaderSession session(run.options, view);
  ASSERT_TRUE(session.OpenLoaderPort(19200, false));
  run.sim->Hangup();
  EXPECT_EQ(session.SendCommand(":E\r", 300), kNoReply);
  EXPECT_TRUE(session.PortFailed());
  EXPECT_FALSE(session.QueryModule(":N\r", nullptr, 300));
}

// The Query button's field text for each outcome.
TEST(LoaderProtocol, QueryRevisionField) {
  {
    SimRun run;
    EXPECT_EQ(QueryRevisionField(run.options, std::nullopt), "VNT 01Jan14");
    EXPECT_EQ(QueryRevisionField(run.options, 0x85), "VU01");
    EXPECT_EQ(run.Requests("U"), std::vector<std::string>{"U85"});
    // The port is free again afterwards.
    EXPECT_NE(serial::SerialPort::Open(run.options.port), nullptr);
  }
  {
    SimRun run(WithFault("R=none"));
    run.options.retries = 1;
    EXPECT_EQ(QueryRevisionField(run.options, std::nullopt), "Module query failed");
  }
  {
    SimRun run(WithFault("N=none"));
    run.options.retries = 1;
    EXPECT_EQ(QueryRevisionField(run.options, std::nullopt), "Module unresponsive");
  }
  RunOptions missing;
  missing.port = "/dev/does-not-exist";
  EXPECT_EQ(QueryRevisionField(missing, std::nullopt), "COM: Unavailable");
}

// Cancel ends a query after the attempt under way, whatever the retries:
// a silent module is asked once, not twenty times at three rates, and no
// box reports the silence.
TEST(LoaderProtocol, CancelEndsAQuery) {
  {
    SimRun run(WithFault("N=none"));
    run.options.retries = 20;
    std::atomic<bool> cancel{true};
    EXPECT_EQ(QueryRevisionField(run.options, std::nullopt, &cancel), "Not queried");
    EXPECT_EQ(run.Requests("N").size(), 1u);
  }
  {
    SimRun run(WithFault("R=none"));
    run.options.retries = 20;
    RecordingView view;
    std::atomic<bool> cancel{false};
    LoaderSession session(run.options, view, &cancel);
    ASSERT_TRUE(session.FindLoader(false));
    cancel = true;
    EXPECT_FALSE(session.QueryModule(":R\r", "Current firmware revision ", 100));
    EXPECT_EQ(run.Requests("R").size(), 1u);
    EXPECT_TRUE(view.errors.empty());
  }
}
