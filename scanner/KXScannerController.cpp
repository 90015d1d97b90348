/*
 * Runs a camera capture session and passes the codes it reads to a delegate on the main run loop.
 * Building a scanner joins camera, input, preview layer and metadata output; resuming and pausing
 * then start and stop the session. captureOutput filters the objects of a frame and posts the
 * first supported code to the main loop. A recursive lock guards the session's parts, so that
 * locked methods can call one another. A generation counter, raised by each change between running
 * and paused, makes codes posted before that change lapse.
 */
#include "scanner/KXScannerController.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"
#include "scanner/KXBarcode.h"

namespace {

// Every scanner made, for shutDownAll (main thread only).
std::vector<std::weak_ptr<KXScannerController>>& allScanners() {
  // Weak pointers, so that being listed here does not keep a scanner alive.
  static std::vector<std::weak_ptr<KXScannerController>> scanners;
  return scanners;
}

}  // namespace

// Each live scanner is held by a shared pointer while it is shut down. Its destructor later
// repeats both calls without harm: there is no session left to destroy and the observer tokens are
// empty.
void KXScannerController::shutDownAll() {
  for (const auto& weak : allScanners()) {
    if (auto scanner = weak.lock()) {
      scanner->destroySession();
      scanner->stopObserving();
    }
  }
  allScanners().clear();
  KXCaptureSession::stopAllSessions();
}

void KXScannerController::stopObserving() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  if (foregroundObserver_.valid()) center.removeObserver(foregroundObserver_);
  if (backgroundObserver_.valid()) center.removeObserver(backgroundObserver_);
  // Emptied tokens are no longer valid, so a second call removes nothing.
  foregroundObserver_ = {};
  backgroundObserver_ = {};
}

std::shared_ptr<KXScannerController> KXScannerController::scannerForCodes(
    const std::vector<std::string>& codes, const std::shared_ptr<ui::View>& view, long cameraPosition,
    std::weak_ptr<KXScannerControllerDelegate> delegate) {
  auto built = initForCodes(codes, cameraPosition, std::move(delegate));
  built->hostView_ = view;
  // initForCodes already tried this while building the session, but the host view was not known
  // then, so the preview is added now.
  built->addPreviewToHost();
  return built;
}

std::shared_ptr<KXScannerController> KXScannerController::initForCodes(
    const std::vector<std::string>& codes, long cameraPosition, std::weak_ptr<KXScannerControllerDelegate> delegate) {
  // The session is built here and not in a constructor because it uses weak_from_this, which needs
  // a shared pointer to own the scanner already.
  auto scanner = std::make_shared<KXScannerController>();
  scanner->supportedCodes_ = codes;
  scanner->delegate_ = std::move(delegate);
  scanner->queue_ = std::make_shared<foundation::SerialQueue>("com.kolvane.scanner.metadata");
  // The observers hold the scanner weakly. A strong capture would keep it alive through its own
  // observers, and the destructor that removes them would not run.
  std::weak_ptr<KXScannerController> weak = scanner;
  auto& center = foundation::NotificationCenter::defaultCenter();
  scanner->foregroundObserver_ = center.addObserver(ui::kApplicationWillEnterForegroundNotification, [weak](const auto&) {
    if (auto self = weak.lock()) self->resumeSession();
  });
  scanner->backgroundObserver_ = center.addObserver(ui::kApplicationDidEnterBackgroundNotification, [weak](const auto&) {
    if (auto self = weak.lock()) self->pauseSession();
  });
  // The result is not passed on: the caller gets a scanner even when no session could be built.
  scanner->createSessionWithCameraPosition(cameraPosition);
  auto& scanners = allScanners();
  // Dropping the entries of scanners that are gone keeps the list from growing with each one made.
  scanners.erase(std::remove_if(scanners.begin(), scanners.end(), [](const auto& s) { return s.expired(); }),
                 scanners.end());
  scanners.push_back(scanner);
  return scanner;
}

KXScannerController::~KXScannerController() {
  destroySession();
  stopObserving();
}

void KXScannerController::addPreviewToHost() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  auto view = hostView_.lock();
  // A preview that already has a superlayer is left where it is, so repeated calls do not add it
  // twice.
  if (!view || !previewLayer_ || previewLayer_->superlayer()) return;
  previewLayer_->setPreviewFrame(view->bounds());
  view->layer()->addSublayer(previewLayer_);
}

void KXScannerController::configureVideoDevice() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  configureDevice(videoDevice_);
}

// Takes the device as a parameter so that a camera switch can set up the new camera before it
// becomes videoDevice_.
void KXScannerController::configureDevice(const std::shared_ptr<KXCaptureDevice>& device) {
  if (!device) return;
  if (!device->lockForConfiguration()) return;  // a camera busy elsewhere keeps its settings
  if (device->isFocusModeSupported(KXCaptureFocusMode::ContinuousAutoFocus)) {
    device->setFocusMode(KXCaptureFocusMode::ContinuousAutoFocus);
  }
  if (device->isExposureModeSupported(KXCaptureExposureMode::ContinuousAutoExposure)) {
    device->setExposureMode(KXCaptureExposureMode::ContinuousAutoExposure);
  }
  if (device->isAutoFocusRangeRestrictionSupported()) device->setAutoFocusRangeRestrictionNear(true);
  device->unlockForConfiguration();
}

std::shared_ptr<KXCaptureDevice> KXScannerController::cameraForPosition(long cameraPosition) const {
  // Position 0 stands for the default camera and is handled by createSessionWithCameraPosition, so
  // here it finds nothing, like any other number outside 1 and 2.
  if (cameraPosition != 1 && cameraPosition != 2) return nullptr;
  for (auto& device : KXCaptureDevice::videoDevices()) {
    if (static_cast<long>(device->position()) == cameraPosition) return device;
  }
  return nullptr;
}

// True only when this call built a session. An existing session is left untouched and gives false.
bool KXScannerController::createSessionWithCameraPosition(long cameraPosition) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (captureSession_) return false;
  std::shared_ptr<KXCaptureDevice> device;
  if (cameraPosition == 0) {
    device = KXCaptureDevice::defaultVideoDevice();
  } else {
    device = cameraForPosition(cameraPosition);
  }
  if (!device) {
    // No camera at all is no failure to tell (the permission check speaks for it).
    foundation::Log::warning(kNoCameraMessage);
    return false;
  }
  // Set before the next call, which configures whatever videoDevice_ holds.
  videoDevice_ = device;
  configureVideoDevice();
  captureSession_ = KXCaptureSession::create();
  auto input = KXCaptureDeviceInput::deviceInputWithDevice(device);
  if (!input.ok() || !captureSession_->canAddInput(input.value())) {
    // The cause names the device or the file, never what a picture holds.
    if (!input.ok()) foundation::Log::error("Error creating capture device input: ", input.error().message);
    // An input that opened but that the session refuses counts as an unavailable camera; if it did
    // not open, the device is asked for the reason.
    problem_ = input.ok() ? KXCaptureProblem::CameraUnavailable : device->problemOpening();
    // Nothing half-built stays behind, so that a later attempt can build a session.
    teardown();
    return false;
  }
  videoInput_ = input.value();
  captureSession_->addInput(videoInput_);
  previewLayer_ = KXCaptureVideoPreviewLayer::layerWithSession(captureSession_);
  previewLayer_->setVideoGravity(KXLayerVideoGravity::ResizeAspectFill);
  metadataOutput_ = std::make_shared<KXCaptureMetadataOutput>();
  metadataOutput_->setMetadataObjectsDelegate(weak_from_this(), queue_);
  if (captureSession_->canAddOutput(metadataOutput_)) captureSession_->addOutput(metadataOutput_);
  addPreviewToHost();
  problem_.reset();
  return true;
}

std::optional<KXCaptureProblem> KXScannerController::problem() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return problem_;
}

// Takes no lock and stops nothing itself: callers hold lock_, and destroySession pauses first. The
// layer leaves its superlayer while the pointer to it is still at hand.
void KXScannerController::teardown() {
  if (previewLayer_) previewLayer_->removeFromSuperlayer();
  metadataOutput_.reset();
  previewLayer_.reset();
  videoInput_.reset();
  captureSession_.reset();
  videoDevice_.reset();
}

void KXScannerController::destroySession() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!captureSession_) return;
  // Pausing has to come before teardown, which drops the pointer needed to stop the session. It
  // also clears the running flag, without which a later resumeSession would return early.
  pauseSession();
  teardown();
}

void KXScannerController::resumeSession() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  // Returning before the counter moves means that a repeated resume does not discard a code
  // already on its way to the delegate.
  if (sessionRunning_) return;
  ++runGeneration_;
  // The types first: the capture thread may look at the first frame before this returns.
  if (metadataOutput_) metadataOutput_->setMetadataObjectTypes(metadataOutput_->availableMetadataObjectTypes());
  sessionRunning_ = true;
  if (captureSession_) captureSession_->startRunning();
}

void KXScannerController::pauseSession() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!sessionRunning_) return;
  ++runGeneration_;
  if (captureSession_) captureSession_->stopRunning();
  if (metadataOutput_) metadataOutput_->setMetadataObjectTypes(metadataOutput_->availableMetadataObjectTypes());
  sessionRunning_ = false;
}

bool KXScannerController::isSessionRunning() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return sessionRunning_;
}

bool KXScannerController::currentCameraHasTorch() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return videoDevice_ && videoDevice_->hasTorch();
}

void KXScannerController::torchOn(bool on) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!videoDevice_ || !videoDevice_->hasTorch()) return;
  if (!videoDevice_->lockForConfiguration()) return;
  videoDevice_->setTorchMode(on ? KXCaptureTorchMode::On : KXCaptureTorchMode::Off);
  videoDevice_->unlockForConfiguration();
}

// The result tells whether the point lies on a preview with a size, not whether the camera
// focused: a missing or busy device still gives true. The point of interest runs from 0 to 1 with
// the axes swapped. On a 300 by 600 preview, a touch at (75, 150) gives x = 150 / 600 = 0.25 and y
// = 1 - 75 / 300 = 0.75.
bool KXScannerController::focusOnPoint(ui::Point point) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!previewLayer_ || !previewLayer_->containsPointInSuperlayer(point)) return false;
  const ui::Rect preview = previewLayer_->frame();
  // An empty preview would make the divisions below divide by zero.
  if (preview.size.width <= 0 || preview.size.height <= 0) return false;
  // The camera's picture is landscape: its x runs down the portrait preview.
  const ui::Point interest{point.y / preview.size.height, 1 - point.x / preview.size.width};
  auto device = videoDevice_;
  if (!device || !device->lockForConfiguration()) return true;
  if (device->isFocusPointOfInterestSupported()) device->setFocusPointOfInterest(interest);
  if (device->isExposurePointOfInterestSupported()) device->setExposurePointOfInterest(interest);
  // This replaces the continuous focus that configureDevice chose, and the exposure mode below
  // does the same.
  if (device->isFocusModeSupported(KXCaptureFocusMode::AutoFocus)) device->setFocusMode(KXCaptureFocusMode::AutoFocus);
  if (device->isExposureModeSupported(KXCaptureExposureMode::AutoExpose)) {
    device->setExposureMode(KXCaptureExposureMode::AutoExpose);
  }
  device->unlockForConfiguration();
  return true;
}

bool KXScannerController::toggleCamera() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!captureSession_) return false;
  const auto inputs = captureSession_->inputs();
  if (inputs.empty()) return false;
  // The position is read from the session's own input: Front changes to 1, Back to 2. A camera of
  // unspecified position has no opposite, so nothing changes.
  switch (inputs.front()->device()->position()) {
    case KXCaptureDevicePosition::Front: return changeToCameraAtPosition(1);
    case KXCaptureDevicePosition::Back: return changeToCameraAtPosition(2);
    case KXCaptureDevicePosition::Unspecified: return false;
  }
  return false;
}

bool KXScannerController::changeToCameraAtPosition(long cameraPosition) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!captureSession_) return false;
  if (videoInput_ && static_cast<long>(videoInput_->device()->position()) == cameraPosition) return true;
  // From here on each way out has to commit: the failing ones do so through restore, the
  // successful one at the end.
  captureSession_->beginConfiguration();
  const auto previous = videoInput_;
  // Removed first, so that canAddInput below is asked about a session without the old camera.
  if (previous) captureSession_->removeInput(previous);
  // A switch that fails leaves the camera before in place.
  auto restore = [&] {
    if (previous) captureSession_->addInput(previous);
    captureSession_->commitConfiguration();
    return false;
  };
  auto device = cameraForPosition(cameraPosition);
  if (!device) {
    foundation::Log::warning(kNoCameraMessage);
    return restore();
  }
  configureDevice(device);
  auto input = KXCaptureDeviceInput::deviceInputWithDevice(device);
  if (!input.ok()) {
    foundation::Log::error("Error creating capture device input: ", input.error().message);
    return restore();
  }
  if (!captureSession_->canAddInput(input.value())) return restore();
  captureSession_->addInput(input.value());
  // The members change only after the new input is in, so after a failure they still name the old
  // camera.
  videoInput_ = input.value();
  videoDevice_ = device;
  captureSession_->commitConfiguration();
  return true;
}

void KXScannerController::reframeCameraPreview(ui::InterfaceOrientation orientation) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!previewLayer_) return;
  // Fits the preview to the current size of the layer it sits in. A preview not yet in a layer
  // only takes the orientation.
  if (auto superlayer = previewLayer_->superlayer()) previewLayer_->setPreviewFrame(superlayer->bounds());
  previewLayer_->setVideoOrientation(orientation);
}

void KXScannerController::captureOutput(KXCaptureMetadataOutput&, const std::vector<KXMetadataObject>& objects) {
  std::shared_ptr<KXCaptureVideoPreviewLayer> preview;
  std::vector<std::string> supported;
  {
    // The lock covers just these copies, so the work on the frame does not hold up other callers.
    // The copied pointer keeps the preview alive even if teardown drops it meanwhile.
    std::lock_guard<std::recursive_mutex> lock(lock_);
    preview = previewLayer_;
    supported = supportedCodes_;
  }
  if (!preview) return;
  // Read once, before the loop, and carried with the posted call to be compared when that runs.
  const std::uint64_t generation = runGeneration_.load();
  for (const auto& object : objects) {
    if (!object.machineReadableCode) continue;
    auto transformed = preview->transformedMetadataObjectForMetadataObject(object);
    if (!transformed) continue;
    auto barcode = KXBarcode::processMetadataObject(*transformed);
    if (!barcode) continue;
    if (std::find(supported.begin(), supported.end(), barcode->getBarcodeType()) == supported.end()) continue;
    // One code per frame. The call holds the scanner and the barcode until it has run.
    foundation::RunLoop::main().post([self = shared_from_this(), barcode, generation] {
      // The running flag alone is not enough. A code posted at generation 3, followed by a pause
      // (4) and a resume (5), finds the session running, but 3 is not 5 and it is dropped.
      if (self->runGeneration_.load() != generation || !self->isSessionRunning()) return;
      if (auto delegate = self->delegate_.lock()) delegate->scannerController(*self, barcode);
    });
    break;
  }
}

// Like the getters below, this returns a copy made under the lock; a returned pointer keeps its
// object alive after a teardown but may then no longer be the scanner's current one.
std::shared_ptr<KXCaptureVideoPreviewLayer> KXScannerController::previewLayer() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return previewLayer_;
}

std::vector<std::string> KXScannerController::supportedCodes() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return supportedCodes_;
}

std::shared_ptr<KXCaptureSession> KXScannerController::captureSession() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return captureSession_;
}

std::shared_ptr<KXCaptureDevice> KXScannerController::videoDevice() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return videoDevice_;
}

std::shared_ptr<KXCaptureDeviceInput> KXScannerController::videoInput() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return videoInput_;
}

std::shared_ptr<KXCaptureMetadataOutput> KXScannerController::metadataOutput() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return metadataOutput_;
}

void KXScannerController::waitUntilCaptureIdle() {
  // The session is waited for before the queue, so that work it still hands over is waited for
  // too. captureSession() has released lock_ by then; waiting with it held would block a
  // captureOutput that needs it. Calls already posted to the main loop are not waited for.
  if (auto session = captureSession()) session->waitUntilIdle();
  queue_->waitUntilIdle();
}
