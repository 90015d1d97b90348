/*
 * Lists the e-mail addresses of one customer and reports the tapped one to the presenter. loadView
 * builds the views and makes the controller the list's data source and delegate; showEmails stores
 * the addresses and names, and the list callbacks read them by row index. customize writes the
 * title with the names stored at that moment, and its height then drives the layout of everything
 * below it. A tap sends the names and hash name back together with the chosen address.
 */
#include "Source/redemption/Redeem/MTVerifyEmailViewController.h"

#include <algorithm>

#include "Source/redemption/Redeem/MTVerifyEmailCell.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextStyle.h"
#include "platform/ui/View.h"

namespace {

constexpr double kTitleTop = 24;
constexpr double kIntroHeight = 22;

// A width of 500 already gets the large margin: 500 leaves 420 for the content, 499 leaves 459.
double marginFor(double width) { return width >= 500 ? 40 : 20; }

}  // namespace

void MTVerifyEmailViewController::loadView() {
  MTModuleViewController::loadView();
  auto root = view();
  titleLabel_ = std::make_shared<ui::Label>();
  // Zero means no line limit, so a long name wraps; viewDidLayoutSubviews measures the resulting
  // height.
  titleLabel_->setNumberOfLines(0);
  resultsIntroLabel_ = std::make_shared<ui::Label>();
  resultsLineView_ = std::make_shared<ui::View>();
  collectionViewLayout_ = std::make_shared<ui::CollectionViewFlowLayout>();
  collectionView_ = std::make_shared<ui::CollectionView>(ui::Rect{}, collectionViewLayout_);
  collectionView_->setBackgroundColor(ui::Color::white());
  // The identifier must be the one cellForItem dequeues with, and the factory must make the type
  // it casts to.
  collectionView_->registerCell(MTVerifyEmailCell::kReuseIdentifier, [] { return MTVerifyEmailCell::create(); });
  for (const auto& v : std::vector<std::shared_ptr<ui::View>>{titleLabel_, resultsIntroLabel_, resultsLineView_,
                                                              collectionView_}) {
    root->addSubview(v);
  }
  auto self = sharedAs<MTVerifyEmailViewController>();
  collectionView_->setDataSource(self);
  collectionView_->setDelegate(self);
}

void MTVerifyEmailViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  const ui::Rect bounds = view()->bounds();
  const double margin = marginFor(bounds.width());
  // Clamped because a view without a size yet would give 0 - 2 * 20 = -40.
  const double width = std::max(0.0, bounds.width() - 2 * margin);
  // The title is measured at the current width and pushes the rest down. A title 72 high puts the
  // intro at 24 + 72 + 30 = 126, the line at 154 and the list at 155.
  const double titleHeight = titleLabel_->sizeThatFits({width, 400}).height;
  titleLabel_->setFrame({margin, kTitleTop, width, titleHeight});
  const double introTop = kTitleTop + titleHeight + 30;
  resultsIntroLabel_->setFrame({margin, introTop, width, kIntroHeight});
  resultsLineView_->setFrame({margin, introTop + kIntroHeight + 6, width, 1});
  const double listTop = introTop + kIntroHeight + 7;
  // The list is wider than the labels by the row's text inset on both sides, so that text inset by
  // that much inside a row lines up with the labels above.
  collectionView_->setFrame({margin - MTRedeemUserCell::kTextInset, listTop, width + 2 * MTRedeemUserCell::kTextInset,
                             std::max(0.0, bounds.height() - listTop)});
}

void MTVerifyEmailViewController::localize() {
  setTitle(KVLocalizedString("redemption_redemption_title"));
  resultsIntroLabel_->setText(KVLocalizedUppercase(KVLocalizedString("redemption_verify_email")));
}

void MTVerifyEmailViewController::customize() {
  MTModuleViewController::customize();
  view()->setBackgroundColor(ui::Color::white());
  const auto font = UIFontRedemption1::MTLightFontWithSize(30);
  ui::TextAttributes plain;
  plain.font = font;
  plain.foregroundColor = UIColorMerchant::MTDarkGrayColor();
  ui::AttributedString title(KVLocalizedString("redemption_several_emails") + " ", plain);
  ui::TextAttributes name = plain;
  name.foregroundColor = UIColorMerchant::MTKolvaneGreenColor();
  // The name is appended as a second run in green. An absent part becomes empty, while the quotes
  // and the space between the parts stay.
  title.append(ui::AttributedString(KVFormat::format("'%@ %@'", {firstName_.value_or(""), lastName_.value_or("")}),
                                    name));
  titleLabel_->setFont(font);
  titleLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  titleLabel_->setAttributedText(title);
  resultsIntroLabel_->setFont(UIFontRedemption1::MTBoldFontWithSize(15));
  resultsIntroLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  resultsLineView_->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  collectionViewLayout_->minimumLineSpacing = 0;
  // New text and font can change the title's height, and with it each frame below.
  view()->setNeedsLayout();
}

void MTVerifyEmailViewController::willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation orientation,
                                                                            double duration) {
  MTModuleViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
  // The rows are as wide as the list, so sizes worked out before the rotation no longer fit.
  collectionViewLayout_->invalidateLayout();
}

void MTVerifyEmailViewController::showEmails(const std::vector<std::string>& emails,
                                             const std::optional<std::string>& firstName,
                                             const std::optional<std::string>& lastName,
                                             const std::optional<std::string>& hashName) {
  results_ = emails;
  firstName_ = firstName;
  lastName_ = lastName;
  hashName_ = hashName;
  // Before loadView there is no list; the data are kept and read once the list asks for them.
  if (collectionView_) collectionView_->reloadData();
}

int MTVerifyEmailViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(results_.size()); }

std::shared_ptr<ui::CollectionViewCell> MTVerifyEmailViewController::cellForItem(ui::CollectionView& collection,
                                                                                ui::IndexPath path) {
  auto cell = std::dynamic_pointer_cast<MTVerifyEmailCell>(
      collection.dequeueReusableCell(MTVerifyEmailCell::kReuseIdentifier, path));
  // An index outside the stored addresses leaves the cell's text alone instead of reading past the
  // end.
  if (cell && path.item() >= 0 && path.item() < static_cast<int>(results_.size())) {
    cell->setText(results_[static_cast<std::size_t>(path.item())]);
  }
  return cell;
}

void MTVerifyEmailViewController::didSelectItem(ui::CollectionView& collection, ui::IndexPath path) {
  // Done before the checks, so a tap that is then dropped leaves no row highlighted either.
  collection.deselectItem(path, false);
  // A dropped tap is neither tracked nor passed on. isUnsafeAction comes last and is asked just
  // for a row that exists.
  if (path.item() < 0 || path.item() >= static_cast<int>(results_.size()) || isUnsafeAction()) return;
  Tracking::GASendEventWithCategory("REDEMPTION", "BY_NAME_DUPLICATION_CLICK");
  if (auto presenter = this->presenter()) {
    // Names and hash name go back as showEmails received them; the address alone is the merchant's
    // choice.
    presenter->eventValidateWithFirstName(firstName_, lastName_, results_[static_cast<std::size_t>(path.item())],
                                          hashName_);
  }
}

std::optional<ui::Size> MTVerifyEmailViewController::sizeForItem(ui::CollectionView& collection, ui::IndexPath) {
  return ui::Size{collection.bounds().width(), MTVerifyEmailCell::kRowHeight};
}

std::optional<ui::EdgeInsets> MTVerifyEmailViewController::insetForSection(ui::CollectionView&, int) {
  return ui::EdgeInsets{};
}

// Agrees with the spacing customize sets on the layout object.
std::optional<double> MTVerifyEmailViewController::minimumLineSpacing(ui::CollectionView&, int) { return 0; }
