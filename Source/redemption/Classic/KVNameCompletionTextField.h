#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Source/redemption/Classic/KVNamePair.h"
#include "Source/redemption/Classic/KVSecCodeTextField.h"
#include "Source/redemption/Classic/KVVoucherSearchHit.h"
#include "platform/ui/TableView.h"

class KVNameCompletionTextField;

// The text-field delegate, told which vouchers belong to the name picked from the list.
class KVNameCompletionTextFieldDelegate : public ui::TextFieldDelegate {
 public:
  virtual void textFieldSelectedVouchers(KVNameCompletionTextField& field,
                                         const std::vector<KVVoucherSearchHit>& vouchers) {
    (void)field;
    (void)vouchers;
  }
};

// The code field of the code-or-name screen. Under itself it lists the customer names found by
// the name search; picking one tells the delegate that customer's vouchers (by the customer's
// hash name; by first and last name only when the hash is missing).
class KVNameCompletionTextField : public KVSecCodeTextField,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
 public:
  static constexpr const char* kCellIdentifier = "ruid_nameCompletionCell";

  using KVSecCodeTextField::KVSecCodeTextField;
  static std::shared_ptr<KVNameCompletionTextField> create(const ui::Rect& frame = {});

  // Row height 50; the list may take the superview's height below the field.
  void awakeFromNib() override;
  bool pointInside(ui::Point point) const override;

  const std::optional<std::vector<KVVoucherSearchHit>>& voucherCompletions() const { return voucherCompletions_; }
  void setVoucherCompletions(std::optional<std::vector<KVVoucherSearchHit>> vouchers);
  const std::optional<std::vector<KVNamePair>>& completions() const { return completions_; }

  double completionRowHeight() const { return completionRowHeight_; }
  void setCompletionRowHeight(double height) { completionRowHeight_ = height; }
  double completionsMaxHeight() const { return completionsMaxHeight_; }
  void setCompletionsMaxHeight(double height) { completionsMaxHeight_ = height; }

  void showCompletions();
  ui::Rect boundsForTableViewWithRows(std::size_t rows) const;
  ui::Rect frameForTableViewWithRows(std::size_t rows) const;
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

  std::weak_ptr<KVNameCompletionTextFieldDelegate> completionDelegate() const { return completionDelegate_; }
  // Also the field's text-field delegate.
  void setCompletionDelegate(const std::shared_ptr<KVNameCompletionTextFieldDelegate>& delegate);

  // The list
  int numberOfRows(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;

 private:
  std::shared_ptr<ui::TableView> tableViewForCompletions();

  std::optional<std::vector<KVVoucherSearchHit>> voucherCompletions_;
  std::optional<std::vector<KVNamePair>> completions_;
  std::shared_ptr<ui::TableView> tableView_;
  double completionRowHeight_ = 50;
  double completionsMaxHeight_ = 0;
  std::weak_ptr<KVNameCompletionTextFieldDelegate> completionDelegate_;
};
