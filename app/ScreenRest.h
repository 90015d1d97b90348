#pragma once

#include <functional>

// What a screenshot waits for: nothing moves on the screen (no animation, and no view stepping
// one on a timer of its own) and no answer is on its way that would change what it shows.
bool screenAtRest();

// Calls `done(true)` once the screen is at rest, looking at once and then every 0.1 s of the main
// run loop's clock, or `done(false)` once `bound` seconds have passed without rest. Main thread.
void whenScreenAtRest(double bound, std::function<void(bool atRest)> done);
