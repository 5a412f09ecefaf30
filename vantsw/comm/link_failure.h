// Why a link request failed, as a kind code branches on, beside the
// operator's text (LinkLastError) that screens show. Every driver sets it
// where it sets the text of a failure; a request that succeeds leaves
// kNone.
#pragma once

enum class LinkFailure {
  kNone,
  kTimeout,    // no reply within the reply timeout
  kException,  // the slave refused the request; the code is beside it
  kBadReply,   // a reply came that is not the answer to the request
  kPortGone,   // the device or connection failed (unplugged, closed)
  kAborted,    // the operator aborted the wait (the idle routine said 0)
  kRefused,    // the request was refused before anything was sent
};
