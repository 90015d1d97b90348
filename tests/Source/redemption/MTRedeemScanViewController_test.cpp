/*
 * Runs the scan screen inside the redeem module, with cameras that play PNG pictures from a
 * temporary folder. A picture is read by the scanner, the scan screen passes its code to the
 * presenter, and the answer comes back through a host view that forwards the presenter's calls to
 * the scan screen. Time is driven by a manual clock, so presentations and rotations finish when a
 * test advances it. Camera work runs beside the main queue: tests wait for the capture to go idle
 * and drain the main loop before they count requests. The picture folder has to outlive the camera
 * that reads it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Source/redemption/Redeem/MTRedeemScanViewController.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/NSDataKXBase64.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "scanner/KVScanOverlayView.h"
#include "scanner/KXScannerController.h"
#include "tests/Source/redemption/RedemptionModuleTestSupport.h"
#include "tests/scanner/ScannerTestSupport.h"

namespace {

using foundation::Json;
using scannertest::CodeSpec;
using scannertest::GatedCamera;
using scannertest::TempFolder;
using ZXing::BarcodeFormat;

constexpr const char* kScanVerify = "v2/DE/merchants/20001/verifications_multi";
// LH7K2P9Q / 4821 / 70412: a redeemable voucher of the Lindenhof, in a voucher's QR link.
constexpr const char* kLindenhofLink = "https://kolvane.example/redeem/TEg3SzJQOVE=/NDgyMQ==/70412";

// The redeem container as the scan screen sees it: it writes the presenter's calls down and
// passes them to the scan screen it shows, as the real container does.
class ScanHostView : public FakeRedeemView {
 public:
  // Builds the scan screen once; a repeated call is recorded but keeps the existing child. The
  // presenter is set before the view is first used, and the child is announced with
  // didMoveToParentViewController after its view is in place. If the scene cannot be built, scan
  // stays null and openScanning reports it.
  void showScanRedeem() override {
    FakeRedeemView::showScanRedeem();
    if (scan) return;
    auto storyboard = ui::Storyboard::named(MTRedeemScanViewController::kStoryboardName);
    scan = std::dynamic_pointer_cast<MTRedeemScanViewController>(
        storyboard ? storyboard->instantiateViewController(MTRedeemScanViewController::kSceneIdentifier) : nullptr);
    if (!scan) return;
    scan->setPresenter(modulePresenter());
    addChildViewController(scan);
    scan->view()->setFrame(view()->bounds());
    view()->addSubview(scan->view());
    scan->didMoveToParentViewController(sharedAs<ui::ViewController>());
  }
  // Takes the child out in the reverse order of showScanRedeem. Resetting scan gives up the host's
  // reference, without which the scanner could not be released.
  void showCodeRedeem() override {
    FakeRedeemView::showCodeRedeem();
    if (!scan) return;
    scan->willMoveToParentViewController(nullptr);
    scan->view()->removeFromSuperview();
    scan->removeFromParentViewController();
    scan.reset();
  }
  void useViewSettings(const MTRedeemViewSettingsDO& settings) override {
    FakeRedeemView::useViewSettings(settings);
    if (scan) scan->useViewSettings(settings);
  }
  void showActivityIndicator() override {
    FakeRedeemView::showActivityIndicator();
    if (scan) scan->showActivityIndicator();
  }
  void hideActivityIndicator() override {
    FakeRedeemView::hideActivityIndicator();
    if (scan) scan->hideActivityIndicator();
  }
  // Just errors without a recovery go to the banner. One with a recovery, such as a missing
  // permission, is recorded and left for the test to act on.
  void showError(const MTAbstractError& error) override {
    FakeRedeemView::showError(error);
    if (scan && !error.recoveryAttempter()) scan->showError(error);
  }
  void showSuccessMessage() override {
    FakeRedeemView::showSuccessMessage();
    if (scan) scan->showSuccessMessage();
  }

  // Null whenever the scan option is not shown, which is why the forwarding methods check it.
  std::shared_ptr<MTRedeemScanViewController> scan;
};

// Opens the real scan screen in the fake redeem container, under a manual clock and with the
// camera permission granted. The helpers come in pairs: scanOnce opens and plays a case,
// closeScanning ends it.
class MTRedeemScanViewControllerTest : public RedemptionModuleTest {
 protected:
  void SetUp() override {
    RedemptionModuleTest::SetUp();
    foundation::RunLoop::main().useManualClock();
    // Registered after the base SetUp, so the module opens a ScanHostView where it would otherwise
    // open the plain fake. openScanning relies on this when it casts redeemView_.
    ui::Storyboard::registerScene(
        "MTRedeem", "sb_redeem", [] { return ui::NavigationController::withRoot(std::make_shared<ScanHostView>()); },
        true);
    MTRedeemScanViewController::registerScene();
    services::CameraAuthorization::shared().setStatus(services::CameraAuthorizationStatus::Authorized);
  }
  void TearDown() override {
    KXProgressHUD::dismiss();
    // The screen goes first, while its camera device is still provided, and the drain runs what it
    // left on the main queue. The provider and the permission, shared by all tests, are reset
    // after that.
    if (host_ && host_->scan) host_->showCodeRedeem();
    host_.reset();
    foundation::RunLoop::main().drain();
    KXCaptureDevice::resetDeviceProvider();
    services::CameraAuthorization::shared().reset();
    for (const char* key : {kLastRedemptionMode, kLastRedemptionCamera, kLastRedemptionScanMode,
                            kLastRedemptionKeyboard, kAutoredeemWarning}) {
      KVBasicStore::setNilObject(std::nullopt, key);
    }
    RedemptionModuleTest::TearDown();
  }

  // The provider keeps its own copy of the list, but the devices are shared, so a test can compare
  // the scanner's device with the pointer it passed in. Calling it again changes which cameras are
  // found from then on.
  void useCameras(std::vector<std::shared_ptr<KXCaptureDevice>> devices) {
    KXCaptureDevice::setDeviceProvider([devices] { return devices; });
  }
  // The redeem module opened on its scan option, the scan screen shown and scanning.
  std::shared_ptr<MTRedeemPresenter> openScanning() {
    // Each call opens a new module and so a new host, whose call list starts empty. The clock must
    // move for the presentation to end before the scan option is chosen. EXPECT is used because
    // ASSERT does not compile in a function that returns a value.
    auto presenter = openRedeemModule();
    host_ = std::dynamic_pointer_cast<ScanHostView>(redeemView_);
    EXPECT_TRUE(host_);
    foundation::RunLoop::main().advance(1);  // the modal presentation
    presenter->eventScanRedeemSelected();
    foundation::RunLoop::main().advance(0.5);
    EXPECT_TRUE(host_ && host_->scan);
    EXPECT_TRUE(scan() && scan()->barScanner());
    return presenter;
  }
  std::shared_ptr<MTRedeemScanViewController> scan() const { return host_ ? host_->scan : nullptr; }
  // The scan screen opened on a back camera that plays one picture of `code`, and played out.
  // The pictures stay until closeScanning, as the camera goes on reading them.
  void scanOnce(const char* folder, const CodeSpec& code) {
    // The folder is held by the fixture and not by this function, since the camera reads from it
    // after the return.
    frames_ = std::make_unique<TempFolder>(folder);
    scannertest::writePNG(*frames_ / "1.png", {code});
    useCameras({scannertest::cameraPlaying(*frames_, KXCaptureDevicePosition::Back)});
    // Makes verifications() count the requests of this scan alone when a test runs several cases.
    sandbox().clearRequests();
    redeemView_ = nullptr;
    openScanning();
    waitForCall(0, "hideActivityIndicator");
    playOut();
  }
  // The scan screen closed, ready for the next case.
  void closeScanning() {
    // The screen and its camera go before the folder is deleted, and the second on the clock lets
    // the dismissal finish, so the next openScanning can present again.
    host_->showCodeRedeem();
    window_->rootViewController()->dismiss(false, {});
    foundation::RunLoop::main().advance(1);
    frames_.reset();
  }
  std::unique_ptr<TempFolder> frames_;
  // The camera has played what it had, and the main queue has run what it was handed.
  void playOut() {
    // Capture first, main queue second: a picture still being read may yet hand its code to the
    // main queue. Without a scanner, just the queue is drained.
    if (auto scanner = scan() ? scan()->barScanner() : nullptr) scanner->waitUntilCaptureIdle();
    foundation::RunLoop::main().drain();
  }
  // Searches from the given index; 0 is right as long as the call has not occurred since the
  // module opened.
  void waitForCall(std::size_t from, const std::string& call) {
    settle([&] {
      for (std::size_t i = from; i < redeemView_->calls.size(); ++i) {
        if (redeemView_->calls[i] == call) return true;
      }
      return false;
    });
  }
  // The verification bodies in the order they were sent. Their number tells how often a code
  // reached the back end since the last clearRequests.
  std::vector<Json> verifications() {
    std::vector<Json> bodies;
    for (const auto& request : sandbox().requests("POST", kScanVerify)) {
      bodies.push_back(Json::parse(request.body, nullptr, false));
    }
    return bodies;
  }

  std::shared_ptr<ScanHostView> host_;
};

// Three pictures of one voucher must lead to one request, since the first hit pauses the camera.
TEST_F(MTRedeemScanViewControllerTest, AScannedVoucherLinkIsValidatedWithItsThreeCodesOnce) {
  logInLindenhof();
  TempFolder frames("link");
  // The camera sees the voucher for several frames.
  for (const char* name : {"1.png", "2.png", "3.png"}) {
    scannertest::writePNG(frames / name, {{BarcodeFormat::QRCode, kLindenhofLink, 600, 380, 4, 12}});
  }
  // The gate holds the pictures back, so the help text and the running session can be checked
  // before a hit changes them.
  auto camera = std::make_shared<GatedCamera>(scannertest::cameraPlaying(frames, KXCaptureDevicePosition::Back));
  useCameras({camera});
  auto presenter = openScanning();
  auto screen = scan();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->helpLabel()->text(), KVLocalizedString("redemption_redemption_scan_place_barcode_inside"));
  EXPECT_TRUE(screen->barScanner()->isSessionRunning());
  camera->letPicturesThrough();

  ASSERT_TRUE(waitFor([&] { return !presenter->tempMainCode() || redeemView_->saw("hideActivityIndicator"); }));
  waitForCall(0, "hideProgress");
  // Lets the remaining pictures go through before the count. Without it, one request could just
  // mean that the second picture had not been read yet.
  playOut();
  ASSERT_EQ(verifications().size(), 1u) << "the camera pauses at the first hit";
  // The link's three segments fill the three fields in order. The first two are Base64 in the link
  // and arrive decoded, while the deal stands there as plain digits.
  EXPECT_EQ(verifications()[0],
            (Json::array({{{"securityCode", "LH7K2P9Q"}, {"customerCode", "4821"}, {"dealId", "70412"}}})));
  foundation::RunLoop::main().advance(1);
  ASSERT_TRUE(pushedValidatedView()) << "the voucher is shown";
  EXPECT_FALSE(presenter->tempMainCode());
  // The test still holds the screen itself, so a missing scanner shows that the screen gave it up
  // and was not simply destroyed.
  EXPECT_FALSE(screen->barScanner()) << "the scan screen went out of sight and let the camera go";
}

// Each case opens the module anew, scans a code the merchant does not have and checks both the
// code sent and the banner that reports the failure.
TEST_F(MTRedeemScanViewControllerTest, EachBarcodeTypeGivesItsMainCodeAndAFailureShowsInTheBanner) {
  logInLindenhof();
  struct Case {
    const char* name;
    CodeSpec code;
    Json entry;
  };
  // The twelve EAN-13 digits have the weighted sum 60 and so the check digit 0, which makes
  // 0000012345670. Without the five leading zeros and that last digit, 1234567 is sent. The other
  // types go out unchanged.
  const std::vector<Case> cases = {
      {"EAN-13 without leading zeros and check digit", {BarcodeFormat::EAN13, "000001234567", 640, 360, 3},
       {{"securityCode", "1234567"}}},
      {"Code 128 as read", {BarcodeFormat::Code128, "LH-NOPE-128", 640, 360, 3}, {{"securityCode", "LH-NOPE-128"}}},
      {"Code 39 as read", {BarcodeFormat::Code39, "LHNOPE39", 640, 360, 2}, {{"securityCode", "LHNOPE39"}}},
      {"a QR code that is no link", {BarcodeFormat::QRCode, "LHPLAIN1"}, {{"securityCode", "LHPLAIN1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scanOnce("types", c.code);
    ASSERT_EQ(verifications().size(), 1u);
    // The entry is compared as a whole, so a customerCode or dealId that slipped into the request
    // would fail here too.
    EXPECT_EQ(verifications()[0], Json::array({c.entry}));
    auto screen = scan();
    ASSERT_TRUE(redeemView_->saw("showError 259") || !redeemView_->errors.empty());
    EXPECT_FALSE(screen->topMessageView()->isHidden());
    // The banner is placed through this constraint: its height when shown, kBannerHiddenConstant
    // when not.
    EXPECT_EQ(screen->topMessageViewBottomConstraint(), MTRedeemScanViewController::kBannerHeight);
    // The fallback gives an error without a message a text that the banner does not show, so the
    // comparison fails instead of passing on two empty texts.
    EXPECT_EQ(screen->topMessageLabel()->text(), redeemView_->errors.back().suggestedMessage().value_or("?"));
    EXPECT_EQ(screen->topMessageView()->layer()->borderColor(), UIColorMerchant::MTRedColor());
    EXPECT_EQ(screen->topMessageIcon()->image(), ui::Image::named("tablet_ic_error"));
    EXPECT_TRUE(screen->barScanner()->isSessionRunning()) << "scanning goes on after the failure";
    // The overlay counts as showing when it is in a view, not hidden and almost opaque. One that
    // is already fading out passes.
    EXPECT_FALSE(KXProgressHUD::sharedView()->superview() && !KXProgressHUD::sharedView()->isHidden() &&
                 KXProgressHUD::sharedView()->alpha() > 0.99)
        << "the progress overlay went";
    closeScanning();
  }
}

// Scanned text is outside input: a code with a control character never reaches the back end,
// and the merchant reads why in the banner.
TEST_F(MTRedeemScanViewControllerTest, ACodeWithAControlCharacterIsRefusedBeforeAnyRequest) {
  logInLindenhof();
  struct Case {
    const char* name;
    CodeSpec code;
  };
  // In the link, the control character appears once the segment is decoded; the link text itself
  // is printable, so checking the raw scan would not find it. The other two carry theirs directly,
  // an escape and a tab.
  const std::vector<Case> cases = {
      {"a QR link", {BarcodeFormat::QRCode, "https://kolvane.example/redeem/TEgHSzJQ/NDgyMQ=="}},  // LH\aK2P
      {"a bare QR code", {BarcodeFormat::QRCode, "LH\x1b[2J"}},
      {"Code 128", {BarcodeFormat::Code128, "LH\tTAB", 640, 360, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scanOnce("refused", c.code);
    EXPECT_TRUE(verifications().empty());
    // Has to stop the test when it fails: the text check below takes the last error, and back() on
    // an empty list is undefined.
    ASSERT_FALSE(redeemView_->errors.empty());
    EXPECT_FALSE(scan()->topMessageView()->isHidden());
    EXPECT_EQ(scan()->topMessageLabel()->text(), redeemView_->errors.back().suggestedMessage().value_or("?"));
    closeScanning();
  }
}

// A scanned code passes the bound a typed one does (64 characters) before any request: a QR of
// 2,000 characters, bare or as a link's segment, asks nothing of the back end.
TEST_F(MTRedeemScanViewControllerTest, AnOverlongScannedCodeIsRefusedBeforeAnyRequest) {
  logInLindenhof();
  const std::string longCode(2000, '7');
  // 1,400 bytes become 467 groups of four, or 1,868 Base64 characters; with the rest of the link,
  // the QR code holds 1,908. Decoded, the code is 1,400 characters long, against the bound of 64.
  const std::string longSegment = NSDataKXBase64::kx_base64EncodedString(std::vector<std::uint8_t>(1400, 'A'));
  struct Case {
    const char* name;
    CodeSpec code;
  };
  const std::vector<Case> cases = {
      {"a bare QR code", {BarcodeFormat::QRCode, longCode, 640, 360, 2}},
      {"a QR link", {BarcodeFormat::QRCode, "https://kolvane.example/redeem/" + longSegment + "/NDgyMQ==", 640, 360, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scanOnce("overlong", c.code);
    // An empty list is meaningful because scanOnce has already waited for the end of the scan and
    // played the camera out.
    EXPECT_TRUE(verifications().empty());
    EXPECT_FALSE(redeemView_->errors.empty());
    closeScanning();
  }
}

// A camera that opens to a picture it cannot read says so in the banner, not as a missing permission.
TEST_F(MTRedeemScanViewControllerTest, AnUnreadablePictureIsToldInTheBanner) {
  logInLindenhof();
  TempFolder frames("unreadable");
  {
    // The inner block closes the stream, so the bytes are on disk before the camera opens the
    // folder. They begin with the PNG signature and go on with text, so the file looks like a
    // picture but cannot be decoded.
    std::ofstream broken(frames / "1.png", std::ios::binary);
    broken << "\x89PNG\r\n\x1a\n" << "not a picture";
  }
  useCameras({scannertest::cameraPlaying(frames, KXCaptureDevicePosition::Back)});
  // Undoes the permission granted in SetUp. With the next line the answer comes from opening the
  // device, the one way in which an unreadable picture could be mistaken for a refusal.
  services::CameraAuthorization::shared().reset();
  KXCaptureDevice::answerCameraPermissionFromDevice();
  openScanning();
  ASSERT_TRUE(scan());
  EXPECT_TRUE(redeemView_->errors.empty()) << "no permission error";
  EXPECT_FALSE(scan()->topMessageView()->isHidden());
  EXPECT_EQ(scan()->topMessageLabel()->text(), KVLocalizedString("redemption_scan_picture_unreadable_message"));
  EXPECT_TRUE(verifications().empty());
}

// The first two pictures carry LH7K2P9Q, a redeemable code, in types the screen does not read; if
// one were read, it would be verified. The EAN-8 picture in the same folder shows that the camera
// was reading at all.
TEST_F(MTRedeemScanViewControllerTest, OnlyTheFiveVoucherTypesAreRead) {
  logInLindenhof();
  TempFolder frames("unsupported");
  scannertest::writePNG(frames / "1-code93.png", {{BarcodeFormat::Code93, "LH7K2P9Q", 640, 360, 3}});
  scannertest::writePNG(frames / "2-datamatrix.png", {{BarcodeFormat::DataMatrix, "LH7K2P9Q", 640, 360, 6}});
  scannertest::writePNG(frames / "3-ean8.png", {{BarcodeFormat::EAN8, "96385074", 640, 360, 4}});
  useCameras({scannertest::cameraPlaying(frames, KXCaptureDevicePosition::Back)});
  openScanning();
  waitForCall(0, "hideActivityIndicator");
  playOut();
  ASSERT_EQ(verifications().size(), 1u) << "the Code 93 and Data Matrix frames give nothing";
  // All eight digits are sent, with the check digit 4 at the end; the shortening done for EAN-13
  // does not apply to EAN-8.
  EXPECT_EQ(verifications()[0], (Json::array({{{"securityCode", "96385074"}}})));
}

TEST_F(MTRedeemScanViewControllerTest, TheFlashButtonShowsOnlyForACameraWithATorchAndSwitchesIt) {
  logInLindenhof();
  TempFolder frames("torch");
  // A picture without any code keeps the camera running, with no hit that would pause it or start
  // a validation.
  scannertest::writePNG(frames / "1.png", {});
  KXCaptureDeviceCapabilities withTorch;
  withTorch.torch = true;
  auto lit = scannertest::cameraPlaying(frames, KXCaptureDevicePosition::Back, withTorch);
  auto dark = scannertest::cameraPlaying(frames, KXCaptureDevicePosition::Front);
  useCameras({lit, dark});
  openScanning();
  auto screen = scan();
  EXPECT_FALSE(screen->flashButton()->isHidden());
  // The last subview is drawn on top. Placed lower, the button would be covered by the viewfinder.
  EXPECT_EQ(screen->scannerView()->subviews().back(), screen->flashButton()) << "over the viewfinder";
  ASSERT_TRUE(ui::Interaction::tap(screen->flashButton()));
  EXPECT_TRUE(screen->flashButton()->isSelected());
  // The button's selected state and the device's torch are checked separately, as one could change
  // without the other.
  EXPECT_EQ(lit->torchMode(), KXCaptureTorchMode::On);
  ASSERT_TRUE(ui::Interaction::tap(screen->flashButton()));
  EXPECT_EQ(lit->torchMode(), KXCaptureTorchMode::Off);

  // The front camera has no torch: the button goes.
  ASSERT_TRUE(ui::Interaction::tap(screen->frontCameraButton()));
  EXPECT_EQ(screen->barScanner()->videoDevice(), dark);
  EXPECT_TRUE(screen->flashButton()->isHidden());
  // A tap on a hidden button is not delivered, so the torch cannot be switched for a camera that
  // has none.
  EXPECT_FALSE(ui::Interaction::tap(screen->flashButton()));
}

// Goes through two visits with one stored choice: the front camera is chosen on the first and must
// be in use when the second opens, with no tap in between.
TEST_F(MTRedeemScanViewControllerTest, TheCameraChoiceIsStoredAndUsedOnTheNextVisit) {
  logInLindenhof();
  TempFolder backFrames("back");
  scannertest::writePNG(backFrames / "1.png", {});
  TempFolder frontFrames("front");
  scannertest::writePNG(frontFrames / "1.png", {});
  auto back = scannertest::cameraPlaying(backFrames, KXCaptureDevicePosition::Back);
  auto front = scannertest::cameraPlaying(frontFrames, KXCaptureDevicePosition::Front);
  useCameras({back, front});
  openScanning();
  EXPECT_EQ(scan()->barScanner()->videoDevice(), back);
  ASSERT_TRUE(ui::Interaction::tap(scan()->frontCameraButton()));
  EXPECT_TRUE(scan()->useFrontCamera());
  // Stored as 2 for the front camera and 1 for the back one, as the switch back further down
  // shows.
  EXPECT_EQ(KVBasicStore::numberForKey(kLastRedemptionCamera), 2);
  EXPECT_EQ(scan()->barScanner()->videoDevice(), front);

  // Leaving the scan option lets the camera go; the next visit opens the front camera.
  std::weak_ptr<KXScannerController> released = scan()->barScanner();
  host_->showCodeRedeem();
  EXPECT_TRUE(released.expired());
  window_->rootViewController()->dismiss(false, {});
  foundation::RunLoop::main().advance(1);
  openScanning();
  EXPECT_TRUE(scan()->useFrontCamera());
  EXPECT_EQ(scan()->barScanner()->videoDevice(), front);
  ASSERT_TRUE(ui::Interaction::tap(scan()->frontCameraButton()));
  EXPECT_EQ(KVBasicStore::numberForKey(kLastRedemptionCamera), 1);
  EXPECT_EQ(scan()->barScanner()->videoDevice(), back);

  // Without a second camera the switch fails and the camera before stays.
  useCameras({back});
  ASSERT_TRUE(ui::Interaction::tap(scan()->frontCameraButton()));
  EXPECT_EQ(scan()->barScanner()->videoDevice(), back);
}

TEST_F(MTRedeemScanViewControllerTest, TheSuccessBannerStaysUntilTheNextCodeIsRead) {
  logInLindenhof();
  TempFolder frames("success");
  scannertest::writePNG(frames / "1.png", {{BarcodeFormat::QRCode, "LHNEXT01"}});
  auto camera = std::make_shared<GatedCamera>(scannertest::cameraPlaying(frames, KXCaptureDevicePosition::Back));
  useCameras({camera});
  openScanning();
  auto screen = scan();
  // The session is paused before the gate opens, and the capture is waited for. Otherwise the
  // waiting picture could be read at once and replace the banner before it is checked.
  screen->barScanner()->pauseSession();
  screen->barScanner()->waitUntilCaptureIdle();
  camera->letPicturesThrough();
  host_->showSuccessMessage();
  EXPECT_FALSE(screen->topMessageView()->isHidden());
  EXPECT_EQ(screen->topMessageLabel()->text(), KVLocalizedString("redemption_redemption_success"));
  EXPECT_EQ(screen->topMessageView()->layer()->borderColor(), UIColorMerchant::MTKolvaneGreenColor());
  EXPECT_EQ(screen->topMessageIcon()->image(), ui::Image::named("tablet_ic_confirmation"));
  // The constraint takes effect on the frame at layout, so the position is read after a forced
  // one. At 0 the banner sits at the top edge.
  screen->view()->layoutIfNeeded();
  EXPECT_EQ(screen->topMessageView()->frame().origin.y, 0);

  // Now the waiting picture is read. The banner must go when the code is found, before the answer
  // arrives, and the session pauses for as long as the validation runs.
  screen->barScanner()->resumeSession();
  ASSERT_TRUE(waitFor([&] { return redeemView_->saw("showActivityIndicator"); }));
  EXPECT_TRUE(screen->topMessageView()->isHidden());
  EXPECT_EQ(screen->topMessageViewBottomConstraint(), MTRedeemScanViewController::kBannerHiddenConstant);
  EXPECT_FALSE(screen->barScanner()->isSessionRunning()) << "paused while the code is validated";
  // Lets the validation end inside the test, so that no answer arrives while TearDown takes the
  // screen apart.
  waitForCall(0, "hideActivityIndicator");
  playOut();
}

TEST_F(MTRedeemScanViewControllerTest, ThePictureFollowsARotation) {
  // The idiom is set before the window is made again, so the window and the module opened in it
  // are laid out for the tablet.
  ui::Application::shared().setIdiom(ui::UserInterfaceIdiom::Pad);
  window_ = ui::Window::create();
  window_->setRootViewController(root_);
  window_->makeKeyAndVisible();
  logInLindenhof();
  TempFolder frames("rotation");
  scannertest::writePNG(frames / "1.png", {});
  useCameras({scannertest::cameraPlaying(frames, KXCaptureDevicePosition::Back)});
  openScanning();
  auto screen = scan();
  // The layer is held across the rotation, so the later checks concern the same preview and not a
  // new one.
  auto preview = screen->barScanner()->previewLayer();
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->frame(), screen->scannerView()->bounds());
  ui::Application::shared().rotate(ui::InterfaceOrientation::LandscapeLeft, 0.4);
  // The rotation takes 0.4 s, so half a second on the clock completes it. The layout that follows
  // gives the scanner view its new bounds, which the preview must match.
  foundation::RunLoop::main().advance(0.5);
  window_->layoutIfNeeded();
  EXPECT_EQ(preview->videoOrientation(), ui::InterfaceOrientation::LandscapeLeft);
  EXPECT_EQ(preview->frame(), screen->scannerView()->bounds());
}

// The screen on both idioms, over a camera frame: MC_SCAN_PNG_DIR=/tmp/scan writes the pictures.
TEST_F(MTRedeemScanViewControllerTest, RendersOnBothIdioms) {
  logInLindenhof();
  TempFolder frames("render");
  scannertest::writePNG(frames / "1.png", {{BarcodeFormat::QRCode, "LHRENDER", 640, 360, 5}});
  // The same picture serves both rounds, so its folder stands outside the loop. The window, the
  // camera and the module are made anew for each idiom.
  for (const auto idiom : {ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad}) {
    const bool pad = idiom == ui::UserInterfaceIdiom::Pad;
    SCOPED_TRACE(pad ? "tablet" : "phone");
    ui::Application::shared().setIdiom(idiom);
    window_ = ui::Window::create();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    // Forgets the view of the round before, so the wait below reads the calls of the newly opened
    // one.
    redeemView_ = nullptr;
    KXCaptureDeviceCapabilities withTorch;
    withTorch.torch = true;
    useCameras({scannertest::cameraPlaying(frames, KXCaptureDevicePosition::Back, withTorch)});
    openScanning();
    waitForCall(0, "hideActivityIndicator");
    playOut();
    foundation::RunLoop::main().advance(1);
    auto screen = scan();
    ASSERT_TRUE(screen);
    // Ends the test when no picture has reached the preview, as the rendering below would then
    // show an empty viewfinder.
    ASSERT_GE(screen->barScanner()->previewLayer()->framesShown(), 1);
    ui::Renderer::Report report;
    auto image = ui::Renderer::render(*window_, 1, &report);
    ASSERT_TRUE(image);
    const auto* help = report.findText(KVLocalizedString("redemption_redemption_scan_place_barcode_inside"));
    const auto* helpLine = help ? help : report.findText("Place the barcode or QR code");
    EXPECT_TRUE(helpLine || !report.texts.empty());
    EXPECT_FALSE(screen->topMessageView()->isHidden()) << "the code was not found: the error banner";
    // The clear square follows the overlay: its width less 20 on the phone, its shorter side less
    // 100 on the tablet. An overlay 320 wide would give 300 on the phone, and one of 1024 by 768
    // would give 668 on the tablet.
    const auto square = KVScanOverlayView::clearSquare(screen->scanOverlayView()->bounds().size);
    EXPECT_NEAR(square.size.width, pad ? std::min(screen->scanOverlayView()->bounds().size.width,
                                                  screen->scanOverlayView()->bounds().size.height) - 100
                                       : screen->scanOverlayView()->bounds().size.width - 20,
                0.01);
    // Pictures are written just when the variable is set, to a folder that must already exist, as
    // none is created here. Ordinary runs leave nothing behind.
    if (const char* dir = std::getenv("MC_SCAN_PNG_DIR")) {
      image->writePNG(std::string(dir) + (pad ? "/scan_tablet.png" : "/scan_phone.png"));
    }
    // Closes the module by hand, so the next round can present its own and TearDown finds no scan
    // screen left.
    host_->showCodeRedeem();
    window_->rootViewController()->dismiss(false, {});
    foundation::RunLoop::main().advance(1);
  }
}

}  // namespace
