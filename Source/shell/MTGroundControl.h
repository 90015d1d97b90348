#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/Experiment.h"
#include "platform/foundation/Json.h"

// The experiments that the remote status service assigned to this user: only experiments the
// application knows by name are kept, in the order of their records, and stored under the
// user-default key "experiments" so that they survive restarts. Main thread.
class MTGroundControl {
 public:
  static constexpr const char* kExperimentsDefaultsKey = "experiments";

  // The shared store, made (and loaded from storage) on first use.
  static MTGroundControl& sharedInstance();
  // Forgets the shared store; the next sharedInstance() loads anew (between tests).
  static void resetSharedInstanceForTesting();

  // A store loaded from storage.
  MTGroundControl();

  // A fresh experiment with its defaults for a known name; null for any other name.
  static std::shared_ptr<Experiment> makeKnownExperiment(const std::string& name);

  const std::vector<std::shared_ptr<Experiment>>& experiments() const { return experiments_; }

  // Nothing (a failed request), or anything but a list, changes nothing; a list of records replaces the experiments and
  // is stored. Records of unknown experiments, without a text name, or with a missing or
  // mistyped variant or bucket are dropped; so are elements that are not records.
  void updateExperiments(const std::optional<foundation::Json>& records);
  // No experiments; an empty list is stored.
  void resetExperiments();

  // Found only when exactly one experiment has the name: then true unless its variant is
  // "no_changes" (and no developer tweak forces it).
  bool experimentEnabled(const std::string& name) const;
  // Sends the experiment event to the event-tracking service when the experiment is found.
  void trackExperiment(const std::string& name) const;

 private:
  void readRecords(const foundation::Json& records);
  void write() const;
  std::shared_ptr<Experiment> find(const std::string& name) const;

  std::vector<std::shared_ptr<Experiment>> experiments_;
};
