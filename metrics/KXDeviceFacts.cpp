/*
 * Keeps one process-wide set of provider functions and a snapshot of what they returned. The first
 * values() call runs the providers and stores the result, and later calls share it until
 * setCurrent() swaps the providers, drops the snapshot and raises the generation.
 */
#include "metrics/KXDeviceFacts.h"

#include <sys/utsname.h>

#include <atomic>
#include <mutex>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Uuid.h"

namespace {

// Guards gValues and the object behind installed(); callers of installed() must hold it.
std::mutex gMutex;
std::shared_ptr<const KXDeviceFacts::Values> gValues;
// Atomic, so generation() can read it without the lock.
std::atomic<std::uint64_t> gGeneration{1};

KXDeviceFacts& installed() {
  static KXDeviceFacts facts = KXDeviceFacts::platformDefaults();
  return facts;
}

// Gives an empty string when uname fails.
std::string unameField(std::string (*pick)(const struct utsname&)) {
  struct utsname info {};
  if (::uname(&info) != 0) return {};
  return pick(info);
}

}  // namespace

KXDeviceFacts KXDeviceFacts::platformDefaults() {
  KXDeviceFacts facts;
  facts.vendorIdentifier = [] { return foundation::Uuid::vendorIdentifier(); };
  facts.systemVersion = [] {
    return unameField([](const struct utsname& u) { return std::string(u.release); });
  };
  facts.hardwareModel = [] {
    return unameField([](const struct utsname& u) { return std::string(u.machine); });
  };
  facts.carrierName = [] { return std::string(); };
  facts.bundleIdentifier = [] { return foundation::Bundle::main().bundleIdentifier(); };
  return facts;
}

KXDeviceFacts KXDeviceFacts::current() {
  std::lock_guard lock(gMutex);
  return installed();
}

void KXDeviceFacts::setCurrent(KXDeviceFacts facts) {
  // Gaps are filled before installing because values() calls all five providers unchecked, and
  // calling an empty std::function throws.
  const KXDeviceFacts defaults = platformDefaults();
  if (!facts.vendorIdentifier) facts.vendorIdentifier = defaults.vendorIdentifier;
  if (!facts.systemVersion) facts.systemVersion = defaults.systemVersion;
  if (!facts.hardwareModel) facts.hardwareModel = defaults.hardwareModel;
  if (!facts.carrierName) facts.carrierName = defaults.carrierName;
  if (!facts.bundleIdentifier) facts.bundleIdentifier = defaults.bundleIdentifier;
  std::lock_guard lock(gMutex);
  installed() = std::move(facts);
  gValues.reset();
  ++gGeneration;
}

std::shared_ptr<const KXDeviceFacts::Values> KXDeviceFacts::values() {
  KXDeviceFacts facts;
  {
    std::lock_guard lock(gMutex);
    if (gValues) return gValues;
    // Copied so the providers can run unlocked; one that called current() would otherwise lock
    // gMutex twice.
    facts = installed();
  }
  // Read outside the lock: a provider may be slow (uname, the settings).
  auto read = std::make_shared<Values>(Values{facts.vendorIdentifier(), facts.systemVersion(), facts.hardwareModel(),
                                              facts.carrierName(), facts.bundleIdentifier()});
  std::lock_guard lock(gMutex);
  // Two threads may both have read the providers; the first to store wins and the other's copy is
  // dropped.
  if (!gValues) gValues = std::move(read);
  return gValues;
}

std::uint64_t KXDeviceFacts::generation() { return gGeneration.load(); }
