#pragma once

#include <functional>

// What a screenshot waits for: nothing moves on the screen (no animation, and no view stepping
// one on a timer of its own) and no answer is on its way that would change what it shows.
bool screenAtRest();

// Calls `done(true)` once the screen is at rest, or `done(false)` once `bound` seconds have passed
// without rest. It looks at once and then every 0.1 s of the main run loop's clock, and takes rest
// only when two looks in a row find it: work the loop still had to run at the first (an answer's
// follow-up, posted) may start a request or a motion. `alsoStill`, when given, must hold too
// (something of the caller's that changes the screen on its own, such as a pop-up it dismisses).
// Main thread.
void whenScreenAtRest(double bound, std::function<void(bool atRest)> done, std::function<bool()> alsoStill = {});
