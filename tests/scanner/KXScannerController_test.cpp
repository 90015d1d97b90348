/*
 * Drives KXScannerController from camera to delegate. Pictures with codes drawn into them are
 * played by file-backed cameras, read on a capture thread, and the codes found are handed over on
 * the main queue, where a recording delegate keeps them. A test therefore takes two steps before
 * it looks: wait until capture is idle, then drain the main run loop. The remaining tests cover
 * the camera's settings, switching and failing cameras, the preview layer, the application's
 * notifications, and lifetimes of scanner and delegate. The last one shuts scanning down for good
 * and so runs in a child process.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "scanner/KXBarcode.h"
#include "scanner/KXScannerController.h"
#include "tests/scanner/ScannerTestSupport.h"

namespace {

using scannertest::CodeSpec;
using scannertest::TempFolder;
using ZXing::BarcodeFormat;

const std::vector<std::string> kControllerScreenTypes = {KXMetadataObjectTypeQRCode, KXMetadataObjectTypeEAN13Code,
                                               KXMetadataObjectTypeCode128Code, KXMetadataObjectTypeCode39Code,
                                               KXMetadataObjectTypeEAN8Code};

// Keeps each barcode together with whether it arrived on the main thread. With pauseOnHit it
// pauses the scanner from inside the callback, so pausing has to work while a code is being
// delivered.
class RecordingDelegate : public KXScannerControllerDelegate {
 public:
  void scannerController(KXScannerController& scanner, const std::shared_ptr<KXBarcode>& barcode) override {
    onMainThread.push_back(foundation::RunLoop::main().isMainThread());
    barcodes.push_back(barcode);
    if (pauseOnHit) scanner.pauseSession();
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> found;
    for (const auto& barcode : barcodes) found.push_back(barcode->getBarcodeData());
    return found;
  }
  bool pauseOnHit = false;
  std::vector<std::shared_ptr<KXBarcode>> barcodes;
  std::vector<bool> onMainThread;
};

class KXScannerControllerTest : public ::testing::Test {
 protected:
  // The run loop and the application are process-wide and are reset before anything is built on
  // them. The log sink takes the mutex because lines may be logged from the capture thread while
  // the test reads them.
  void SetUp() override {
    foundation::RunLoop::main().reset();
    foundation::RunLoop::main().useManualClock();
    ui::Application::shared().reset();
    view = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 480));
    delegate = std::make_shared<RecordingDelegate>();
    foundation::Log::setSink([this](foundation::LogLevel, const std::string& line) {
      std::lock_guard<std::mutex> lock(logMutex);
      logLines.push_back(line);
    });
  }
  // The order matters. The scanner goes first, then what it left on the main queue runs while the
  // view, the delegate and the log still exist. The sink holds a pointer to this fixture, so it
  // must be removed before the fixture is destroyed.
  void TearDown() override {
    scanner.reset();
    foundation::RunLoop::main().drain();
    KXCaptureDevice::resetDeviceProvider();
    foundation::Log::resetSink();
    foundation::RunLoop::main().reset();
  }

  // The cameras the system has, in its order.
  void useCameras(std::vector<std::shared_ptr<KXCaptureDevice>> devices) {
    // The provider keeps its own copy of the list, since the argument is gone once this returns.
    KXCaptureDevice::setDeviceProvider([devices] { return devices; });
  }
  std::shared_ptr<KXImageSequenceDevice> camera(const TempFolder& folder, KXCaptureDevicePosition position,
                                                KXCaptureDeviceCapabilities capabilities = {}) {
    return scannertest::cameraPlaying(folder, position, std::move(capabilities));
  }
  // Position 1 is the back camera, 2 the front one, and 0 whichever the system lists first.
  // Assigning also lets go of the scanner made before, so a test may call this several times on
  // the same view.
  void makeScanner(long position, std::vector<std::string> types = kControllerScreenTypes) {
    scanner = KXScannerController::scannerForCodes(types, view, position, delegate);
  }
  // Lets the camera play what it has and the main queue run what it was handed.
  void playOut() {
    // Waiting must come before draining: a code found after the drain would stay on the queue and
    // the test would miss it.
    scanner->waitUntilCaptureIdle();
    foundation::RunLoop::main().drain();
  }
  bool logged(const std::string& text) {
    std::lock_guard<std::mutex> lock(logMutex);
    for (const auto& line : logLines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::shared_ptr<ui::View> view;
  std::shared_ptr<RecordingDelegate> delegate;
  std::shared_ptr<KXScannerController> scanner;
  std::mutex logMutex;
  std::vector<std::string> logLines;
};

TEST_F(KXScannerControllerTest, AVoucherQRCodeReachesTheDelegateOnTheMainQueueInPreviewCoordinates) {
  TempFolder frames("qr");
  scannertest::writePNG(frames / "1.png", {{BarcodeFormat::QRCode, "https://kolvane.example/redeem/QUJD/MTIz/777"}});
  useCameras({camera(frames, KXCaptureDevicePosition::Back)});
  makeScanner(1);
  ASSERT_TRUE(scanner->captureSession());
  // Creating a scanner builds the session but does not start it. The wait and the drain that
  // follow give a camera started too early the chance to show itself.
  EXPECT_FALSE(scanner->isSessionRunning()) << "created stopped";
  scanner->waitUntilCaptureIdle();
  foundation::RunLoop::main().drain();
  EXPECT_TRUE(delegate->barcodes.empty());

  scanner->resumeSession();
  scanner->waitUntilCaptureIdle();
  EXPECT_TRUE(delegate->barcodes.empty()) << "handed over on the main queue, not on the capture thread";
  foundation::RunLoop::main().drain();
  ASSERT_EQ(delegate->texts(), std::vector<std::string>{"https://kolvane.example/redeem/QUJD/MTIz/777"});
  EXPECT_EQ(delegate->onMainThread, std::vector<bool>{true});
  const auto& barcode = *delegate->barcodes[0];
  EXPECT_EQ(barcode.getBarcodeType(), KXMetadataObjectTypeQRCode);
  // A 1280x720 frame filling a 320x480 preview: scaled by 2/3, its centre at the preview's centre.
  const auto bounds = barcode.getBounds();
  // Filling scales by the larger of 320 / 1280 and 480 / 720, which is 2/3. The frame becomes
  // 853.3 wide and loses 266.7 on each side, so its centre lands at 640 * 2/3 - 266.7 = 160 and
  // 360 * 2/3 = 240.
  EXPECT_NEAR(bounds.origin.x + bounds.size.width / 2, 160, 6);
  EXPECT_NEAR(bounds.origin.y + bounds.size.height / 2, 240, 6);
  EXPECT_FALSE(barcode.cornersPath().isEmpty());
  const auto box = barcode.boundingBoxPath().bounds();
  EXPECT_NEAR(box.origin.x, bounds.origin.x, 1e-9);
  EXPECT_NEAR(box.origin.y, bounds.origin.y, 1e-9);
  EXPECT_NEAR(box.size.width, bounds.size.width, 1e-9);
  EXPECT_NEAR(box.size.height, bounds.size.height, 1e-9);
}

// The filter by type comes before the limit of one code: in the first picture the EAN-8 must not
// use up the frame's single report and hide the QR code beside it.
TEST_F(KXScannerControllerTest, OnlyTheTypesAskedForAreReportedAndOnlyOneCodePerFrame) {
  TempFolder frames("types");
  scannertest::writePNG(frames / "1-ean8-and-qr.png", {{BarcodeFormat::EAN8, "96385074", 320, 360, 4},
                                                      {BarcodeFormat::QRCode, "qr-next-to-ean8", 960, 360, 6}});
  scannertest::writePNG(frames / "2-ean8-alone.png", {{BarcodeFormat::EAN8, "96385074", 640, 360, 4}});
  scannertest::writePNG(frames / "3-two-qr.png", {{BarcodeFormat::QRCode, "left", 320, 360, 6},
                                                 {BarcodeFormat::QRCode, "right", 960, 360, 6}});
  useCameras({camera(frames, KXCaptureDevicePosition::Back)});
  makeScanner(1, {KXMetadataObjectTypeQRCode});
  scanner->resumeSession();
  playOut();
  ASSERT_EQ(delegate->barcodes.size(), 2u) << "one per frame with a QR code, none for the EAN-8 alone";
  EXPECT_EQ(delegate->texts()[0], "qr-next-to-ean8");
  // Either code will do, since the order in which two codes of a frame are found is not fixed.
  EXPECT_TRUE(delegate->texts()[1] == "left" || delegate->texts()[1] == "right");
  // All three frames were read, so the missing report is the filter's doing and not a frame that
  // never came.
  EXPECT_EQ(scanner->captureSession()->framesRead(), 3);
}

TEST_F(KXScannerControllerTest, ADelegateThatPausesOnAHitGetsOneCodeWhateverTheCameraStillSees) {
  TempFolder frames("pause");
  for (int i = 1; i <= 6; ++i) {
    scannertest::writePNG(frames / (std::to_string(i) + ".png"), {{BarcodeFormat::Code128, "CODE-" + std::to_string(i)}});
  }
  useCameras({camera(frames, KXCaptureDevicePosition::Back)});
  makeScanner(1);
  delegate->pauseOnHit = true;
  scanner->resumeSession();
  // Runs the main loop while the camera is still playing, so the pause falls in the middle of
  // capture. Codes from frames read before the pause took hold may still be on their way, and the
  // drain below must deliver none of them.
  ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return !delegate->barcodes.empty(); }, scannertest::kCaptureWait));
  scanner->waitUntilCaptureIdle();
  foundation::RunLoop::main().drain();
  EXPECT_EQ(delegate->texts(), std::vector<std::string>{"CODE-1"});
  EXPECT_FALSE(scanner->isSessionRunning());

  // Scanning again goes on with the frames after the ones already read.
  const int readBefore = scanner->captureSession()->framesRead();
  scanner->resumeSession();
  ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return delegate->barcodes.size() == 2; }, scannertest::kCaptureWait));
  scanner->waitUntilCaptureIdle();
  foundation::RunLoop::main().drain();
  ASSERT_EQ(delegate->barcodes.size(), 2u);
  EXPECT_EQ(delegate->texts()[1], "CODE-" + std::to_string(readBefore + 1));
}

TEST_F(KXScannerControllerTest, ResumingTwiceStartsTheCameraOnceAndCodesStopWithTheScanner) {
  TempFolder frames("twice");
  scannertest::writePNG(frames / "1.png", {{BarcodeFormat::QRCode, "once"}});
  auto device = camera(frames, KXCaptureDevicePosition::Back);
  useCameras({device});
  makeScanner(1);
  scanner->resumeSession();
  // The second call finds the session running and must change nothing: one picture delivered once,
  // from a device opened once.
  scanner->resumeSession();
  EXPECT_TRUE(scanner->isSessionRunning());
  playOut();
  EXPECT_EQ(delegate->texts(), std::vector<std::string>{"once"});
  EXPECT_EQ(device->framesDelivered(), 1);
  EXPECT_EQ(device->openCount(), 1);
  EXPECT_GE(scanner->previewLayer()->framesShown(), 1) << "the frame reached the preview";

  // A code already on its way when the scanner is paused is not delivered.
  TempFolder more("late");
  scannertest::writePNG(more / "1.png", {{BarcodeFormat::QRCode, "late"}});
  useCameras({camera(more, KXCaptureDevicePosition::Back)});
  auto late = KXScannerController::scannerForCodes(kControllerScreenTypes, view, 1, delegate);
  late->resumeSession();
  // The code is found now but still waits on the main queue, which has not been drained.
  late->waitUntilCaptureIdle();
  late->pauseSession();
  // Checking at delivery only whether the scanner is running would let the old code through, as it
  // is running again. The code has to be matched with the run it was found in.
  late->resumeSession();  // running again, but the code belongs to the earlier run
  foundation::RunLoop::main().drain();
  EXPECT_EQ(delegate->texts(), std::vector<std::string>{"once"});
}

TEST_F(KXScannerControllerTest, ACodeWithoutTextIsNoBarcode) {
  // The object has a type and corners but no text, so the missing string alone is what makes it no
  // barcode.
  KXMetadataObject object;
  object.type = KXMetadataObjectTypeQRCode;
  object.corners = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_EQ(KXBarcode::processMetadataObject(object), nullptr);
  object.stringValue = "text";
  auto barcode = KXBarcode::processMetadataObject(object);
  ASSERT_NE(barcode, nullptr);
  EXPECT_EQ(barcode->getBarcodeData(), "text");

  // Handed to the scanner with a code that has text, only the latter is reported.
  TempFolder frames("textless");
  scannertest::writePNG(frames / "1.png", {});
  useCameras({camera(frames, KXCaptureDevicePosition::Back)});
  makeScanner(1);
  scanner->resumeSession();
  playOut();  // the preview now knows the frame's size
  // Both rejects stand ahead of the good code in the list, so the scanner has to pass over them
  // instead of giving up at the first. The face carries text as well, which leaves
  // machineReadableCode as the reason to refuse it.
  KXMetadataObject textless = object;
  textless.stringValue.reset();
  KXMetadataObject face;
  face.type = "face";
  face.machineReadableCode = false;
  face.stringValue = "face";
  face.corners = object.corners;
  scanner->captureOutput(*scanner->metadataOutput(), {face, textless, object});
  foundation::RunLoop::main().drain();
  EXPECT_EQ(delegate->texts(), std::vector<std::string>{"text"});
}

TEST_F(KXScannerControllerTest, TheTorchIsThereOnlyWhenTheCameraHasOne) {
  TempFolder frames("torch");
  scannertest::writePNG(frames / "1.png", {});
  KXCaptureDeviceCapabilities withTorch;
  withTorch.torch = true;
  auto lit = camera(frames, KXCaptureDevicePosition::Back, withTorch);
  auto dark = camera(frames, KXCaptureDevicePosition::Front);
  useCameras({lit, dark});

  makeScanner(1);
  EXPECT_TRUE(scanner->currentCameraHasTorch());
  scanner->torchOn(true);
  scanner->torchOn(false);
  // Both switches reached the device, and the lock taken for each was given back. A lock left
  // behind would show in the next check.
  EXPECT_EQ(lit->torchChanges(), (std::vector<bool>{true, false}));
  EXPECT_FALSE(lit->isLockedForConfiguration());

  makeScanner(2);
  EXPECT_FALSE(scanner->currentCameraHasTorch());
  // Harmless on a camera without a torch: the call returns and the device records no change.
  scanner->torchOn(true);
  EXPECT_TRUE(dark->torchChanges().empty());
}

TEST_F(KXScannerControllerTest, TheCameraIsSetUpForCloseCodesAndFocusesWhereTapped) {
  TempFolder frames("focus");
  scannertest::writePNG(frames / "1.png", {});
  KXCaptureDeviceCapabilities all;
  // Everything is supported here, so each setting the scanner asks for is accepted and can be read
  // back.
  all.focusPointOfInterest = all.exposurePointOfInterest = all.autoFocusRangeRestriction = true;
  all.focusModes = {KXCaptureFocusMode::AutoFocus, KXCaptureFocusMode::ContinuousAutoFocus};
  all.exposureModes = {KXCaptureExposureMode::AutoExpose, KXCaptureExposureMode::ContinuousAutoExposure};
  auto device = camera(frames, KXCaptureDevicePosition::Back, all);
  useCameras({device});
  makeScanner(1);
  // Set when the session is created, before any tap: focus and exposure keep adjusting by
  // themselves, and focusing is limited to the near range.
  EXPECT_EQ(device->focusMode(), KXCaptureFocusMode::ContinuousAutoFocus);
  EXPECT_EQ(device->exposureMode(), KXCaptureExposureMode::ContinuousAutoExposure);
  EXPECT_TRUE(device->autoFocusRangeRestrictedNear());
  EXPECT_EQ(scanner->previewLayer()->frame(), ui::Rect(0, 0, 320, 480));

  // 400 lies beyond the width of 320, and -1 above the top. Both are refused before the device is
  // touched, so it has no point of interest and keeps its continuous focus.
  EXPECT_FALSE(scanner->focusOnPoint({400, 100})) << "off the preview";
  EXPECT_FALSE(scanner->focusOnPoint({100, -1}));
  EXPECT_FALSE(device->focusPointOfInterest().has_value());
  EXPECT_EQ(device->focusMode(), KXCaptureFocusMode::ContinuousAutoFocus);

  EXPECT_TRUE(scanner->focusOnPoint({80, 120}));
  ASSERT_TRUE(device->focusPointOfInterest().has_value());
  // The device's axes are turned against the portrait preview: its x runs down the screen and its
  // y from right to left. The tap at (80, 120) in 320 x 480 becomes x = 120 / 480 = 0.25 and y = 1
  // - 80 / 320 = 0.75.
  EXPECT_DOUBLE_EQ(device->focusPointOfInterest()->x, 120.0 / 480);
  EXPECT_DOUBLE_EQ(device->focusPointOfInterest()->y, 1 - 80.0 / 320);
  EXPECT_EQ(device->exposurePointOfInterest(), device->focusPointOfInterest());
  // A tap switches from the continuous modes to a single adjustment at the chosen point, for focus
  // and exposure alike.
  EXPECT_EQ(device->focusMode(), KXCaptureFocusMode::AutoFocus);
  EXPECT_EQ(device->exposureMode(), KXCaptureExposureMode::AutoExpose);
  EXPECT_FALSE(device->isLockedForConfiguration());
}

TEST_F(KXScannerControllerTest, TogglingSwitchesBetweenBackAndFrontAndNothingElse) {
  TempFolder backFrames("back");
  scannertest::writePNG(backFrames / "1.png", {{BarcodeFormat::QRCode, "from-the-back"}});
  TempFolder frontFrames("front");
  scannertest::writePNG(frontFrames / "1.png", {{BarcodeFormat::QRCode, "from-the-front"}});
  auto back = camera(backFrames, KXCaptureDevicePosition::Back);
  auto front = camera(frontFrames, KXCaptureDevicePosition::Front);
  auto external = camera(backFrames, KXCaptureDevicePosition::Unspecified);
  // The external camera comes first and so is the default one. Position 1 must pass over it and go
  // by the position of the device, not by its place in the list.
  useCameras({external, back, front});

  makeScanner(1);
  EXPECT_EQ(scanner->videoDevice(), back);
  EXPECT_TRUE(scanner->toggleCamera());
  EXPECT_EQ(scanner->videoDevice(), front);
  // The front camera has replaced the back one as input. If both stayed, codes from the back could
  // still arrive.
  ASSERT_EQ(scanner->captureSession()->inputs().size(), 1u);
  EXPECT_EQ(scanner->captureSession()->inputs()[0]->device(), front);
  scanner->resumeSession();
  playOut();
  EXPECT_EQ(delegate->texts(), std::vector<std::string>{"from-the-front"});
  EXPECT_TRUE(scanner->toggleCamera());
  EXPECT_EQ(scanner->videoDevice(), back);
  EXPECT_TRUE(scanner->changeToCameraAtPosition(1)) << "already there";

  // The default camera here is neither back nor front, so it has no counterpart: toggling reports
  // failure and leaves it in use.
  makeScanner(0);
  EXPECT_EQ(scanner->videoDevice(), external) << "the system's default camera";
  EXPECT_FALSE(scanner->toggleCamera());
  EXPECT_EQ(scanner->videoDevice(), external);
}

TEST_F(KXScannerControllerTest, AFailedSwitchKeepsThePreviousCameraRunning) {
  TempFolder backFrames("kept");
  scannertest::writePNG(backFrames / "1.png", {{BarcodeFormat::QRCode, "still-the-back"}});
  TempFolder nothing("broken-front");
  auto back = camera(backFrames, KXCaptureDevicePosition::Back);

  // logLine is a fixed message or the beginning of one, as logged() looks for it anywhere within a
  // line.
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<KXCaptureDevice>> devices;
    const char* logLine;
  };
  const std::vector<Case> cases = {
      {"no front camera", {back}, KXScannerController::kNoCameraMessage},
      {"a front camera that cannot be opened", {back, camera(nothing, KXCaptureDevicePosition::Front)},
       "Error creating capture device input: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share the fixture's delegate and log, so leftovers of the first would satisfy the
    // checks of the second.
    delegate->barcodes.clear();
    logLines.clear();
    useCameras(c.devices);
    makeScanner(1);
    // Held to compare identity: after the failed switch the session must contain this very input,
    // not a new one for the same camera.
    const auto input = scanner->videoInput();
    EXPECT_FALSE(scanner->toggleCamera());
    EXPECT_TRUE(logged(c.logLine));
    EXPECT_EQ(scanner->videoDevice(), back);
    EXPECT_EQ(scanner->videoInput(), input);
    EXPECT_EQ(scanner->captureSession()->inputs(), std::vector<std::shared_ptr<KXCaptureDeviceInput>>{input});
    // Having the right input is not enough; the session must still scan with it after the failed
    // switch.
    scanner->resumeSession();
    playOut();
    EXPECT_EQ(delegate->texts(), std::vector<std::string>{"still-the-back"});
  }
}

// scannerForCodes still returns an object when there is no camera, but one without session or
// preview. Callers may use it without asking first, so each call has to cope with the missing
// parts, returning false or doing nothing.
TEST_F(KXScannerControllerTest, WithoutACameraNothingIsBuiltAndEverythingIsHarmless) {
  useCameras({});
  makeScanner(1);
  EXPECT_TRUE(logged(KXScannerController::kNoCameraMessage));
  EXPECT_EQ(scanner->captureSession(), nullptr);
  EXPECT_EQ(scanner->previewLayer(), nullptr);
  EXPECT_TRUE(view->layer()->sublayers().empty());
  scanner->resumeSession();
  scanner->torchOn(true);
  EXPECT_FALSE(scanner->currentCameraHasTorch());
  EXPECT_FALSE(scanner->focusOnPoint({10, 10}));
  EXPECT_FALSE(scanner->toggleCamera());
  EXPECT_FALSE(scanner->changeToCameraAtPosition(2));
  scanner->reframeCameraPreview(ui::InterfaceOrientation::Portrait);
  scanner->pauseSession();
  EXPECT_FALSE(scanner->createSessionWithCameraPosition(7)) << "no such position";
}

TEST_F(KXScannerControllerTest, AHalfBuiltSessionIsTakenDownSoThatARetryWorks) {
  TempFolder empty("not-yet");
  TempFolder frames("later");
  scannertest::writePNG(frames / "1.png", {{BarcodeFormat::QRCode, "after-retry"}});
  // The camera is found but cannot be opened, so creation fails after it has begun, unlike the
  // case with no camera at all.
  useCameras({camera(empty, KXCaptureDevicePosition::Back)});
  makeScanner(1);
  EXPECT_TRUE(logged("Error creating capture device input: "));
  // A session or device left over from the failed attempt would block the retry, because creating
  // is refused while a session exists.
  EXPECT_EQ(scanner->captureSession(), nullptr);
  EXPECT_EQ(scanner->videoDevice(), nullptr);

  useCameras({camera(frames, KXCaptureDevicePosition::Back)});
  ASSERT_TRUE(scanner->createSessionWithCameraPosition(1));
  EXPECT_FALSE(scanner->createSessionWithCameraPosition(1)) << "a session exists";
  // One layer and not two: the failed attempt left no preview behind in the view.
  ASSERT_EQ(view->layer()->sublayers().size(), 1u) << "the new preview is in the view";
  scanner->resumeSession();
  playOut();
  EXPECT_EQ(delegate->texts(), std::vector<std::string>{"after-retry"});

  // Destroying clears the way as well: the session stops, the preview leaves the view, and
  // creating succeeds again.
  scanner->destroySession();
  EXPECT_FALSE(scanner->isSessionRunning());
  EXPECT_TRUE(view->layer()->sublayers().empty());
  EXPECT_TRUE(scanner->createSessionWithCameraPosition(1));
}

TEST_F(KXScannerControllerTest, FollowsTheApplicationToTheBackgroundAndBack) {
  TempFolder frames("background");
  scannertest::writePNG(frames / "1.png", {});
  useCameras({camera(frames, KXCaptureDevicePosition::Back)});
  makeScanner(1);
  scanner->resumeSession();
  auto& center = foundation::NotificationCenter::defaultCenter();
  // The checks follow the post without a drain, so the scanner has to act while the notification
  // is being posted. Both its own running state and the session's are checked, since the two could
  // disagree.
  center.post(ui::kApplicationDidEnterBackgroundNotification);
  EXPECT_FALSE(scanner->isSessionRunning());
  EXPECT_FALSE(scanner->captureSession()->isRunning());
  center.post(ui::kApplicationWillEnterForegroundNotification);
  EXPECT_TRUE(scanner->isSessionRunning());
  EXPECT_TRUE(scanner->captureSession()->isRunning());

  // A scanner that is gone stops listening.
  std::weak_ptr<KXScannerController> gone = scanner;
  scanner.reset();
  // Blocks still queued may hold on to the scanner, so they are run before asking whether it is
  // gone. The post afterwards must not reach an observer that no longer exists.
  foundation::RunLoop::main().drain();
  EXPECT_TRUE(gone.expired());
  center.post(ui::kApplicationWillEnterForegroundNotification);
}

TEST_F(KXScannerControllerTest, ADelegateThatIsGoneGetsNothing) {
  TempFolder frames("gone");
  scannertest::writePNG(frames / "1.png", {{BarcodeFormat::QRCode, "nobody"}});
  useCameras({camera(frames, KXCaptureDevicePosition::Back)});
  makeScanner(1);
  scanner->resumeSession();
  // Leaves the code queued for the main thread, so that the delegate disappears between finding
  // and delivery.
  scanner->waitUntilCaptureIdle();
  std::weak_ptr<RecordingDelegate> weak = delegate;
  // This was the last strong reference, as the expired check confirms: the scanner does not keep
  // its delegate alive and has to look whether it is still there when the code is delivered.
  delegate.reset();
  foundation::RunLoop::main().drain();
  EXPECT_TRUE(weak.expired());
}

TEST_F(KXScannerControllerTest, ThePreviewFillsTheViewBehindItsSubviewsAndFollowsIt) {
  TempFolder frames("preview");
  scannertest::writePNG(frames / "1.png", {});
  useCameras({camera(frames, KXCaptureDevicePosition::Back)});
  makeScanner(1);
  auto preview = scanner->previewLayer();
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->superlayer(), view->layer());
  // A negative z position puts the preview behind the layers of the view's subviews, whenever
  // those are added.
  EXPECT_LT(preview->zPosition(), 0);
  EXPECT_EQ(preview->videoGravity(), KXLayerVideoGravity::ResizeAspectFill);
  view->setFrame(ui::Rect(0, 0, 480, 320));
  // Called after the view has its new size, because the preview takes its frame from the view at
  // this moment.
  scanner->reframeCameraPreview(ui::InterfaceOrientation::LandscapeLeft);
  EXPECT_EQ(preview->frame(), ui::Rect(0, 0, 480, 320));
  EXPECT_EQ(preview->videoOrientation(), ui::InterfaceOrientation::LandscapeLeft);
  // The test still holds the preview, so the layer itself lives on. It leaves the view because the
  // scanner takes it out, not because it is destroyed.
  scanner.reset();
  EXPECT_TRUE(view->layer()->sublayers().empty()) << "a scanner that goes takes its preview along";
}

}  // namespace

namespace {

// In a process of its own: after the shutdown nothing may capture again.
TEST_F(KXScannerControllerTest, ShuttingDownLetsEveryCameraGoForTheRestOfTheProcess) {
  // In this style the child starts the test program afresh and runs just this test, instead of
  // forking from a process whose capture threads would not exist in the copy.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code, 0 when all holds. Shutting down must take away the
  // running session. A new one can still be created, but resuming it must not start capture; the
  // comma expression makes that call between creating and checking. The drain then shows that no
  // code found before the shutdown is delivered after it.
  EXPECT_EXIT(
      {
        TempFolder frames("shutdown");
        scannertest::writePNG(frames / "1.png", {{BarcodeFormat::QRCode, "never"}});
        useCameras({camera(frames, KXCaptureDevicePosition::Back)});
        makeScanner(1);
        scanner->resumeSession();
        KXScannerController::shutDownAll();
        const bool released = !scanner->captureSession() && !scanner->isSessionRunning();
        const bool refused = scanner->createSessionWithCameraPosition(1) && (scanner->resumeSession(), true) &&
                             !scanner->captureSession()->isRunning();
        foundation::RunLoop::main().drain();
        std::exit(released && refused && delegate->barcodes.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
