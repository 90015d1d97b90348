/*
 * Keeps one process-wide pointer in a function-local static, empty until a view is set; setting
 * another replaces it and null clears it.
 */
#include "Source/shell/module/MTFloatingActionViewProtocol.h"

namespace {
std::shared_ptr<MTFloatingActionViewProtocol>& shared() {
  static std::shared_ptr<MTFloatingActionViewProtocol> view;
  return view;
}
}  // namespace

std::shared_ptr<MTFloatingActionViewProtocol> MTFloatingActionViewProtocol::sharedView() { return shared(); }

void MTFloatingActionViewProtocol::setSharedView(std::shared_ptr<MTFloatingActionViewProtocol> view) {
  shared() = std::move(view);
}
