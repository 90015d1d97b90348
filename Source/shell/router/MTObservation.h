#pragma once

#include "platform/foundation/NotificationCenter.h"

// Observations of the default notification centre by objects that may outlive it: the shared
// router and deep-link manager are held by statics that go after the centre at exit.
namespace mt_observation {

// Adds the observation (and makes sure removals can tell when the centre has gone).
foundation::ObserverToken add(const std::string& name, foundation::NotificationCenter::Block block);
// Removes it, unless the centre has already gone at exit.
void remove(foundation::ObserverToken& token);

}  // namespace mt_observation
