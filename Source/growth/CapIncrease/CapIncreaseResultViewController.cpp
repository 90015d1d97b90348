/*
 * Shows how a cap update went: a banner, a row for each option that took part, and one button.
 * Data arrives through setupWithDO, which refreshes at once, or through setCapDO, which only
 * stores it until viewWillAppear. Both ways lead to refresh, which drops excluded options, counts
 * the outcomes and picks one ViewConfiguration for the banner and the button title. The table
 * callbacks and the button then work from what refresh leaves in capDO_ and viewConfiguration_.
 * The screen sends nothing itself: a tap goes to the delegate as done or retry.
 */
#include "Source/growth/CapIncrease/CapIncreaseResultViewController.h"

#include <algorithm>

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Application.h"

namespace {
// Strip kept free below the table: 16 above the button, 48 for the button and 16 under it.
constexpr double kResultButtonArea = 80;
}  // namespace

// The table exists only once loadView has run, hence the check. tableView() hands out shared
// pointers, so the table can outlive this screen and must not go on calling it.
CapIncreaseResultViewController::~CapIncreaseResultViewController() {
  if (tableView_) {
    tableView_->setDelegate(std::shared_ptr<ui::TableViewDelegate>());
    tableView_->setDataSource(std::shared_ptr<ui::TableViewDataSource>());
  }
}

void CapIncreaseResultViewController::loadView() {
  const auto screen = ui::Application::shared().screenBounds();
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, screen.size.width, screen.size.height));
  root->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  root->setBackgroundColor(ui::Color::white());
  setView(root);
  bannerView_ = std::make_shared<CapIncreaseBannerView>();
  bannerView_->setAccessibilityIdentifier("cap_result_banner");
  root->addSubview(bannerView_);
  tableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, root->width(), root->height()));
  tableView_->setAccessibilityIdentifier("cap_result_table");
  // One cell class under two identifiers, so cells for a lone option are not reused in a longer
  // list. cellForRow picks between the same two strings.
  for (const char* identifier : {"ruid_single_optionResult", "ruid_optionResult"}) {
    const std::string ruid = identifier;
    // Captured by value: the factory is called after this pass of the loop, when the local string
    // is gone.
    tableView_->registerCell(ruid, [ruid](const std::string&) {
      auto cell = std::make_shared<CapIncreaseOptionTableViewCell>(ruid);
      cell->awakeFromNib();
      return cell;
    });
  }
  tableView_->registerCell("ruid_dealResult", [](const std::string&) {
    auto cell = std::make_shared<CapIncreaseDealTableViewCell>("ruid_dealResult");
    cell->awakeFromNib();
    return cell;
  });
  root->addSubview(tableView_);
  actionButton_ = std::make_shared<KVPrimaryButton>();
  actionButton_->setAccessibilityIdentifier("cap_result_action");
  actionButton_->addTarget(this, [this](ui::Control&) { actionButtonTapped(); }, ui::ControlEvent::TouchUpInside);
  root->addSubview(actionButton_);
}

void CapIncreaseResultViewController::viewDidLoad() {
  KVViewController::viewDidLoad();
  setTitle(KVLocalizedString("dealcap_edit_title"));
  auto self = sharedAs<CapIncreaseResultViewController>();
  tableView_->setDataSource(self);
  tableView_->setDelegate(self);
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView_->setEstimatedRowHeight(100);
  tableView_->setAllowsSelection(false);
  actionButton_->customize();
}

void CapIncreaseResultViewController::viewWillAppear(bool animated) {
  KVViewController::viewWillAppear(animated);
  // Brings data stored by setCapDO onto the screen. It may run on a list that refresh has already
  // filtered, which is fine: filtering again gives the same list as long as the statuses stay the
  // same.
  if (capDO_) refresh(capDO_);
}

void CapIncreaseResultViewController::viewDidLayoutSubviews() {
  KVViewController::viewDidLayoutSubviews();
  const double width = view()->width();
  const double height = view()->height();
  bannerView_->setFrame(ui::Rect(0, 0, width, CapIncreaseBannerView::kHeight));
  // The table takes what the banner and the button strip leave; the clamp keeps its height from
  // going negative in a very short view.
  tableView_->setFrame(ui::Rect(0, CapIncreaseBannerView::kHeight, width,
                                std::max(0.0, height - CapIncreaseBannerView::kHeight - kResultButtonArea)));
  // Side margins of 16 until the button reaches 440, then it stays centred: width 375 gives 343 at
  // x 16, width 1000 gives 440 at x 280.
  const double buttonWidth = std::min(width - 32, 440.0);
  actionButton_->setFrame(ui::Rect((width - buttonWidth) / 2, height - kResultButtonArea + 16, buttonWidth, 48));
}

// A null argument clears capDO_, but refresh then returns early, so the banner, title and table
// are not redrawn.
void CapIncreaseResultViewController::setupWithDO(const std::shared_ptr<CapIncreaseDO>& capDO) {
  capDO_ = capDO;
  refresh(capDO);
}

void CapIncreaseResultViewController::refresh(const std::shared_ptr<CapIncreaseDO>& source) {
  if (!source) return;
  CapIncreaseDO::Options kept;
  for (const auto& option : source->options()) {
    if (option->increaseStatus() != IncreaseStatus::excluded) kept.push_back(option);
  }
  // From viewWillAppear, source is a reference to capDO_ itself. The arguments are read before the
  // assignment, but afterwards source may name the filtered copy, so take anything needed from the
  // full list above this line. The object is new, while the options in it are the same shared
  // ones.
  capDO_ = std::make_shared<CapIncreaseDO>(source->identifier(), source->title(), source->cap(),
                                           source->percentIncrease(), source->unitsIncrease(), kept);
  const auto failed = std::count_if(kept.begin(), kept.end(), [](const auto& option) {
    return option->increaseStatus() == IncreaseStatus::failed;
  });
  const auto unknown = std::count_if(kept.begin(), kept.end(), [](const auto& option) {
    return option->increaseStatus() == IncreaseStatus::unknown;
  });
  const auto changed = std::count_if(kept.begin(), kept.end(), [](const auto& option) {
    return option->increaseStatus() == IncreaseStatus::changed;
  });
  const auto earlier = std::count_if(kept.begin(), kept.end(), [](const auto& option) {
    return option->increaseStatus() == IncreaseStatus::earlier;
  });
  // The first matching case wins, so the order carries meaning. One changed and one earlier option
  // give changedElsewhere; one changed and one unknown give notKnown, because something is still
  // unanswered. With no option kept, failed and kept.size() are both 0 and the failure case is
  // chosen.
  if (failed == 0 && unknown == 0 && changed >= 1) {
    // Nothing left to send: a cap set elsewhere is told with what the record holds.
    viewConfiguration_ = ViewConfiguration::changedElsewhere;
  } else if (failed == 0 && unknown == 0 && earlier >= 1) {
    // Nothing left to send: the merchant's earlier update is told as made, with its cap.
    viewConfiguration_ = ViewConfiguration::earlierUpdateMade;
  } else if (failed == 0 && unknown >= 1) {
    // Nothing refused: a cap that went unanswered is never told as failed.
    viewConfiguration_ = ViewConfiguration::notKnown;
  } else if (static_cast<std::size_t>(failed) == kept.size()) {
    // Every cap refused; one not known may have been set, so "some" then.
    viewConfiguration_ = ViewConfiguration::failure;
  } else if (failed >= 1) {
    // Mixed result: one failed among three lands here, and so does one failed with one unknown,
    // since 1 is not the full count of 2.
    viewConfiguration_ = ViewConfiguration::someSuccess;
  } else {
    viewConfiguration_ = ViewConfiguration::success;
  }
  // The configuration is already stored, so viewConfiguration() is right even before the view
  // exists. The controls below are created in loadView and are null until then.
  if (!isViewLoaded()) return;
  switch (viewConfiguration_) {
    case ViewConfiguration::success:
      bannerView_->setupWithStatus(CapIncreaseBannerViewStatus::success, KVLocalizedString("dealcap_update_success"),
                                   KVLocalizedString("dealcap_update_can_take_time"));
      break;
    case ViewConfiguration::someSuccess:
      bannerView_->setupWithStatus(CapIncreaseBannerViewStatus::failure,
                                   KVLocalizedString("dealcap_update_failed_some_ios"),
                                   KVLocalizedString("dealcap_update_can_take_time"));
      break;
    case ViewConfiguration::failure:
      bannerView_->setupWithStatus(CapIncreaseBannerViewStatus::failure, KVLocalizedString("dealcap_update_failed_all"),
                                   std::nullopt);
      break;
    case ViewConfiguration::notKnown:
      // This banner status also serves the next two cases, so only the texts and
      // viewConfiguration_ tell the three apart.
      bannerView_->setupWithStatus(CapIncreaseBannerViewStatus::unknown, KVLocalizedString("dealcap_update_unknown"),
                                   KVLocalizedString("dealcap_update_unknown_retry"));
      break;
    case ViewConfiguration::changedElsewhere:
      bannerView_->setupWithStatus(CapIncreaseBannerViewStatus::unknown, KVLocalizedString("dealcap_update_changed"),
                                   KVLocalizedString("dealcap_update_changed_detail"));
      break;
    case ViewConfiguration::earlierUpdateMade:
      bannerView_->setupWithStatus(CapIncreaseBannerViewStatus::unknown, KVLocalizedString("dealcap_update_earlier"),
                                   KVLocalizedString("dealcap_update_earlier_detail"));
      break;
  }
  // The title and actionButtonTapped both ask closes(), so the button cannot say one thing and do
  // the other.
  actionButton_->setTitle(KVLocalizedString(closes() ? "dealcap_increase_done_action" : "error_request_fail_retry_action"));
  // Needed because capDO_ was replaced above and the number of rows may have changed.
  tableView_->reloadData();
}

void CapIncreaseResultViewController::actionButtonTapped() {
  if (!delegate_) return;
  if (closes()) {
    delegate_->didTapDone();
  } else {
    delegate_->didTapRetry();
  }
}

// A new ViewConfiguration counts as retry unless it is added here.
bool CapIncreaseResultViewController::closes() const {
  return viewConfiguration_ == ViewConfiguration::success || viewConfiguration_ == ViewConfiguration::changedElsewhere ||
         viewConfiguration_ == ViewConfiguration::earlierUpdateMade;
}

int CapIncreaseResultViewController::numberOfRows(ui::TableView&, int) {
  // One extra row for the deal title on top: three options make four rows. Without data there is
  // no deal row either.
  return capDO_ ? static_cast<int>(capDO_->options().size()) + 1 : 0;
}

std::optional<double> CapIncreaseResultViewController::heightForRow(ui::TableView&, ui::IndexPath p) {
  return p.row == 0 ? CapIncreaseDealTableViewCell::kHeight : CapIncreaseOptionTableViewCell::kHeight;
}

std::shared_ptr<ui::TableViewCell> CapIncreaseResultViewController::cellForRow(ui::TableView& t, ui::IndexPath p) {
  if (!capDO_) return nullptr;
  if (p.row == 0) {
    auto cell = std::dynamic_pointer_cast<CapIncreaseDealTableViewCell>(t.dequeueReusableCell("ruid_dealResult", p));
    if (cell) cell->titlelLabel()->setText(capDO_->title());
    if (cell) cell->layoutIfNeeded();
    return cell;
  }
  // Row 1 is option 0. The bounds check covers a row asked for after the list became shorter.
  const auto index = static_cast<std::size_t>(p.row - 1);
  if (index >= capDO_->options().size()) return nullptr;
  const auto& option = capDO_->options()[index];
  // Counts the options left after filtering, so a deal with several options uses the single layout
  // when just one took part.
  const char* ruid = capDO_->options().size() == 1 ? "ruid_single_optionResult" : "ruid_optionResult";
  auto cell = std::dynamic_pointer_cast<CapIncreaseOptionTableViewCell>(t.dequeueReusableCell(ruid, p));
  if (!cell) return nullptr;
  cell->titlelLabel()->setText(option->title());
  if (option->increaseStatus() == IncreaseStatus::failed) {
    cell->setupFailed(*option);
  } else if (option->increaseStatus() == IncreaseStatus::unknown) {
    cell->setupUnknown(*option);
  } else if (option->increaseStatus() == IncreaseStatus::changed) {
    cell->setupChanged(*option);
  } else if (option->increaseStatus() == IncreaseStatus::earlier) {
    cell->setupEarlier(*option);
  } else if (option->increaseStatus() == IncreaseStatus::done) {
    cell->setupDone(*option);
  } else {
    // For a status without an outcome of its own. The empty delegate means the cell has nobody to
    // report a selection to.
    cell->setupEditable(*option, {});
  }
  // The outcome is shown, not edited.
  cell->selectedButton()->setHidden(true);
  cell->layoutIfNeeded();
  return cell;
}
