#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/Classic/KVAutoRedeemSwitch.h"
#include "Source/redemption/Classic/KVBillAddView.h"
#include "Source/redemption/Classic/KVCameraRedemptionViewController.h"
#include "Source/redemption/Classic/KVFlashModalViewController.h"
#include "Source/redemption/Classic/KVMultiRedemptionTableViewCell.h"
#include "Source/redemption/Classic/KVMultiRedemptionViewController.h"
#include "Source/redemption/Classic/KVTextRedemptionViewController.h"
#include "Source/redemption/Classic/KVValidatedBillUpdateViewController.h"
#include "Source/redemption/Classic/KVValidatedBillViewController.h"
#include "Source/redemption/Classic/KVValidatedValidViewController.h"
#include "Source/redemption/Classic/KVVoucherViewController.h"
#include "Source/redemption/KVRedemptionController.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "scanner/KXScannerController.h"
#include "scanner/capture/KXImageSequenceDevice.h"
#include "tests/Source/redemption/classic/ClassicRedemptionTestSupport.h"
#include "tests/scanner/ScannerTestSupport.h"

// The older flow at the counter: what the merchant chose on the camera screen, the bill and tip
// typed after a redemption, the camera's own troubles and codes no back end issues.

namespace {

using Camera = services::CameraAuthorizationStatus;
using scannertest::GatedCamera;
using scannertest::TempFolder;
using ZXing::BarcodeFormat;

constexpr const char* kLookUp = "v2/merchant_vouchers";
constexpr const char* kCounterSearch = "v2/merchants/10001/vouchers/search";
constexpr const char* kCounterRedeemableUuid = "5a1f0c3e-0001-4b6e-8c1a-000001000101";  // BDB-1001-REDM

std::string counterRedemptionPath(const std::string& uuid) {
  return "v2/merchant_vouchers/vouchers/" + uuid + "/redemption";
}

// A camera that is there but does not open (busy in another application, or broken); whether
// the person allowed the camera is its own answer.
class UnopenableCamera : public KXCaptureDevice {
 public:
  explicit UnopenableCamera(bool allowed) : allowed_(allowed) {}
  std::string uniqueID() const override { return "busy"; }
  std::string localizedName() const override { return "Busy camera"; }
  KXCaptureDevicePosition position() const override { return KXCaptureDevicePosition::Back; }
  KXCaptureDeviceCapabilities capabilities() const override { return {}; }
  foundation::Result<std::unique_ptr<KXFrameSource>> openFrameSource() override {
    return foundation::Error{"/dev/video0: Device or resource busy"};
  }
  bool isAccessible() override { return allowed_; }

 private:
  bool allowed_;
};

class ClassicCounterTest : public ClassicRedemptionTest {
 protected:
  void useCameras(std::vector<std::shared_ptr<KXCaptureDevice>> devices) {
    KXCaptureDevice::setDeviceProvider([devices] { return devices; });
  }
  std::shared_ptr<KVTextRedemptionViewController> openCodeScreen() {
    setMode(KVRedemptionContainerViewController::kCodeMode);
    openRedemption();
    auto text = container_ ? container_->childIfTextRedemption() : nullptr;
    EXPECT_TRUE(text);
    return text;
  }
  void dismissAlerts() {
    for (int i = 0; i < 4 && ui::Interaction::visibleAlert(); ++i) {
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(0));
      settle();
    }
    ASSERT_EQ(ui::Interaction::visibleAlert(), nullptr);
  }
  std::string alertTitle() const {
    auto alert = ui::Interaction::visibleAlert();
    return alert ? alert->title() : std::string();
  }
  // Taps a segment of the camera screen's switch where it is drawn.
  void tapSwitch(const std::shared_ptr<KVCameraRedemptionViewController>& camera, int index) {
    auto control = camera->scanModeSwitch();
    ui::Interaction::layout();
    const ui::Rect segment = control->segmentRect(index);
    const ui::Point centre{segment.x() + segment.width() / 2, segment.y() + segment.height() / 2};
    ASSERT_TRUE(ui::Interaction::tapAt(control->convertPointTo(centre, window_.get()), window_));
    settle(0.5);
  }
  // A code typed on the code screen and checked with Return: the result screen, or null.
  std::shared_ptr<KVValidatedValidViewController> checkedByKeys(const std::string& code) {
    EXPECT_TRUE(ui::Interaction::typeKeys(code));
    EXPECT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    answer([&] { return topAs<KVValidatedValidViewController>() != nullptr; });
    return topAs<KVValidatedValidViewController>();
  }
  // Tab pressed until `target` has the focus, ten times at the most; whether it has it.
  bool tabUntilFocused(const std::shared_ptr<ui::View>& target) {
    for (int i = 0; i < 10 && ui::Interaction::focusedView() != target; ++i) {
      if (!ui::Interaction::pressKey(ui::Key::Tab)) return false;
    }
    return ui::Interaction::focusedView() == target;
  }
  // The redeemed screen once it asks for the bill, or null.
  std::shared_ptr<KVValidatedBillViewController> billAskedFor() const {
    auto screen = topAs<KVValidatedBillViewController>();
    return screen && !screen->billView()->isHidden() ? screen : nullptr;
  }
  // Redeems a voucher from the code screen and lands on the bill update screen.
  std::shared_ptr<KVValidatedBillUpdateViewController> redeemAtOnce(const std::shared_ptr<KVTextRedemptionViewController>& text,
                                                                    const std::string& code) {
    EXPECT_TRUE(ui::Interaction::type(code));
    EXPECT_TRUE(ui::Interaction::tap(text->quickRedeemButton()));
    answer([&] { return topAs<KVValidatedBillUpdateViewController>() != nullptr || ui::Interaction::visibleAlert(); });
    return topAs<KVValidatedBillUpdateViewController>();
  }
};

// Switching to "Verify" while the camera shows: the next scan is validated and not redeemed.
TEST_P(ClassicCounterTest, VerifyChosenWhileTheCameraShowsOnlyValidatesTheScan) {
  logInOwner();
  TempFolder frames("verify");
  scannertest::writePNG(frames / "1.png", {{BarcodeFormat::QRCode, "BDB-1001-REDM", 640, 360, 6}});
  auto lens = std::make_shared<GatedCamera>(scannertest::cameraPlaying(frames, KXCaptureDevicePosition::Back));
  useCameras({lens});
  services::CameraAuthorization::shared().setStatus(Camera::Authorized);
  setMode(KVRedemptionContainerViewController::kScanMode);
  openRedemption();
  auto camera = container_->childIfCameraRedemption();
  ASSERT_TRUE(camera);
  // The first visit redeems on scan and says so once.
  EXPECT_EQ(alertTitle(), KVLocalizedString("redemption_auto_redeem_message_header_us"));
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
  settle();
  ASSERT_TRUE(camera->autoRedeem());
  ASSERT_TRUE(camera->barScanner() && camera->barScanner()->isSessionRunning());

  tapSwitch(camera, KVAutoRedeemSwitch::kVerifyIndex);
  EXPECT_FALSE(camera->autoRedeem());
  EXPECT_EQ(KVConfigurationManager::sharedMananger().redemptionScanMode(), 2);
  EXPECT_EQ(camera->helpLabel()->text(), KVLocalizedString("redemption_redemption_scan_place_barcode_inside"));

  const std::size_t before = clientRequestCount();
  lens->letPicturesThrough();
  answer([&] { return topAs<KVValidatedValidViewController>() || topAs<KVValidatedBillUpdateViewController>(); });
  settle();
  EXPECT_TRUE(topAs<KVValidatedValidViewController>()) << "the valid screen, not the bill after a redemption";
  EXPECT_EQ(requestsTo(kLookUp).size(), 1u);
  EXPECT_TRUE(requestsTo(counterRedemptionPath(kCounterRedeemableUuid)).empty()) << "nothing redeemed";
  EXPECT_EQ(clientRequestCount(), before + 1);
  EXPECT_TRUE(labels("REDEEM_CLICK").empty());
  EXPECT_EQ(labels("CODE_SCANNED"), std::vector<std::string>{"QR"});
}

// The one-time "redeem on scan" notice covers the camera: a code read under it is not acted on,
// and the next read after it is dismissed follows the mode in force.
TEST_P(ClassicCounterTest, ACodeReadUnderTheRedeemOnScanNoticeIsIgnored) {
  logInOwner();
  TempFolder frames("notice");
  scannertest::writePNG(frames / "1.png", {{BarcodeFormat::QRCode, "BDB-1001-REDM", 640, 360, 6}});
  KXImageSequenceDevice::Options looping;
  looping.loop = true;
  looping.frameInterval = 0.02;
  auto pictures = KXImageSequenceDevice::withFolder(frames.path().string(), looping);
  auto lens = std::make_shared<GatedCamera>(pictures);
  useCameras({lens});
  services::CameraAuthorization::shared().setStatus(Camera::Authorized);
  setMode(KVRedemptionContainerViewController::kScanMode);
  openRedemption();
  auto camera = container_->childIfCameraRedemption();
  ASSERT_TRUE(camera);
  ASSERT_EQ(alertTitle(), KVLocalizedString("redemption_auto_redeem_message_header_us"));
  const std::size_t before = clientRequestCount();
  lens->letPicturesThrough();
  // Several pictures of the code have been read (each one's code handed on before the next is
  // taken) while the notice shows.
  ASSERT_TRUE(waitFor([&] {
    foundation::RunLoop::main().drain();
    return pictures->framesDelivered() >= 4;
  }));
  foundation::RunLoop::main().drain();
  settle();
  EXPECT_EQ(clientRequestCount(), before) << "no request under the notice";
  EXPECT_TRUE(labels("CODE_SCANNED").empty());
  EXPECT_EQ(alertTitle(), KVLocalizedString("redemption_auto_redeem_message_header_us"));
  ASSERT_TRUE(camera->barScanner() && camera->barScanner()->isSessionRunning()) << "the camera keeps reading";

  // Dismissed: the next read follows the mode in force, here redeem on scan, once.
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
  answer([&] { return topAs<KVValidatedBillUpdateViewController>() != nullptr; });
  EXPECT_EQ(requestsTo(counterRedemptionPath(kCounterRedeemableUuid)).size(), 1u) << "redeemed once, after the notice";
  EXPECT_EQ(labels("CODE_SCANNED"), std::vector<std::string>{"QR"});
}

// 2-5-0-0 on a stored tip of $2.50 (the edit after an already-made redemption) is $25.00.
// Tab and Return go from the bill to the tip, and from the tip on to Done, which sends.
TEST_P(ClassicCounterTest, BillAndTipTypedOverStoredAmountsMoveOnWithTabAndReturn) {
  struct Case {
    const char* name;
    const char* next;  // "tab" or "return", from the bill to the tip
  };
  const Case cases[] = {{"Tab", "tab"}, {"Return", "return"}};
  logInOwner();
  KVBasicStore::setNilNumber(foundation::Json(1), kLastRedemptionKeyboard);  // the full keyboard for codes
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  const char* codes[] = {"BDB-1001-REDM", "BDB-1003-REDM"};
  const char* uuids[] = {kCounterRedeemableUuid, "5a1f0c3e-0003-4b6e-8c1a-000001000103"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    auto update = redeemAtOnce(text, codes[i]);
    ASSERT_TRUE(update);
    auto voucher = update->voucher();
    ASSERT_TRUE(voucher);
    // A bill of $0.10 and a tip of $2.50 already stored with the voucher.
    voucher->setAmountSpentValue(10);
    voucher->setTipAmountValue(250);
    ASSERT_TRUE(ui::Interaction::tap(update->billView()->totalBillView()));
    EXPECT_EQ(ui::Application::shared().keyboard().type(), ui::KeyboardType::NumberPad);
    ASSERT_TRUE(ui::Interaction::type("4250"));
    if (std::string(c.next) == "tab") {
      ASSERT_TRUE(ui::Application::shared().keyboard().pressTab());
    } else {
      ASSERT_TRUE(ui::Interaction::pressReturn());
    }
    EXPECT_TRUE(update->billView()->editingTip());
    EXPECT_EQ(update->billView()->tipBillAmountLabel()->text(), "$2.50") << "the stored tip shows";
    ASSERT_TRUE(ui::Interaction::type("2500"));
    settle();
    EXPECT_EQ(update->billView()->totalBillAmountLabel()->text(), "$42.50");
    EXPECT_EQ(update->billView()->tipBillAmountLabel()->text(), "$25.00");
    EXPECT_TRUE(requestsTo(counterRedemptionPath(uuids[i])).size() == 1u) << "only the redemption so far";
    // From the tip: Tab moves on to Done (the keyboard goes, nothing is sent until it is
    // pressed); Return presses it.
    if (std::string(c.next) == "tab") {
      ASSERT_TRUE(ui::Application::shared().keyboard().pressTab());
      settle();
      EXPECT_FALSE(ui::Application::shared().keyboard().isVisible());
      EXPECT_EQ(requestsTo(counterRedemptionPath(uuids[i])).size(), 1u);
      EXPECT_EQ(ui::Interaction::focusedView(), update->primaryButton());
      ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    } else {
      ASSERT_TRUE(ui::Interaction::pressReturn());
    }
    answer([&] { return requestsTo(counterRedemptionPath(uuids[i])).size() == 2u; });
    const auto edit = requestsTo(counterRedemptionPath(uuids[i])).back();
    EXPECT_EQ(edit.method, "PUT");
    const auto body = foundation::Json::parse(edit.body, nullptr, false);
    EXPECT_EQ(body.value("totalBill", foundation::Json()), foundation::Json(4250)) << edit.body;
    EXPECT_EQ(body.value("totalTip", foundation::Json()), foundation::Json(2500)) << edit.body;
    // The success screen closes by itself.
    answer([&] { return !KXProgressHUD::isVisible(); });
    EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr);
    for (int wait = 0; wait < 5 && top() != container_; ++wait) settle(1);
    ASSERT_EQ(top(), container_);
    // Back at the code field: the keyboard is the field's own, not the number pad of the amounts.
    EXPECT_TRUE(text->securityCodeTextField()->isFirstResponder());
    EXPECT_EQ(text->securityCodeTextField()->keyboardType(), ui::KeyboardType::Default);
    EXPECT_EQ(ui::Application::shared().keyboard().type(), ui::KeyboardType::Default);
  }
}

// A customer's voucher redeemed with the desktop keyboard alone: the name typed, Down and Return
// take the name found, Tab reaches a voucher's button and Return presses it; the bill and the
// tip typed with Tab between them, and Return on the tip presses "Done".
TEST_P(ClassicCounterTest, ByNameWithBillAndTipOnTheKeyboardAlone) {
  using ui::Interaction;
  using ui::Key;
  logInOwner();
  setByName(true);
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  ASSERT_TRUE(Interaction::typeKeys("brooks"));
  answer([&] { return !text->searchActivityIndicator()->isAnimating(); });
  ASSERT_TRUE(text->securityCodeTextField()->tableView()) << "the names found";
  ASSERT_TRUE(Interaction::pressKey(Key::Down));
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  settle();
  EXPECT_EQ(alertTitle(), "") << "the name is not sent as a code";
  auto multi = topAs<KVMultiRedemptionViewController>();
  ASSERT_TRUE(multi);
  answer([&] { return multi->pendingValidations() == 0; });
  // Tab on to the first card whose button redeems.
  std::shared_ptr<KVMultiRedemptionTableViewCell> chosen;
  for (int i = 0; i < 30 && !chosen; ++i) {
    ASSERT_TRUE(Interaction::pressKey(Key::Tab));
    const auto focused = Interaction::focusedView();
    for (int row = 0; row < multi->tableView()->numberOfRows(0); ++row) {
      auto cell = std::dynamic_pointer_cast<KVMultiRedemptionTableViewCell>(
          multi->tableView()->cellForRow(ui::IndexPath::forRow(row, 0)));
      if (cell && focused == cell->actionButton() && cell->actionButton()->isEnabled()) chosen = cell;
    }
  }
  ASSERT_TRUE(chosen) << "Tab reaches a voucher's button";
  const std::string code = chosen->securityCodeLabel()->text();
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  answer([&] { return topAs<KVValidatedBillUpdateViewController>() != nullptr; });
  auto update = topAs<KVValidatedBillUpdateViewController>();
  ASSERT_TRUE(update && update->voucher());
  EXPECT_EQ(update->voucher()->mainCode(), code);
  const std::string path = counterRedemptionPath(update->voucher()->identifier().value_or(""));
  ASSERT_EQ(requestsTo(path).size(), 1u) << "the redemption";
  // Tab to the bill (Return or Space starts typing it), then Tab to the tip.
  for (int i = 0; i < 20 && !update->billView()->editingTotalBill(); ++i) {
    if (Interaction::focusedView() == update->billView()->totalBillView()) {
      ASSERT_TRUE(Interaction::pressKey(Key::Space));
    } else {
      ASSERT_TRUE(Interaction::pressKey(Key::Tab));
    }
  }
  ASSERT_TRUE(update->billView()->editingTotalBill());
  ASSERT_TRUE(Interaction::typeKeys("4250"));
  ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  EXPECT_TRUE(update->billView()->editingTip());
  ASSERT_TRUE(Interaction::typeKeys("600"));
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  answer([&] { return requestsTo(path).size() == 2u; });
  const auto edit = requestsTo(path).back();
  EXPECT_EQ(edit.method, "PUT");
  const auto body = foundation::Json::parse(edit.body, nullptr, false);
  EXPECT_EQ(body.value("totalBill", foundation::Json()), foundation::Json(4250)) << edit.body;
  EXPECT_EQ(body.value("totalTip", foundation::Json()), foundation::Json(600)) << edit.body;
}

// A typed code redeemed with the desktop keyboard alone: Return checks it, Tab reaches "Redeem
// now" and Return presses it; digits typed on the bill's box (reached with Tab, not pressed
// first) go into the bill, Tab goes on to the tip, Return on the tip sends both.
TEST_P(ClassicCounterTest, ByCodeWithBillAndTipTypedOnTheBoxesTheKeyboardReaches) {
  using ui::Interaction;
  using ui::Key;
  logInOwner();
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  dismissAlerts();
  auto valid = checkedByKeys("BDB-1001-REDM");
  ASSERT_TRUE(valid);
  const std::string path = counterRedemptionPath(kCounterRedeemableUuid);
  EXPECT_TRUE(requestsTo(path).empty()) << "checked, not redeemed";
  ASSERT_TRUE(tabUntilFocused(valid->primaryButton())) << "Tab reaches the screen's button";
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  // The redeemed screen that follows asks for the bill.
  answer([&] { return requestsTo(path).size() == 1u && billAskedFor(); });
  ASSERT_EQ(requestsTo(path).size(), 1u) << "the redemption";
  ASSERT_TRUE(billAskedFor());
  auto bill = billAskedFor()->billView();
  ASSERT_TRUE(tabUntilFocused(bill->totalBillView())) << "Tab reaches the bill";
  ASSERT_TRUE(Interaction::typeKeys("4250"));
  EXPECT_TRUE(bill->editingTotalBill());
  ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  EXPECT_TRUE(bill->editingTip());
  ASSERT_TRUE(Interaction::typeKeys("500"));
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  answer([&] { return requestsTo(path).size() == 2u; });
  ASSERT_EQ(requestsTo(path).size(), 2u) << "the bill and tip";
  const auto edit = requestsTo(path).back();
  EXPECT_EQ(edit.method, "PUT");
  const auto body = foundation::Json::parse(edit.body, nullptr, false);
  EXPECT_EQ(body.value("totalBill", foundation::Json()), foundation::Json(4250)) << edit.body;
  EXPECT_EQ(body.value("totalTip", foundation::Json()), foundation::Json(500)) << edit.body;
}

// The ring is drawn on the box that takes the typing: Tab, Shift+Tab and Return hand the typing
// between the bill and the tip, and the ring goes with it at once.
TEST_P(ClassicCounterTest, TheFocusRingGoesWithTheTypingBetweenTheBillAndTheTip) {
  using ui::Interaction;
  using ui::Key;
  logInOwner();
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  dismissAlerts();
  auto valid = checkedByKeys("BDB-1001-REDM");
  ASSERT_TRUE(valid);
  ASSERT_TRUE(tabUntilFocused(valid->primaryButton()));
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  answer([&] { return billAskedFor() != nullptr; });
  ASSERT_TRUE(billAskedFor());
  auto bill = billAskedFor()->billView();
  ASSERT_TRUE(tabUntilFocused(bill->totalBillView()));
  const auto& keys = ui::Application::shared().keyFocus();
  // Where the ring is drawn: "bill", "tip", both or neither.
  auto ring = [&] {
    std::string where;
    if (keys.showsRing(*bill->totalBillView())) where += "bill";
    if (keys.showsRing(*bill->tipBillView())) where += where.empty() ? "tip" : "+tip";
    return where;
  };
  ASSERT_TRUE(Interaction::typeKeys("4250"));
  ASSERT_TRUE(bill->editingTotalBill());
  EXPECT_EQ(ring(), "bill");
  ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  ASSERT_TRUE(bill->editingTip());
  EXPECT_EQ(ring(), "tip") << "Tab";
  EXPECT_TRUE(Interaction::focusedView() == bill->tipBillView()) << "the focus is the tip's";
  ASSERT_TRUE(Interaction::pressKey(Key::Tab, ui::KeyModifier::Shift));
  ASSERT_TRUE(bill->editingTotalBill());
  EXPECT_EQ(ring(), "bill") << "Shift+Tab";
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  ASSERT_TRUE(bill->editingTip());
  EXPECT_EQ(ring(), "tip") << "Return";
  ASSERT_TRUE(Interaction::typeKeys("500"));
  EXPECT_EQ(ring(), "tip");
}

// The keyboard on screen follows the field that has it, also when the field changes its kind.
TEST_P(ClassicCounterTest, TheKeyboardKindFollowsTheFocusedField) {
  logInOwner();
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  EXPECT_EQ(ui::Application::shared().keyboard().type(), text->securityCodeTextField()->keyboardType());
  ASSERT_TRUE(ui::Interaction::tap(text->swapKeyboardButton()));
  EXPECT_EQ(ui::Application::shared().keyboard().type(), text->securityCodeTextField()->keyboardType());
  text->securityCodeTextField()->setKeyboardType(ui::KeyboardType::NumberPad);
  EXPECT_EQ(ui::Application::shared().keyboard().type(), ui::KeyboardType::NumberPad);
  text->securityCodeTextField()->setKeyboardType(ui::KeyboardType::Default);
  EXPECT_EQ(ui::Application::shared().keyboard().type(), ui::KeyboardType::Default);
  // The bill and tip screen's number pad does not stay with the field that follows it.
  text->securityCodeTextField()->resignFirstResponder();
  auto amounts = std::make_shared<KVValidatedBillUpdateViewController>();
  navigation_->pushViewController(amounts, false);
  settle();
  amounts->showKeyboard(true);
  EXPECT_EQ(ui::Application::shared().keyboard().type(), ui::KeyboardType::NumberPad);
  navigation_->popViewController(false);
  settle();
  text->securityCodeTextField()->becomeFirstResponder();
  EXPECT_EQ(ui::Application::shared().keyboard().type(), ui::KeyboardType::Default);
}

// Codes longer than any the back ends issue get the "does not exist" answer without a request,
// typed or scanned; a code of the longest length allowed is still asked for.
TEST_P(ClassicCounterTest, OverlongCodesAreRefusedBeforeAnyRequest) {
  logInOwner();
  setByName(false);
  // Dismissing an error prepares scanning; without a camera that is one alert, then code again.
  services::CameraAuthorization::shared().setStatus(Camera::Denied);
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  // What the back end answers for a code it does not know, for comparison.
  ASSERT_TRUE(ui::Interaction::type("NOPE0000"));
  ASSERT_TRUE(ui::Interaction::tap(text->validateButton()));
  answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
  const std::string title = ui::Interaction::visibleAlert()->title();
  const std::string message = ui::Interaction::visibleAlert()->message().value_or("");
  EXPECT_NE(message.find(KVLocalizedString("general_error_general_error_code_does_not_exist")), std::string::npos) << message;
  dismissAlerts();

  struct Case {
    std::size_t length;
    bool asked;
  };
  for (const Case c : {Case{KVRedemptionController::kMaxCodeLength, true}, Case{KVRedemptionController::kMaxCodeLength + 1, false},
                       Case{2000, false}}) {
    SCOPED_TRACE(c.length);
    ga_->events.clear();
    text->resetCodeTextField();
    text->securityCodeTextField()->becomeFirstResponder();
    const std::size_t before = requestsTo(kLookUp).size();
    ASSERT_TRUE(ui::Interaction::type(std::string(c.length, 'A')));
    ASSERT_TRUE(ui::Interaction::tap(text->validateButton()));
    answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
    EXPECT_EQ(requestsTo(kLookUp).size(), before + (c.asked ? 1 : 0));
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), title);
    EXPECT_EQ(alert->message().value_or(""), message);
    EXPECT_EQ(labels("VALIDATE_RESULT"), std::vector<std::string>{"NOT_FOUND"});
    dismissAlerts();
  }
}

TEST_P(ClassicCounterTest, AnOverlongScannedCodeIsRefusedBeforeAnyRequest) {
  logInOwner();
  KVBasicStore::setNilNumber(foundation::Json(2), kLastRedemptionScanMode);
  TempFolder frames("long");
  scannertest::writePNG(frames / "1.png", {{BarcodeFormat::QRCode, std::string(1500, '7'), 640, 360, 3}});
  auto lens = std::make_shared<GatedCamera>(scannertest::cameraPlaying(frames, KXCaptureDevicePosition::Back));
  useCameras({lens});
  services::CameraAuthorization::shared().setStatus(Camera::Authorized);
  setMode(KVRedemptionContainerViewController::kScanMode);
  openRedemption();
  ASSERT_TRUE(container_->childIfCameraRedemption());
  const std::size_t before = clientRequestCount();
  lens->letPicturesThrough();
  answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
  EXPECT_EQ(clientRequestCount(), before);
  EXPECT_EQ(labels("CODE_SCANNED"), std::vector<std::string>{"QR"});
  EXPECT_EQ(labels("VALIDATE_RESULT"), std::vector<std::string>{"NOT_FOUND"});
  EXPECT_NE(ui::Interaction::visibleAlert()->message().value_or("").find(
                KVLocalizedString("general_error_general_error_code_does_not_exist")),
            std::string::npos);
  if (auto scanner = container_->childIfCameraRedemption()->barScanner()) scanner->waitUntilCaptureIdle();
}

// The name search's spinner and the keyboard button follow the search's end, whichever way it
// ends: answered, or left behind by a code or a shorter text.
TEST_P(ClassicCounterTest, TheSearchSpinnerStopsWhenTheTextStopsBeingAName) {
  struct Case {
    const char* name;
    const char* word;
    const char* typed;
    int deleted;
  };
  const Case cases[] = {{"a digit makes it a code", "lop", "1", 0}, {"two letters are no name", "kim", "", 1}};
  logInOwner();
  // A search left behind may reach the stand-in late, in the next case or the next test: each
  // case searches its own word, and only this login's searches count.
  const auto searchesFor = [&](const std::string& word) {
    const auto words = searchedWords(kCounterSearch);
    return std::count(words.begin(), words.end(), word);
  };
  setByName(true);
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    text->resetCodeTextField();
    ASSERT_TRUE(ui::Interaction::type(c.word));
    EXPECT_TRUE(text->searchActivityIndicator()->isAnimating());
    EXPECT_TRUE(text->swapKeyboardButton()->isHidden());
    if (*c.typed) {
      ASSERT_TRUE(ui::Interaction::type(c.typed));
    }
    if (c.deleted) {
      ASSERT_TRUE(ui::Interaction::deleteBackward(c.deleted));
    }
    EXPECT_FALSE(text->searchActivityIndicator()->isAnimating());
    EXPECT_FALSE(text->swapKeyboardButton()->isHidden());
    // The search left behind ends without a word.
    settle(2);
    EXPECT_LE(searchesFor(c.word), 1);
    EXPECT_FALSE(text->searchActivityIndicator()->isAnimating());
    EXPECT_FALSE(text->swapKeyboardButton()->isHidden());
    EXPECT_FALSE(text->quickRedeemButton()->isHidden()) << "the code views";
  }
}

// Done after redeeming one of a customer's vouchers comes back to that customer's list, where
// the voucher shows as used and the others keep their places.
TEST_P(ClassicCounterTest, DoneAfterARedemptionFromACustomersListReturnsToTheList) {
  logInOwner();
  setByName(true);
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  ASSERT_TRUE(ui::Interaction::type("brooks"));
  answer([&] { return !text->searchActivityIndicator()->isAnimating(); });
  auto table = text->securityCodeTextField()->tableView();
  ASSERT_TRUE(table);
  table->tapRow(ui::IndexPath::forRow(0, 0));
  settle();
  auto multi = topAs<KVMultiRedemptionViewController>();
  ASSERT_TRUE(multi);
  answer([&] { return multi->pendingValidations() == 0; });
  ASSERT_EQ(multi->vouchers().size(), 3u);
  // The cards follow the order the customer's vouchers were found in.
  std::vector<std::string> found;
  for (const auto& hit : multi->voucherSearchArray()) found.push_back(hit.code.value_or(""));
  auto shownCodes = [&] {
    std::vector<std::string> codes;
    for (int row = 0; row < multi->tableView()->numberOfRows(0); ++row) {
      auto cell = std::dynamic_pointer_cast<KVMultiRedemptionTableViewCell>(
          multi->tableView()->cellForRow(ui::IndexPath::forRow(row, 0)));
      codes.push_back(cell ? cell->securityCodeLabel()->text() : "?");
    }
    return codes;
  };
  ui::Interaction::layout();
  EXPECT_EQ(shownCodes(), found);

  // The second card's voucher is the one redeemed.
  int tapped = -1;
  for (int row = 0; row < multi->tableView()->numberOfRows(0) && tapped < 0; ++row) {
    auto cell = std::dynamic_pointer_cast<KVMultiRedemptionTableViewCell>(
        multi->tableView()->cellForRow(ui::IndexPath::forRow(row, 0)));
    if (row >= 1 && cell && cell->actionButton()->isEnabled()) tapped = row;
  }
  ASSERT_GE(tapped, 0) << "a redeemable voucher after the first";
  auto cell = std::dynamic_pointer_cast<KVMultiRedemptionTableViewCell>(
      multi->tableView()->cellForRow(ui::IndexPath::forRow(tapped, 0)));
  const std::string code = cell->securityCodeLabel()->text();
  ASSERT_TRUE(ui::Interaction::tap(cell->actionButton()));
  answer([&] { return topAs<KVValidatedBillUpdateViewController>() != nullptr; });
  auto update = topAs<KVValidatedBillUpdateViewController>();
  ASSERT_TRUE(update && update->voucher());
  EXPECT_EQ(update->voucher()->mainCode(), code);
  ASSERT_TRUE(ui::Interaction::tap(update->primaryButton()));
  settle();
  EXPECT_EQ(top(), multi) << "back to the customer's vouchers";
  ui::Interaction::layout();
  EXPECT_EQ(shownCodes(), found) << "the cards keep their places";
  cell = std::dynamic_pointer_cast<KVMultiRedemptionTableViewCell>(
      multi->tableView()->cellForRow(ui::IndexPath::forRow(tapped, 0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->securityCodeLabel()->text(), code);
  EXPECT_EQ(cell->statusTitleLabel()->text(), KVLocalizedString("voucher_voucher_status_used"));
  EXPECT_FALSE(cell->actionButton()->isEnabled());
  snapshot("several-vouchers-after-done");
}

// Done with a bill after redeeming one of a customer's vouchers: the success screen, which shows
// no bar, gives way to the customer's list, which shows its own bar, title and back button.
TEST_P(ClassicCounterTest, TheCustomersListShowsItsBarAfterDoneWithABill) {
  logInOwner();
  setByName(true);
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  ASSERT_TRUE(ui::Interaction::type("brooks"));
  answer([&] { return !text->searchActivityIndicator()->isAnimating(); });
  auto table = text->securityCodeTextField()->tableView();
  ASSERT_TRUE(table);
  table->tapRow(ui::IndexPath::forRow(0, 0));
  settle();
  auto multi = topAs<KVMultiRedemptionViewController>();
  ASSERT_TRUE(multi);
  answer([&] { return multi->pendingValidations() == 0; });
  auto cell = firstRedeemableCard(multi);
  ASSERT_TRUE(cell) << "a redeemable voucher";
  ASSERT_TRUE(ui::Interaction::tap(cell->actionButton()));
  answer([&] { return topAs<KVValidatedBillUpdateViewController>() != nullptr; });
  auto update = topAs<KVValidatedBillUpdateViewController>();
  ASSERT_TRUE(update);
  ASSERT_TRUE(ui::Interaction::tap(update->billView()->totalBillView()));
  ASSERT_TRUE(ui::Interaction::type("1500"));
  ASSERT_TRUE(ui::Interaction::tap(update->primaryButton()));
  answer([&] { return topAs<KVFlashModalViewController>() != nullptr; });
  for (int wait = 0; wait < 5 && top() != multi; ++wait) settle(1);
  ASSERT_EQ(top(), multi) << "back to the customer's vouchers";
  ui::Interaction::layout();
  EXPECT_FALSE(navigation_->isNavigationBarHidden()) << "the list shows its bar";
  auto bar = navigation_->navigationBar();
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->isHidden());
  EXPECT_EQ(bar->topItem(), multi->navigationItem());
  EXPECT_EQ(multi->title(), KVLocalizedString("redemption_redeem"));
  ASSERT_TRUE(bar->backButton());
  ASSERT_TRUE(ui::Interaction::tap(bar->backButton())) << "the back button is there";
  settle();
  EXPECT_EQ(top(), container_) << "and takes the merchant back";
  snapshot("code-screen-after-the-customers-list");
}

// The camera tells why it shows nothing: a refused permission, no camera at all, a camera that
// does not open, a picture that cannot be read. The log names the cause, never the picture's
// content.
TEST_P(ClassicCounterTest, TheCameraTellsAClosedCameraFromAnUnreadablePicture) {
  struct Case {
    const char* name;
    const char* device;  // "refused", "none", "busy", "unreadable"
    const char* title;
    const char* logged;  // in the log, "" for nothing
  };
  const Case cases[] = {
      {"permission refused", "refused", "redemption_scan_camera_no_auth_title", ""},
      {"no camera at all", "none", "redemption_scan_no_camera_title", ""},
      {"a camera busy elsewhere", "busy", "redemption_scan_camera_unavailable_title", "Device or resource busy"},
      {"a picture that cannot be read", "unreadable", "redemption_scan_picture_unreadable_title", "broken.png"},
  };
  logInOwner();
  KVBasicStore::setNilNumber(foundation::Json(2), kLastRedemptionScanMode);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logLines_.clear();
    captureLog();
    TempFolder frames("problem");
    // Capitals only: the log names the picture's folder, whose name holds the process id and a
    // counter, and no window of the secret may be read there by chance.
    const std::string secret = "QZXJVWKPFQJZ";
    {
      std::ofstream broken(frames / "broken.png", std::ios::binary);
      broken << "\x89PNG\r\n\x1a\n" << secret;
    }
    const std::string device = c.device;
    if (device == "unreadable") {
      useCameras({scannertest::cameraPlaying(frames, KXCaptureDevicePosition::Back)});
    } else if (device == "none") {
      useCameras({});
    } else {
      useCameras({std::make_shared<UnopenableCamera>(device == "busy")});
    }
    services::CameraAuthorization::shared().reset();
    KXCaptureDevice::answerCameraPermissionFromDevice();
    setMode(KVRedemptionContainerViewController::kScanMode);
    openRedemption();
    EXPECT_EQ(alertTitle(), KVLocalizedString(c.title));
    const bool permission = device == "refused" || device == "none";
    EXPECT_EQ(container_->childIfCameraRedemption() != nullptr, !permission);
    if (*c.logged) {
      bool named = false;
      for (const auto& line : logLines_) named = named || line.find(c.logged) != std::string::npos;
      EXPECT_TRUE(named) << "the cause is logged";
    }
    // Not a word of what the file holds, not even the few bytes a decoder quotes.
    for (std::size_t at = 0; at + 4 <= secret.size(); ++at) expectNowhere(secret.substr(at, 4));
    if (ui::Interaction::visibleAlert()) {
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(0));
    }
    settle();
    EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << "said once";
    navigation_->popToRootViewController(false);
    container_.reset();
    settle();
  }
}

// Without the camera's permission the merchant hears it once while the screen is open: not again
// after an error alert, only when asking for the camera again with the mode button.
TEST_P(ClassicCounterTest, NoCameraAccessIsToldOncePerShowing) {
  logInOwner();
  services::CameraAuthorization::shared().setStatus(Camera::Denied);
  setMode(KVRedemptionContainerViewController::kScanMode);
  openRedemption();
  EXPECT_EQ(alertTitle(), KVLocalizedString("redemption_scan_camera_no_auth_title"));
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
  settle();
  auto text = container_->childIfTextRedemption();
  ASSERT_TRUE(text);
  // An error, dismissed: scanning is prepared again, without a second "No camera access".
  sandbox().script("GET", kLookUp, sandbox::Fault::withStatus(503));
  ASSERT_TRUE(ui::Interaction::type("BDB-1001-REDM"));
  ASSERT_TRUE(ui::Interaction::tap(text->validateButton()));
  answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
  EXPECT_NE(alertTitle(), KVLocalizedString("redemption_scan_camera_no_auth_title"));
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
  settle();
  EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr);
  EXPECT_TRUE(container_->childIfTextRedemption());
  // Back from a result screen: nothing either.
  container_->unwindToRedemption();
  settle();
  EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr);
  // Asking for the camera again: told again.
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(container_->modeButton()));
  settle();
  EXPECT_EQ(alertTitle(), KVLocalizedString("redemption_scan_camera_no_auth_title"));
}

INSTANTIATE_TEST_SUITE_P(Idioms, ClassicCounterTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), classicIdiomLabel);

// Escape goes back from each screen pushed over the counter's code screen, with the keyboard
// alone: the voucher's details, the result and the names' vouchers each go back one screen while
// the code screen below holds what was typed; the code screen keeps its typed text; a bill and a
// tip typed and not sent stay on their screen.
class ClassicEscapeTest : public ClassicCounterTest {
 protected:
  // Tab until the focused control says this (a bar item, a button).
  bool tabTo(const std::string& spoken) {
    for (int i = 0; i < 30; ++i) {
      if (!ui::Interaction::pressKey(ui::Key::Tab)) return false;
      auto focused = ui::Interaction::focusedView();
      if (focused && ui::KeyFocus::spokenText(*focused) == spoken) return true;
    }
    return false;
  }
  void escape() {
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Escape));
    settle(1);
  }
};

TEST_P(ClassicEscapeTest, EscapeGoesBackOverTheTypedCodeAndKeepsTypedAmounts) {
  using ui::Interaction;
  using ui::Key;
  logInOwner();
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  for (int i = 0; i < 4 && Interaction::visibleAlert(); ++i) {
    ASSERT_TRUE(Interaction::pressKey(Key::Return));
    settle();
  }
  ASSERT_TRUE(Interaction::typeKeys("BDB-1001-REDM"));
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  answer([&] { return topAs<KVValidatedValidViewController>() != nullptr; });
  auto valid = topAs<KVValidatedValidViewController>();
  ASSERT_TRUE(valid);
  settle(1);

  // The voucher's details, and back.
  ASSERT_TRUE(tabTo(KVLocalizedString("redemption_voucher"))) << "Tab reaches the bar's Voucher";
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  settle(1);
  ASSERT_TRUE(topAs<KVVoucherViewController>()) << "the voucher's details";
  escape();
  EXPECT_EQ(top(), valid) << "Escape on the details goes back to the result";
  // The result, and back to the code screen (which starts afresh as it shows again); a code
  // typed there stays on Escape.
  escape();
  EXPECT_EQ(top(), container_) << "Escape on the result goes back to the code screen";
  ASSERT_TRUE(Interaction::typeKeys("BDB-1001-REDM"));
  escape();
  EXPECT_EQ(top(), container_) << "the typed code is not dropped";
  EXPECT_EQ(text->securityCodeTextField()->text(), "BDB-1001-REDM");

  // Checked again and redeemed: the bill and tip typed stay on Escape, nothing is sent.
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  answer([&] { return topAs<KVValidatedValidViewController>() != nullptr; });
  valid = topAs<KVValidatedValidViewController>();
  ASSERT_TRUE(valid);
  ASSERT_TRUE(tabTo(valid->primaryButton()->currentTitle().value_or("")));
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  const std::string path = counterRedemptionPath(kCounterRedeemableUuid);
  answer([&] { return requestsTo(path).size() == 1u && billAskedFor(); });
  auto bill = billAskedFor();
  ASSERT_TRUE(bill);
  ASSERT_TRUE(tabUntilFocused(bill->billView()->totalBillView()));
  ASSERT_TRUE(Interaction::typeKeys("4250"));
  escape();
  EXPECT_EQ(top(), bill) << "typed amounts stay";
  EXPECT_EQ(bill->typedAmounts()->bill, 4250);
  EXPECT_EQ(requestsTo(path).size(), 1u) << "nothing sent";
}

// The vouchers of a name found: Escape goes back to the code screen, then from it.
TEST_P(ClassicEscapeTest, EscapeGoesBackFromANamesVouchersToTheTypedName) {
  using ui::Interaction;
  using ui::Key;
  logInOwner();
  setByName(true);
  auto text = openCodeScreen();
  ASSERT_TRUE(text);
  ASSERT_TRUE(Interaction::typeKeys("brooks"));
  answer([&] { return !text->searchActivityIndicator()->isAnimating(); });
  ASSERT_TRUE(Interaction::pressKey(Key::Down));
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  settle();
  auto multi = topAs<KVMultiRedemptionViewController>();
  ASSERT_TRUE(multi);
  answer([&] { return multi->pendingValidations() == 0; });
  ASSERT_FALSE(text->securityCodeTextField()->text().empty()) << "the name stays below";
  escape();
  EXPECT_EQ(top(), container_) << "Escape on the vouchers goes back to the code screen";
  EXPECT_EQ(alertTitle(), "");
  // With nothing typed, Escape leaves the code screen as its back button does.
  escape();
  EXPECT_EQ(top(), root_);
}

INSTANTIATE_TEST_SUITE_P(Idioms, ClassicEscapeTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), classicIdiomLabel);

}  // namespace
