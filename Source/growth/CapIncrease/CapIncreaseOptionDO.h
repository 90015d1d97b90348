#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Where one option of a cap increase stands. Unknown: no answer said whether the back end set the
// new cap (it may have); its record is read again before it is sent again. Changed: the record
// holds a cap that is neither the one asked nor the one before (set elsewhere meanwhile); nothing
// is sent over it. Earlier: the record holds the cap of the merchant's own earlier update, whose
// outcome was not known (it was made); this one, computed from the cap before it, is not sent.
enum class IncreaseStatus : int { excluded = 0, pending = 1, failed = 2, done = 3, unknown = 4, changed = 5, earlier = 6 };

// One option row of a cap increase. Rows are shared: an update changes the status in place and
// every holder of the display object sees it.
class CapIncreaseOptionDO {
 public:
  CapIncreaseOptionDO(std::string identifier, std::string title, std::int64_t sold, std::int64_t cap,
                      std::int64_t increase, IncreaseStatus increaseStatus)
      : identifier_(std::move(identifier)),
        title_(std::move(title)),
        sold_(sold),
        cap_(cap),
        increase_(increase),
        increaseStatus_(increaseStatus) {}

  const std::string& identifier() const { return identifier_; }
  const std::string& title() const { return title_; }
  std::int64_t sold() const { return sold_; }
  std::int64_t cap() const { return cap_; }
  std::int64_t increase() const { return increase_; }
  IncreaseStatus increaseStatus() const { return increaseStatus_; }
  void setIncreaseStatus(IncreaseStatus status) { increaseStatus_ = status; }
  // The cap the back end's record holds, for a row changed elsewhere or by the earlier update.
  const std::optional<std::int64_t>& heldCap() const { return heldCap_; }
  void setHeldCap(std::optional<std::int64_t> cap) { heldCap_ = cap; }

 private:
  std::string identifier_;
  std::string title_;
  std::int64_t sold_;
  std::int64_t cap_;
  std::int64_t increase_;
  IncreaseStatus increaseStatus_;
  std::optional<std::int64_t> heldCap_;
};
