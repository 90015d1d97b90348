#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One group of the campaigns screen: a year ("2016"), "0" for deals without a start date, or
// the shortcut's group "kMTDealVoucherSection". Cells are std::shared_ptr<MTDealsEntryDO> or the
// one std::shared_ptr<MTDealsAllVouchersDO>, in arrival order.
class MTDealsSectionDO {
 public:
  static constexpr const char* kVoucherSectionTitle = "kMTDealVoucherSection";

  static std::shared_ptr<MTDealsSectionDO> sectionDOWithTitle(std::optional<std::string> title, bool headerVisible) {
    auto section = std::make_shared<MTDealsSectionDO>();
    section->title_ = std::move(title);
    section->headerVisible_ = headerVisible;
    return section;
  }

  const std::optional<std::string>& title() const { return title_; }
  bool headerVisible() const { return headerVisible_; }
  std::vector<std::any>& cells() { return cells_; }
  const std::vector<std::any>& cells() const { return cells_; }
  const std::optional<std::string>& formattedTitle() const { return formattedTitle_; }
  void setFormattedTitle(std::optional<std::string> text) { formattedTitle_ = std::move(text); }

 private:
  std::optional<std::string> title_;
  bool headerVisible_ = false;
  std::vector<std::any> cells_;
  std::optional<std::string> formattedTitle_;
};
