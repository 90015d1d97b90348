#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The bookings card's summary: one category with its count in large type when at most one of
// new, cancelled and urgent is non-zero, else one line per non-zero category. Rebuilt on every
// call.
class KVBookingSummaryView : public ui::View {
 public:
  using ui::View::View;
  void setupWithNew(std::uint64_t newCount, std::uint64_t cancelled, std::uint64_t urgent, std::uint64_t confirmed);
  std::shared_ptr<ui::Label> createLabel() const;
  void addLabelToSummaryView(const std::shared_ptr<ui::Label>& label);
};
