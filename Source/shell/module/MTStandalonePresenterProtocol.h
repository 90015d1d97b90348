#pragma once

#include <concepts>
#include <memory>

#include "Source/shell/module/MTAbstractPresenter.h"

// A presenter that can be opened on its own: it builds its module from its type alone and shows
// it with presentViewFromViewController (every presenter can).
template <class P>
concept MTStandalonePresenterProtocol = std::derived_from<P, MTAbstractPresenter> && requires {
  { P::presenterWithConfiguredDependencies() } -> std::convertible_to<std::shared_ptr<MTAbstractPresenter>>;
};
