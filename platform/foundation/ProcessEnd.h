#pragma once

namespace foundation {

// Ends the process once its work is done, without destroying the statics: settings saved, the
// work queued on every queue run, the standard streams flushed. Freeing every object and running
// each library's clean-up costs a quit several milliseconds, for memory the system takes back
// anyway. Sanitizer builds end through `exit`, so that their checks still see the teardown.
[[noreturn]] void endProcess(int status);

}  // namespace foundation
