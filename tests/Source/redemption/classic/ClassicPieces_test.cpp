/*
 * Checks the smaller parts of the older redemption flow one at a time, from the name list below
 * the code field to the bill boxes, the chooser and the camera page. Most tests build a view
 * directly, call its methods and compare values, with small recording delegates in the place of
 * the owning screen. The camera tests instead run the real container on a navigation stack, hand
 * it barcodes as the scanner would, and follow the code through validation. There the stored
 * settings must be written before the container is opened.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/backend/model/KVManagedObject.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/Classic/KVAutoRedeemSwitch.h"
#include "Source/redemption/Classic/KVBillAddView.h"
#include "Source/redemption/Classic/KVCameraRedemptionViewController.h"
#include "Source/redemption/Classic/KVFlashModalViewController.h"
#include "Source/redemption/Classic/KVNameCompletionTextField.h"
#include "Source/redemption/Classic/KVNamePair.h"
#include "Source/redemption/Classic/KVSecCodeTextField.h"
#include "Source/redemption/Classic/KVTextRedemptionViewController.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/MTListOfActionsViewController.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "scanner/KXBarcode.h"
#include "scanner/KXScannerController.h"
#include "scanner/capture/KXMetadataObject.h"
#include "tests/Source/redemption/classic/ClassicRedemptionTestSupport.h"

namespace {

// Builds a search hit with its fields in declaration order. The names are plain C strings and must
// not be null, so a missing name is passed as "". The hash has no default, which makes each caller
// say whether the customer has one.
KVVoucherSearchHit hit(const char* code, const char* first, const char* last, std::optional<std::string> hash,
                       std::optional<std::string> email = std::nullopt) {
  return {std::string(code), std::move(email), std::string(first), std::string(last), std::move(hash)};
}

// Remembers what the field hands over.
class SelectionRecorder : public KVNameCompletionTextFieldDelegate {
 public:
  // The list is copied, so a selection can still be read after the field has dropped its
  // completions.
  void textFieldSelectedVouchers(KVNameCompletionTextField&, const std::vector<KVVoucherSearchHit>& vouchers) override {
    selections.push_back(vouchers);
  }
  std::vector<std::vector<KVVoucherSearchHit>> selections;
};

TEST(KVNamePairTest, OneLineNameAndEquality) {
  EXPECT_EQ(KVNamePair::namePairWithFirst("Maria", "Lopez", "h1").oneLineName(), "Maria Lopez");
  // A missing part leaves no stray blank before or after the other one.
  EXPECT_EQ(KVNamePair::namePairWithFirst(std::nullopt, "Lopez", "h1").oneLineName(), "Lopez");
  EXPECT_EQ(KVNamePair::namePairWithFirst("Maria", std::nullopt, "h1").oneLineName(), "Maria");
  // Only the hash decides: different names with the same hash are the same customer.
  EXPECT_EQ(KVNamePair::namePairWithFirst("A", "B", "h1"), KVNamePair::namePairWithFirst("C", "D", "h1"));
  // Two pairs without a hash are never equal, even with the same names. That keeps unidentified
  // customers on separate rows in the next test.
  EXPECT_FALSE(KVNamePair::namePairWithFirst("A", "B", std::nullopt) == KVNamePair::namePairWithFirst("A", "B", std::nullopt));
}

TEST(KVNameCompletionTextFieldTest, RowsByCustomerAndTheChosenCustomersVouchersOnly) {
  auto parent = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 500});
  auto field = KVNameCompletionTextField::create({0, 0, 300, 50});
  // The field needs its parent before awakeFromNib, since the room for the list is measured inside
  // it.
  parent->addSubview(field);
  field->awakeFromNib();
  EXPECT_DOUBLE_EQ(field->completionRowHeight(), 50);
  // The parent is 500 high and the field ends at 50, which leaves 450.
  EXPECT_DOUBLE_EQ(field->completionsMaxHeight(), 450);
  auto recorder = std::make_shared<SelectionRecorder>();
  field->setCompletionDelegate(recorder);
  // Six hits become five rows: A1 and A2 share the hash m1 and merge, while C1 and C2 have none
  // and stay apart.
  field->setVoucherCompletions(std::vector<KVVoucherSearchHit>{
      hit("A1", "Maria", "Lopez", "m1"), hit("A2", "Maria", "Lopez", "m1"),  // one customer, two vouchers
      hit("B1", "Maria", "Lopez", "m2"),                                      // another customer, same name
      hit("C1", "Zoe", "Adams", std::nullopt), hit("C2", "Zoe", "Adams", std::nullopt),  // no hash: a row each
      hit("D1", "", "Kent", "k1")});
  std::vector<std::string> rows;
  for (const auto& pair : *field->completions()) rows.push_back(pair.oneLineName());
  // Rows are sorted by the name as shown, not by surname: "Zoe Adams" comes last, and the empty
  // first name puts "Kent" under K.
  EXPECT_EQ(rows, (std::vector<std::string>{"Kent", "Maria Lopez", "Maria Lopez", "Zoe Adams", "Zoe Adams"}));
  ASSERT_TRUE(field->tableView());
  // The list starts at the field's lower edge, and five rows of 50 make 250, below the maximum of
  // 450.
  EXPECT_EQ(field->tableView()->frame(), (ui::Rect{0, 50, 300, 250}));
  // The field is only 50 high, so y = 120 lies outside its own bounds. Without this answer a tap
  // on a row would miss the list.
  EXPECT_TRUE(field->pointInside({10, 120})) << "the list hanging below belongs to the field";
  // The list ends at 50 + 250 = 300, so y = 320 is outside.
  EXPECT_FALSE(field->pointInside({10, 320}));

  // The first "Maria Lopez" row is customer m1: both of that customer's vouchers, not m2's.
  field->tableView()->tapRow(ui::IndexPath::forRow(1, 0));
  ASSERT_EQ(recorder->selections.size(), 1u);
  std::vector<std::string> codes;
  for (const auto& voucher : recorder->selections[0]) codes.push_back(voucher.code.value_or(""));
  EXPECT_EQ(codes, (std::vector<std::string>{"A1", "A2"}));
  EXPECT_EQ(field->text(), "Maria Lopez");
  // The choice closes the list by removing the completions altogether.
  EXPECT_FALSE(field->voucherCompletions());

  // Without hash names the names decide.
  field->setVoucherCompletions(std::vector<KVVoucherSearchHit>{hit("C1", "Zoe", "Adams", std::nullopt),
                                                               hit("C2", "Zoe", "Adams", std::nullopt)});
  // Each hit has its own row here, yet a tap on one hands over both, because without a hash the
  // hits are matched by name.
  field->tableView()->tapRow(ui::IndexPath::forRow(0, 0));
  ASSERT_EQ(recorder->selections.size(), 2u);
  EXPECT_EQ(recorder->selections[1].size(), 2u);

  // Eight names of 50 under a maximum of 220: 220 high.
  std::vector<KVVoucherSearchHit> eight;
  // Every hit gets a hash of its own, h0 to h7, so none of them merge. Eight rows would need 400.
  for (int i = 0; i < 8; ++i) eight.push_back(hit("X", "Name", std::to_string(i).c_str(), "h" + std::to_string(i)));
  field->setCompletionsMaxHeight(220);
  field->setVoucherCompletions(eight);
  EXPECT_DOUBLE_EQ(field->tableView()->frame().height(), 220);
  // Emptied: no rows, no height.
  field->setVoucherCompletions(std::nullopt);
  // The table view itself stays and only its height goes to 0, so it can still be asked for its
  // frame.
  EXPECT_DOUBLE_EQ(field->tableView()->frame().height(), 0);
}

TEST(KVSecCodeTextFieldTest, TextStopsBeforeTheRightEdgeWhileThePlaceholderDoesNot) {
  auto field = KVTextField::create<KVSecCodeTextField>({0, 0, 300, 50});
  ASSERT_TRUE(field->leftView());
  EXPECT_DOUBLE_EQ(field->leftView()->frame().width(), 10);
  EXPECT_DOUBLE_EQ(field->rightView()->frame().width(), 45);
  EXPECT_EQ(field->layer()->borderColor(), UIColorMerchant::MTLightGrayColor());
  const ui::Rect text = field->textRectForBounds(field->bounds());
  const ui::Rect placeholder = field->placeholderRectForBounds(field->bounds());
  // Typed text gets 40 less width than the placeholder, so a long hint has more room than a long
  // code.
  EXPECT_DOUBLE_EQ(placeholder.width() - text.width(), 40);
  // Both rectangles are the same, so the text keeps its place when editing begins.
  EXPECT_EQ(field->editingRectForBounds(field->bounds()), text);
  field->focusedStyle();
  EXPECT_DOUBLE_EQ(field->rightView()->frame().width(), 45) << "the focused look keeps the spacers";
}

TEST(KVAutoRedeemSwitchTest, SegmentsAndLook) {
  auto control = KVAutoRedeemSwitch::create({0, 0, 200, 30});
  // The order matters: verify is the first segment and redeem the second.
  EXPECT_EQ(control->titles(), (std::vector<std::string>{KVLocalizedString("redemption_verify"), KVLocalizedString("redemption_redeem")}));
  EXPECT_DOUBLE_EQ(control->alpha(), 0.8);
  // Half of the height of 30, which gives fully rounded ends.
  EXPECT_DOUBLE_EQ(control->cornerRadius(), 15);
  EXPECT_EQ(control->sliderColor(), UIColorMerchant::MTGreenColor());
  EXPECT_EQ(control->labelTextColorInsideSlider(), ui::Color::white());
  EXPECT_EQ(control->labelTextColorOutsideSlider(), UIColorMerchant::MTDarkGrayColor());
  EXPECT_DOUBLE_EQ(control->labelMargin(), 3);
}

// The bill view over a stored USD voucher, with the screen as a recording delegate.
class BillDelegate : public KVBillAddViewDelegate {
 public:
  void willEditTotalBill(KVBillAddView&) override { ++totals; }
  void willEditTipBill(KVBillAddView&) override { ++tips; }
  std::shared_ptr<KVVoucher> voucherForUpdate() override { return voucher; }
  std::shared_ptr<KVVoucher> voucher;
  int totals = 0;
  int tips = 0;
};

class KVBillAddViewTest : public BackendSandboxFixture {};

TEST_F(KVBillAddViewTest, DigitsEnterAsCentsUpToNineCharacters) {
  // The voucher is a managed object and needs a current context to be inserted into, hence the
  // sandbox fixture.
  auto voucher = KVVoucher::insertInManagedObjectContext(*KVManagedObject::currentContext());
  ASSERT_TRUE(voucher);
  voucher->setCurrency("USD");
  auto view = KVBillAddView::create({0, 0, 300, 110});
  auto delegate = std::make_shared<BillDelegate>();
  delegate->voucher = voucher;
  // Nothing is edited until a box is chosen.
  view->insertText("5");
  view->setDelegate(delegate);
  // The first key press came without a delegate and this one comes with a delegate but no chosen
  // box. Neither may touch the voucher, whose amount stays unset instead of becoming 0.
  view->insertText("5");
  EXPECT_FALSE(voucher->amountSpent());
  view->billTotalAction();
  EXPECT_EQ(delegate->totals, 1);
  EXPECT_TRUE(view->editingTotalBill());
  EXPECT_EQ(view->totalBillView()->layer()->borderColor(), UIColorMerchant::MTGreenColor());
  EXPECT_EQ(view->tipBillView()->layer()->borderColor(), UIColorMerchant::MTLightGrayColor());
  // Each digit moves the amount one place to the left and fills the last: 1, 12, 123, 1234 cents.
  for (const char* digit : {"1", "2", "3", "4"}) view->insertText(digit);
  EXPECT_EQ(voucher->amountSpentValue(), 1234);
  EXPECT_EQ(view->totalBillAmountLabel()->text(), "$12.34");
  view->deleteBackward();
  // Deleting drops the last digit, so 1234 becomes 123, or $1.23.
  EXPECT_EQ(voucher->amountSpentValue(), 123);
  // "$1,234,567.89" would be too long; "$12,345.67" (10) too; "$1,234.56" (9) fits.
  voucher->setAmountSpentValue(123456);
  // The amount was set on the voucher behind the view's back. The view works from the voucher's
  // value at each key press, so 7 would give 1234567 cents.
  view->insertText("7");
  EXPECT_EQ(voucher->amountSpentValue(), 123456) << "a tenth character is refused";
  // A paste is a row of key presses, and non-digits are no amount.
  voucher->setAmountSpentValue(0);
  view->insertText("1a2");
  // 1 gives 1, the letter is skipped and 2 gives 12.
  EXPECT_EQ(voucher->amountSpentValue(), 12);
  // The tip, and delete on 0 stays 0.
  view->tipAction();
  EXPECT_TRUE(view->editingTip());
  // Only one box is edited at a time, so choosing the tip ends the editing of the total.
  EXPECT_FALSE(view->editingTotalBill());
  view->deleteBackward();
  EXPECT_EQ(voucher->tipAmountValue(), 0);
  EXPECT_EQ(view->tipBillAmountLabel()->text(), "$0.00");
}

// The scene registry is cleared on both sides, so the test neither sees what earlier tests
// registered nor leaves anything behind.
class ListOfActionsTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::Storyboard::clearRegistry(); }
  void TearDown() override { ui::Storyboard::clearRegistry(); }
};

TEST_F(ListOfActionsTest, PressesReachTheCallerEveryTime) {
  std::vector<std::string> pressed;
  auto chooser = MTListOfActionsViewController::initWithTitle("Title", "Pick one", {"b@example.com", "a@example.com"},
                                                              [&pressed](const std::string& text) { pressed.push_back(text); });
  ASSERT_TRUE(chooser);
  chooser->view()->setFrame({0, 0, 320, 480});
  chooser->view()->layoutIfNeeded();
  EXPECT_EQ(chooser->title(), "Title");
  EXPECT_EQ(chooser->subtitleLabel()->text(), "Pick one");
  EXPECT_EQ(chooser->subtitleLabel()->textColor(), UIColorMerchant::MTDarkGrayColor());
  EXPECT_EQ(chooser->collectionView()->numberOfItems(0), 2);
  auto size = chooser->sizeForItem(*chooser->collectionView(), ui::IndexPath::forItem(0, 0));
  ASSERT_TRUE(size);
  EXPECT_DOUBLE_EQ(size->height, 60);
  chooser->collectionView()->tapItem(ui::IndexPath::forItem(1, 0));
  chooser->collectionView()->tapItem(ui::IndexPath::forItem(1, 0));
  EXPECT_EQ(pressed, (std::vector<std::string>{"a@example.com", "a@example.com"}));

  // An empty list comes with an empty callback here, which is fine as there is no entry to press.
  auto empty = MTListOfActionsViewController::initWithTitle("Title", "Nothing", {}, {});
  ASSERT_TRUE(empty);
  empty->view()->setFrame({0, 0, 320, 480});
  empty->view()->layoutIfNeeded();
  EXPECT_EQ(empty->collectionView()->numberOfItems(0), 0);
}

// The camera page and the success screen inside the real container, with no camera attached.
class ClassicCameraTest : public ClassicRedemptionTest {
 protected:
  // Permission and scan mode are set before the container is pushed, so the page opens with both
  // in place. A missing camera page is recorded as a failure and returned as null, so callers
  // assert on it.
  std::shared_ptr<KVCameraRedemptionViewController> openCamera() {
    services::CameraAuthorization::shared().setStatus(services::CameraAuthorizationStatus::Authorized);
    setMode(KVRedemptionContainerViewController::kScanMode);
    openRedemption();
    auto camera = container_ ? container_->childIfCameraRedemption() : nullptr;
    EXPECT_TRUE(camera);
    return camera;
  }
  // Builds what the capture side would deliver. The corners describe the same square as the
  // bounds, from 10 to 110 on both axes, clockwise from the top left.
  static std::shared_ptr<KXBarcode> barcode(const char* type, const std::string& text) {
    KXMetadataObject object;
    object.type = type;
    object.stringValue = text;
    object.bounds = {10, 10, 100, 100};
    object.corners = {{10, 10}, {110, 10}, {110, 110}, {10, 110}};
    return KXBarcode::processMetadataObject(object);
  }
};

TEST_P(ClassicCameraTest, ScanModeSwitchByPlatformAndStoredMode) {
  // One row is one visit to the camera page. An empty storedScanMode means that nothing was chosen
  // before, and storedAfter is the mode the configuration reports once the page is open: 1 with
  // auto redeem, 2 with verify and 0 where no switch is shown.
  struct Case {
    const char* name;
    bool emea;
    std::optional<long> storedScanMode;
    bool switchShown;
    bool autoRedeem;
    const char* helpKey;
    long storedAfter;
  };
  const Case cases[] = {
      {"US, nothing stored", false, std::nullopt, true, true,
       "redemption_redemption_scan_place_barcode_inside_auto_redeem", 1},
      {"US, verify stored", false, 2, true, false, "redemption_redemption_scan_place_barcode_inside", 2},
      {"EMEA", true, std::nullopt, false, false, "redemption_redemption_scan_place_barcode_inside", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.emea) {
      logInLindenhof();
    } else {
      logInOwner();
    }
    // A null value clears the key, so the mode of the pass before can't decide this one.
    KVBasicStore::setNilNumber(c.storedScanMode ? foundation::Json(*c.storedScanMode) : foundation::Json(), kLastRedemptionScanMode);
    KVBasicStore::setNilNumber(foundation::Json(true), kAutoredeemWarning);
    auto camera = openCamera();
    ASSERT_TRUE(camera);
    // The switch object exists in every case. Whether it is shown depends on its having been added
    // to a view.
    EXPECT_EQ(camera->scanModeSwitch()->superview() != nullptr, c.switchShown);
    EXPECT_EQ(camera->autoRedeem(), c.autoRedeem);
    // The page and its container each report the setting, and the two have to agree.
    EXPECT_EQ(container_->autoRedeem(), c.autoRedeem);
    EXPECT_EQ(camera->helpLabel()->text(), KVLocalizedString(c.helpKey));
    EXPECT_EQ(KVConfigurationManager::sharedMananger().redemptionScanMode(), c.storedAfter);
    EXPECT_TRUE(camera->flashButton()->isHidden()) << "no camera, no torch";
    EXPECT_TRUE(camera->prefersFloatingActionViewHidden());
    if (!c.emea && !c.storedScanMode) snapshot("camera-switch");
    // The old page is removed before the next pass logs in and stores its own mode, so each row
    // gets a newly built container.
    navigation_->popToRootViewController(false);
    container_.reset();
    settle();
  }
}

TEST_P(ClassicCameraTest, ScannedCodesGoToValidationWithTheirEvent) {
  logInLindenhof();
  auto camera = openCamera();
  ASSERT_TRUE(camera);
  ASSERT_TRUE(camera->barScanner());
  // A QR code of the voucher link: main code, customer code and deal.
  camera->scannerController(*camera->barScanner(), barcode(KXMetadataObjectTypeQRCode,
                                                          "https://kolvane.example/redeem/TEg3SzJQOVE=/NDgyMQ==/70412"));
  // The container holds the main code itself and not the link. It is set during the callback, as
  // nothing has waited in between.
  EXPECT_EQ(container_->tempMainCode(), "LH7K2P9Q");
  EXPECT_EQ(events("CODE_SCANNED"), (std::vector<TrackedEvent>{{"REDEMPTION", "CODE_SCANNED", std::string("QR"), 0}}));
  // A hidden progress display alone isn't enough, since it may not have appeared yet. A new screen
  // on top shows that validation has finished.
  answer([&] { return !KXProgressHUD::isVisible() && top() != container_; });
  EXPECT_EQ(labels("VALIDATE_RESULT"), std::vector<std::string>{"VALID"});
  const auto verifications = requestsTo("v2/DE/merchants/20001/verifications_multi");
  ASSERT_EQ(verifications.size(), 1u);
  // The body is a list with one entry per voucher, and this scan makes one entry.
  const auto entry = foundation::Json::parse(verifications[0].body)[0];
  EXPECT_EQ(entry.value("customerCode", ""), "4821");
  navigation_->popViewController(false);
  settle();

  // Another kind of code goes as it is.
  ga_->events.clear();
  camera = container_->childIfCameraRedemption();
  ASSERT_TRUE(camera);
  ASSERT_TRUE(camera->barScanner());
  camera->scannerController(*camera->barScanner(), barcode(KXMetadataObjectTypeCode39Code, "LH7K2P9Q"));
  EXPECT_EQ(labels("CODE_SCANNED"), std::vector<std::string>{"OTHER"});
  EXPECT_EQ(container_->tempMainCode(), "LH7K2P9Q");
  // Waits for the second validation to end before the fixture is torn down.
  answer([&] { return !KXProgressHUD::isVisible(); });
}

TEST_P(ClassicCameraTest, SuccessScreenWithoutAMessageSaysAllSet) {
  logInOwner();
  auto camera = openCamera();
  ASSERT_TRUE(camera);
  auto storyboard = ui::Storyboard::named(KVRedemptionScreens::kStoryboard);
  auto flash = std::dynamic_pointer_cast<KVFlashModalViewController>(
      storyboard->instantiateViewController(KVRedemptionScreens::kFlashScene));
  ASSERT_TRUE(flash);
  navigation_->pushViewController(flash, false);
  // Half a second on the manual clock lets the screen appear while its timer is still waiting.
  settle(0.5);
  EXPECT_EQ(flash->messageLabel()->text(), KVLocalizedString("success_success_all_set"));
  EXPECT_EQ(flash->messageLabel()->textColor(), UIColorMerchant::MTMediumGrayColor());
  ASSERT_TRUE(flash->dismissTimer());
  // This makes 2.1 seconds in all, by which time the timer has closed the screen and the container
  // is on top again.
  settle(1.6);
  EXPECT_EQ(top(), container_);
  // The screen closed by itself, so no click may be tracked.
  EXPECT_TRUE(labels("SUCCESS_KITTY_CLICK", "GENERAL").empty());
}

// The camera page and the success screen are also checked as both phone and tablet.
INSTANTIATE_TEST_SUITE_P(Idioms, ClassicCameraTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), classicIdiomLabel);

}  // namespace
