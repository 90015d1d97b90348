/*
 * Tests the voucher detail cells, the filter row and section header, and the voucher detail screen
 * as real views, with recording delegates and a recording presenter around them. Amounts are typed
 * through simulated input, and the recorded calls are compared in order, since the sequence
 * matters as much as the values. The screen test feeds voucher data, amount reports and keyboard
 * notifications to the controller and follows its button, its bottom constraint and its presenter
 * calls. The clock is manual, so a test has to settle pending work before it looks at the result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Source/shell/module/MTClassRegistry.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/vouchers/Detail/VoucherDetailBillTotalTableViewCell.h"
#include "Source/vouchers/Detail/VoucherDetailStatusTableViewCell.h"
#include "Source/vouchers/Detail/VoucherDetailViewController.h"
#include "Source/vouchers/Filter/FilterOptionsSectionHeaderView.h"
#include "Source/vouchers/Filter/FilterOptionsTableViewCell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "tests/Source/vouchers/VouchersTestSupport.h"

using vouchers_test::L;

namespace {

// Only what the tests vary is a parameter; the rest is fixed. A bill or tip of std::nullopt means
// that none is stored, which differs from zero: without a stored bill the screen enables its
// button on the first report, whatever the amounts. The expired argument fills the last two flags
// alike.
std::shared_ptr<VoucherDetailDO> voucherDO(std::optional<std::int64_t> bill, std::optional<std::int64_t> tip,
                                           bool billSection = true, bool expired = false,
                                           std::optional<std::string> status = std::string("Redeemed")) {
  return std::make_shared<VoucherDetailDO>(std::string("73514417"), std::string("Ethan"), std::string("Clarke"),
                                           std::string("Pastry Box"), std::string("Box for four"), std::nullopt,
                                           std::int64_t{2800}, std::string("<p>Valid <b>weekdays</b>.</p>"),
                                           std::string("USD"), bill, tip, billSection, status, std::nullopt,
                                           std::nullopt, std::nullopt, expired, expired);
}

// All three callbacks write to one list, so their order relative to each other can be checked and
// not just their number.
class RecordingBillDelegate : public VoucherDetailBillTotalTableViewCellDelegate {
 public:
  void billSectionDataChanged(std::int64_t bill, std::int64_t tip) override {
    calls.push_back("changed " + std::to_string(bill) + " " + std::to_string(tip));
  }
  void billSectionRequiresUpdateBill(std::int64_t bill, std::int64_t tip) override {
    calls.push_back("update " + std::to_string(bill) + " " + std::to_string(tip));
  }
  void billSectionChangingEditing(bool editing) override { calls.push_back(editing ? "editing" : "not editing"); }
  std::vector<std::string> calls;
};

// Records events and does nothing else, so voucher data reaches the screen only when a test hands
// it over. The identifier is fixed at "v", and setting another has no effect.
class RecordingDetailPresenter : public MTAbstractPresenter, public VoucherDetailPresenterProtocol {
 public:
  std::optional<std::string> voucherUUID() const override { return std::string("v"); }
  void setVoucherUUID(const std::optional<std::string>&) override {}
  void eventViewReady() override { calls.push_back("ready"); }
  void eventViewDidReturn() override { calls.push_back("return"); }
  void eventExpandFinePrint(const std::shared_ptr<VoucherDetailDO>&) override { calls.push_back("expand"); }
  void eventUpdateBillTotal(std::int64_t bill, std::int64_t tip) override {
    calls.push_back("update " + std::to_string(bill) + " " + std::to_string(tip));
  }
  std::vector<std::string> calls;
};

class VoucherCellsTest : public ::testing::Test {
 protected:
  // The window is made after the resets, so that it belongs to the fresh application state.
  void SetUp() override {
    foundation::RunLoop::main().reset();
    foundation::RunLoop::main().useManualClock();
    ui::Application::shared().reset();
    window_ = ui::Window::create();
    window_->makeKeyAndVisible();
  }
  // The fixture's hold on the window is dropped before the application is reset. Observers and the
  // run loop are cleared last, so that nothing pending reaches the next test.
  void TearDown() override {
    window_.reset();
    ui::Application::shared().reset();
    foundation::NotificationCenter::defaultCenter().removeAllObservers();
    foundation::RunLoop::main().reset();
  }
  // Layout comes last so that it works on what the timers and the queued work have changed.
  void settle() {
    foundation::RunLoop::main().advance(1);
    foundation::RunLoop::main().drain();
    ui::Interaction::layout();
  }
  std::shared_ptr<ui::Window> window_;
};


TEST_F(VoucherCellsTest, BillCellMovesFocusAndReportsInOrder) {
  auto cell = VoucherDetailBillTotalTableViewCell::create();
  cell->setFrame({0, 0, 375, VoucherDetailBillTotalTableViewCell::kHeight});
  window_->addSubview(cell);
  auto delegate = std::make_shared<RecordingBillDelegate>();
  // With no stored amounts the labels show 0, while the currency still comes from the voucher.
  cell->setupWithVoucher(*voucherDO(std::nullopt, std::nullopt), delegate);
  EXPECT_EQ(cell->billAmountCurrencyLabel->amount(), 0);
  EXPECT_EQ(cell->billAmountCurrencyLabel->currency(), "USD");
  EXPECT_EQ(cell->billAmountCurrencyLabel->returnKeyType(), ui::ReturnKeyType::Next);
  EXPECT_EQ(cell->tipAmountCurrencyLabel->returnKeyType(), ui::ReturnKeyType::Send);
  EXPECT_EQ(cell->billTotalLabel->text(), L("voucher_search_total_bill"));

  // Puts the focus on the tip and then empties the record, so that only the move to the bill is
  // examined.
  cell->onTipLabelTapped();
  delegate->calls.clear();
  cell->onBillLabelTapped();  // from the tip to the bill: first nothing edits, then the bill
  // Stops the test here if fewer than two calls came in, because the next checks index the list.
  ASSERT_GE(delegate->calls.size(), 2u);
  EXPECT_EQ(delegate->calls[0], "not editing");
  EXPECT_EQ(delegate->calls[1], "editing");
  delegate->calls.clear();
  // Each digit is reported on its own: the bill goes from 0 to 1 and then to 12, with the tip
  // still 0. The first return moves the focus, so 3 goes to the tip and is reported as 12 and 3.
  // The second return ends editing and then sends both amounts.
  ASSERT_TRUE(ui::Interaction::type("12"));
  ASSERT_TRUE(ui::Interaction::pressReturn());  // return on the bill goes to the tip, nothing sent
  ASSERT_TRUE(ui::Interaction::type("3"));
  ASSERT_TRUE(ui::Interaction::pressReturn());
  // The combined state after each change: the bill stops while the tip still edits, then both stop.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"changed 1 0", "changed 12 0", "not editing", "editing", "editing",
                                                       "changed 12 3", "editing", "not editing", "not editing",
                                                       "update 12 3"}))
      << "the update comes after editing was reported as over";
  EXPECT_FALSE(cell->tipAmountCurrencyLabel->isFirstResponder());

  // A reload keeps what the merchant changed and refreshes the rest.
  cell->setupWithVoucher(*voucherDO(4275, 600), delegate);
  // Both amounts were typed, so neither 4275 nor 600 from the new data replaces them.
  EXPECT_EQ(cell->billAmountCurrencyLabel->amount(), 12);
  EXPECT_EQ(cell->tipAmountCurrencyLabel->amount(), 3);
  auto fresh = VoucherDetailBillTotalTableViewCell::create();
  fresh->setupWithVoucher(*voucherDO(4275, 600), nullptr);
  // The first tap comes before the cell is in a window and without a delegate, and must do no
  // harm. It is repeated once the cell is in the window, and typing follows that second tap.
  fresh->onBillLabelTapped();
  window_->addSubview(fresh);
  fresh->onBillLabelTapped();
  ASSERT_TRUE(ui::Interaction::type("9"));  // without a delegate typing still works
  EXPECT_EQ(fresh->billAmountCurrencyLabel->amount(), 9);
  // Typed amounts are kept one by one: the bill stays at 9, while the untouched tip takes the new
  // 200.
  fresh->setupWithVoucher(*voucherDO(100, 200), nullptr);
  EXPECT_EQ(fresh->billAmountCurrencyLabel->amount(), 9);
  EXPECT_EQ(fresh->tipAmountCurrencyLabel->amount(), 200);
}

// One cell is set up twice, as a reused cell would be, so the second setup also has to clear what
// the first one left behind.
TEST_F(VoucherCellsTest, StatusCellTextsByVoucher) {
  auto cell = VoucherDetailStatusTableViewCell::create();
  EXPECT_EQ(cell->finePrintLabel->text(), L("voucher_voucher_fineprint"));
  auto expired = voucherDO(std::nullopt, std::nullopt, false, true, std::string("Expired"));
  expired->formattedExpiredTipText = std::string("Keeps $28.00");
  cell->setupWithVoucher(*expired, nullptr);
  ASSERT_TRUE(cell->statusLabel->attributedText());
  EXPECT_EQ(cell->statusLabel->attributedText()->string(), "Expired") << "a caption without value has no trailing space";
  EXPECT_EQ(cell->statusLabel->attributedText()->attributesAt(0).foregroundColor, UIColorMerchant::MTRedColor());
  EXPECT_EQ(cell->redeemTextLabel->text(), "Keeps $28.00");
  // The voucher does have fine print, but finePrintExpanded is not set on it, so none is shown.
  // The second voucher sets the flag and gets the text.
  EXPECT_TRUE(cell->finePrintTextLabel->text().empty());
  cell->expandButtonTapped();  // no delegate: nothing

  // No status caption this time, only a date, which is the reverse of the voucher above.
  auto shown = voucherDO(std::nullopt, std::nullopt, true, false, std::nullopt);
  shown->formattedStatusDate = std::string("Dec 3, 2026");
  shown->finePrintExpanded = true;
  cell->setupWithVoucher(*shown, nullptr);
  EXPECT_FALSE(cell->statusLabel->attributedText()) << "a value without a caption shows nothing";
  EXPECT_TRUE(cell->redeemTextLabel->text().empty());
  ASSERT_TRUE(cell->finePrintTextLabel->attributedText());
  // The markup is gone from the shown string. Searching for the text at position 0, instead of
  // comparing the whole, allows for a line break that the conversion may leave at the end.
  EXPECT_EQ(cell->finePrintTextLabel->attributedText()->string().find("Valid weekdays."), 0u);
}

// The same row is set up three times, so each setup must also undo the hidden flags and distances
// of the one before.
TEST_F(VoucherCellsTest, FilterRowAndHeader) {
  auto row = FilterOptionsTableViewCell::create();
  FilterOptionsItemDO chosenCampaign(FilterOptionsValue::campaignsCustom, "Choose a campaign", "Weekend Brunch", "", true,
                                     "filter_custom_campaigns");
  // The custom campaign row has the disclosure image whether or not it is selected. A subtitle
  // that isn't empty is shown and moves the title up, to 3 from the top instead of 12. The second
  // argument sets where the divider starts: 0 for true, 16 for false.
  row->setup(chosenCampaign, true);
  EXPECT_FALSE(row->subtitleLabel->isHidden());
  EXPECT_FALSE(row->disclosureImageView->isHidden());
  EXPECT_FALSE(row->checkmarkImageView->isHidden());
  EXPECT_EQ(row->titleLabelTopConstraint, 3);
  EXPECT_EQ(row->dividerLineViewLeading, 0);
  EXPECT_EQ(row->accessibilityLabel(), "filter_custom_campaigns");
  FilterOptionsItemDO noCampaign(FilterOptionsValue::campaignsCustom, "Choose a campaign", "", "", false, "x");
  row->setup(noCampaign, false);
  EXPECT_TRUE(row->subtitleLabel->isHidden());
  EXPECT_FALSE(row->disclosureImageView->isHidden());
  EXPECT_TRUE(row->checkmarkImageView->isHidden());
  EXPECT_EQ(row->titleLabelTopConstraint, 12);
  EXPECT_EQ(row->dividerLineViewLeading, 16);
  // For any value but the custom campaign used above, this row's case stands: the subtitle stays
  // hidden even though a text is given, and so does the disclosure image.
  FilterOptionsItemDO status(FilterOptionsValue::voucherStatusSold, "Sold", "ignored", "", true, "vouchers_sold");
  row->setup(status, false);
  EXPECT_TRUE(row->subtitleLabel->isHidden());
  EXPECT_TRUE(row->disclosureImageView->isHidden());

  class Toggles : public FilterOptionsSectionHeaderViewDelegate {
   public:
    void toggleExpandCollapseSection(long section) override { sections.push_back(section); }
    std::vector<long> sections;
  };
  auto header = FilterOptionsSectionHeaderView::create();
  FilterOptionsSectionDO section(FilterAttributeName::timeRange, {}, "TIME RANGE", "Any time", "filter_time_range");
  header->setup(section, 1, false);
  // The first element of a rotation is the cosine of its angle: -1 for half a turn and 1 for none.
  // The tolerance covers rounding in the angle.
  EXPECT_NEAR(header->disclosureImageView->transform().a, -1, 1e-9) << "closed: half a turn";
  header->setup(section, 1, true);
  EXPECT_NEAR(header->disclosureImageView->transform().a, 1, 1e-9);
  EXPECT_EQ(header->accessibilityLabel(), "filter_time_range");
  header->toggleExpandCollapse();  // no delegate: nothing
  auto toggles = std::make_shared<Toggles>();
  // The header hands back the section index it got in setup, here 1, so the delegate can tell
  // which section was tapped.
  header->delegate = toggles;
  header->toggleExpandCollapse();
  EXPECT_EQ(toggles->sections, std::vector<long>{1});
}

// One screen goes through the whole sequence: data, amounts, keyboard, being covered and leaving.
// Each step relies on the state the steps before it left, so moving one changes what the later
// ones should see.
TEST_F(VoucherCellsTest, DetailScreenButtonAndKeyboard) {
  auto screen = std::make_shared<VoucherDetailViewController>();
  auto presenter = std::make_shared<RecordingDetailPresenter>();
  screen->setPresenter(presenter);
  // The screen is pushed on top of a root controller so that there is something to go back to at
  // the end.
  auto navigation = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
  window_->setRootViewController(navigation);
  navigation->pushViewController(screen, false);
  settle();
  EXPECT_EQ(presenter->calls, std::vector<std::string>{"ready"});
  // Until data arrives there are no rows, and the button is both hidden and disabled.
  EXPECT_EQ(screen->tableView()->numberOfRows(0), 0);
  EXPECT_TRUE(screen->updateButton()->isHidden());
  EXPECT_FALSE(screen->updateButton()->isEnabled());

  // Without the bill section there are two rows and no button, even though a tip is stored. With
  // it, the next data gives a third row and shows the button.
  screen->updateViewWithDO(voucherDO(std::nullopt, std::int64_t{100}, false));
  EXPECT_EQ(screen->tableView()->numberOfRows(0), 2);
  EXPECT_TRUE(screen->updateButton()->isHidden());
  screen->updateViewWithDO(voucherDO(std::nullopt, std::int64_t{100}));
  EXPECT_EQ(screen->tableView()->numberOfRows(0), 3);
  EXPECT_FALSE(screen->updateButton()->isHidden());
  screen->updateButtonPressed();  // no amounts reported yet: ignored
  // No stored bill: the first report enables the button, whatever the amounts.
  screen->billSectionDataChanged(0, 100);
  EXPECT_TRUE(screen->updateButton()->isEnabled());
  // New data sets new stored amounts to compare with and disables the button again.
  screen->updateViewWithDO(voucherDO(4275, 600));
  EXPECT_FALSE(screen->updateButton()->isEnabled());
  // The button follows the difference from the stored 4275 and 600: a tip of 700 enables it, and
  // going back to 600 disables it.
  screen->billSectionDataChanged(4275, 700);
  EXPECT_TRUE(screen->updateButton()->isEnabled());
  screen->billSectionDataChanged(4275, 600);
  EXPECT_FALSE(screen->updateButton()->isEnabled());
  screen->billSectionRequiresUpdateBill(4275, 600);  // return on the tip sends even unchanged amounts

  // Posts a keyboard notification with the frames and the duration in its user info. The screen is
  // expected to rise by the height of the frame, 216, and not by the 667 - 400 = 267 that its top
  // edge moves.
  auto keyboard = [](const char* name, double height) {
    foundation::UserInfo info;
    info[ui::kKeyboardFrameEndUserInfoKey] = ui::Rect{0, 400, 375, height};
    info[ui::kKeyboardFrameBeginUserInfoKey] = ui::Rect{0, 667, 375, height};
    info[ui::kKeyboardAnimationDurationUserInfoKey] = 0.25;
    foundation::NotificationCenter::defaultCenter().post(name, {}, info);
  };
  keyboard(ui::kKeyboardWillShowNotification, 216);
  settle();
  EXPECT_EQ(screen->bottomConstraint(), 216);
  // A second notification for the same keyboard must not add to the first, which would give 432.
  keyboard(ui::kKeyboardWillShowNotification, 216);
  settle();
  EXPECT_EQ(screen->bottomConstraint(), 216) << "raised once";
  // While this flag is set, a keyboard that hides does not lower the screen.
  screen->billSectionChangingEditing(true);
  keyboard(ui::kKeyboardWillHideNotification, 216);
  settle();
  EXPECT_EQ(screen->bottomConstraint(), 216) << "stays up while an amount is edited";
  screen->billSectionChangingEditing(false);
  foundation::NotificationCenter::defaultCenter().post(ui::kKeyboardWillHideNotification);  // no user info: ignored
  // With editing over and the user info present, this notification brings the constraint back to
  // 0.
  keyboard(ui::kKeyboardWillHideNotification, 216);
  settle();
  EXPECT_EQ(screen->bottomConstraint(), 0);

  // Shown again after another screen covered it, it still follows the keyboard.
  navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
  settle();
  keyboard(ui::kKeyboardWillShowNotification, 216);
  EXPECT_EQ(screen->bottomConstraint(), 0) << "not observed while covered";
  // Once the screen is back on top it observes the keyboard again, so the next notification raises
  // it from 0 to 216.
  navigation->popViewController(false);
  settle();
  keyboard(ui::kKeyboardWillShowNotification, 216);
  settle();
  EXPECT_EQ(screen->bottomConstraint(), 216);

  // The presenter here only records the event, so it is not the presenter that takes the screen
  // off the stack.
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(screen->navigationItem()->leftBarButtonItem()));
  settle();
  // The list covers the whole test. "ready" occurs once although the screen was shown twice, and
  // the early button press left no entry. The single update comes from the return on the tip.
  EXPECT_EQ(presenter->calls, (std::vector<std::string>{"ready", "update 4275 600", "return"}));
  EXPECT_EQ(navigation->topViewController(), navigation->viewControllers().front());
}

}  // namespace
