#pragma once

// A merchant action whose answer cannot tell what became of it, for the suites that check it is
// settled by the back end's own record before anything is told.

#include <cstddef>

#include "sandbox/Fault.h"

namespace feature_testing {

// How the first send ends (a gateway's 503 after the back end acted or before it reached it, the
// answer lost), whether the look-up of the record fails too, the first press's alert (none: the
// success at once) and how many sends the back end sees in all (the press after "not done"
// included; the press after "Result not known" looks the record up first and sends only when it
// shows the action not done).
struct UnsureActionCase {
  const char* name;
  sandbox::Fault fault;
  bool lookUpFails;
  const char* firstTitleKey;
  std::size_t posts;
};

inline const UnsureActionCase kUnsureActionCases[] = {
    {"503 after acting, the record read at once", sandbox::Fault::statusAfterHandling(503), false, nullptr, 1},
    {"503 after acting, not known, pressed again: found done", sandbox::Fault::statusAfterHandling(503), true,
     "general_error_general_error_outcome_unknown", 1},
    {"answer lost after acting, not known, pressed again: found done", sandbox::Fault::dropAfterHandling(), true,
     "general_error_general_error_outcome_unknown", 1},
    {"503 never reaching, read as not done", sandbox::Fault::withStatus(503), false, "error_request_fail_retry_title", 2},
    {"503 never reaching, not known, pressed again: found not done, sent", sandbox::Fault::withStatus(503), true,
     "general_error_general_error_outcome_unknown", 2},
};

// An action whose answer cannot tell, and a block up from its send on (the required update): the
// look-up of the record waits at the door, unsent, for as long as the block holds, however far
// past the check's deadline; once the block is lifted the look-up goes and decides what the
// merchant reads. `done`: what the record then holds (the action there: its success; not there:
// told as the flow tells an action not done, and the next press sends it).
struct HeldLookUpCase {
  const char* name;
  sandbox::Fault fault;
  double heldSeconds;
  bool done;
};

inline const HeldLookUpCase kHeldLookUpCases[] = {
    {"answer lost after acting, block held 5 minutes: found done", sandbox::Fault::dropAfterHandling(), 300, true},
    {"504 after acting, block held 40 s: found done", sandbox::Fault::statusAfterHandling(504), 40, true},
    {"503 never reaching, block held 5 minutes: found not done", sandbox::Fault::withStatus(503), 300, false},
};

}  // namespace feature_testing
