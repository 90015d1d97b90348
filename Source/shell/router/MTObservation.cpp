#include "Source/shell/router/MTObservation.h"

namespace mt_observation {
namespace {

bool& centreGone() {
  static bool gone = false;  // trivially destructible: readable to the end
  return gone;
}

// Made right after the centre, so it goes right before it and marks it gone.
struct Sentinel {
  Sentinel() { foundation::NotificationCenter::defaultCenter(); }
  ~Sentinel() { centreGone() = true; }
};

void watchCentre() { static Sentinel sentinel; }

}  // namespace

foundation::ObserverToken add(const std::string& name, foundation::NotificationCenter::Block block) {
  watchCentre();
  return foundation::NotificationCenter::defaultCenter().addObserver(name, std::move(block));
}

void remove(foundation::ObserverToken& token) {
  if (token.valid() && !centreGone()) foundation::NotificationCenter::defaultCenter().removeObserver(token);
  token = {};
}

}  // namespace mt_observation
