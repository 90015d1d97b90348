#pragma once

#include <cstdint>

class CurrencyEditLabel;

// The owner of a money amount edited in place.
class CurrencyEditLabelDelegate {
 public:
  virtual ~CurrencyEditLabelDelegate() = default;
  // Editing started or ended.
  virtual void currencyLabelDidChangeEditing(CurrencyEditLabel& label) = 0;
  // The amount changed (minor units).
  virtual void currencyLabelDidChangeAmount(CurrencyEditLabel& label, std::int64_t newAmount) = 0;
  // The return key was pressed.
  virtual void currencyLabelDidPressReturn(CurrencyEditLabel& label) = 0;
};
