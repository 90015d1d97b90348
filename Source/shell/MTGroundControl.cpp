/*
 * Keeps the user's assigned experiments in step with the user defaults and answers whether one is
 * enabled. Records from storage and from an update take the same path: each is matched to a
 * factory by name, filled from its record, and the resulting list replaces the old one and is
 * written back. Queries and tracking then look the experiment up by name in that list.
 */
#include "Source/shell/MTGroundControl.h"

#include <functional>
#include <map>
#include <mutex>

#include "Source/shell/ExampleExperiment.h"
#include "Source/shell/MTExperimentTweaks.h"
#include "Source/tracking/Tracking.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using Factory = std::function<std::shared_ptr<Experiment>()>;

// An experiment must be listed here to be kept; records with other names are dropped on reading
// and vanish from storage at the next write.
const std::map<std::string, Factory>& knownExperiments() {
  static const std::map<std::string, Factory> registry = {
      {ExampleExperiment::kName, [] { return std::make_shared<ExampleExperiment>(); }},
  };
  return registry;
}

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::unique_ptr<MTGroundControl>& sharedStore() {
  static std::unique_ptr<MTGroundControl> store;
  return store;
}

}  // namespace

MTGroundControl& MTGroundControl::sharedInstance() {
  // The lock covers making and dropping the store, not later use of it. The constructor runs under
  // it, so nothing called from there may ask for sharedInstance() again.
  std::lock_guard lock(sharedMutex());
  auto& store = sharedStore();
  if (!store) store = std::make_unique<MTGroundControl>();
  return *store;
}

// References handed out earlier dangle after this.
void MTGroundControl::resetSharedInstanceForTesting() {
  std::lock_guard lock(sharedMutex());
  sharedStore().reset();
}

MTGroundControl::MTGroundControl() {
  if (auto stored = foundation::UserDefaults::standard().array(kExperimentsDefaultsKey)) readRecords(*stored);
}

std::shared_ptr<Experiment> MTGroundControl::makeKnownExperiment(const std::string& name) {
  const auto& registry = knownExperiments();
  const auto entry = registry.find(name);
  return entry == registry.end() ? nullptr : entry->second();
}

void MTGroundControl::updateExperiments(const std::optional<foundation::Json>& records) {
  if (!records || !records->is_array()) return;
  readRecords(*records);
}

void MTGroundControl::resetExperiments() {
  experiments_.clear();
  write();
}

void MTGroundControl::readRecords(const foundation::Json& records) {
  // Builds the new list aside and swaps it in at the end. Two records with the same name are both
  // kept, which find() then treats as no match.
  std::vector<std::shared_ptr<Experiment>> experiments;
  for (const auto& record : records) {
    if (!record.is_object()) continue;
    const auto name = record.find(Experiment::kExperimentKey);
    if (name == record.end() || !name->is_string()) continue;
    auto experiment = makeKnownExperiment(name->get<std::string>());
    if (!experiment || !experiment->updateFromDictionary(record)) continue;
    experiments.push_back(std::move(experiment));
  }
  experiments_ = std::move(experiments);
  write();
}

void MTGroundControl::write() const {
  foundation::Json records = foundation::Json::array();
  for (const auto& experiment : experiments_) records.push_back(experiment->asDictionary());
  (void)foundation::UserDefaults::standard().setObject(kExperimentsDefaultsKey, records);
}

std::shared_ptr<Experiment> MTGroundControl::find(const std::string& name) const {
  std::shared_ptr<Experiment> found;
  for (const auto& experiment : experiments_) {
    if (experiment->experiment() != name) continue;
    if (found) return nullptr;  // a name held twice identifies nothing
    found = experiment;
  }
  return found;
}

bool MTGroundControl::experimentEnabled(const std::string& name) const {
  const auto experiment = find(name);
  if (!experiment) return false;
  // An experiment that is not held was already answered false above, so a tweak can only override
  // the "no changes" variant of one that is.
  return MTExperimentTweaks::isTweakEnabledForExperiment(name) || !experiment->isNoChangesVariant();
}

void MTGroundControl::trackExperiment(const std::string& name) const {
  const auto experiment = find(name);
  if (!experiment) return;
  const auto hub = Tracking::sharedInstance();
  if (!hub || !hub->sxService()) return;
  hub->sxService()->SXTrackExperiment(experiment->experiment(), experiment->experiment(), experiment->variant(),
                                      experiment->bucket());
}
