#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queues.h"
#include "platform/ui/Application.h"
#include "platform/ui/Geometry.h"
#include "scanner/KXScannerControllerDelegate.h"
#include "scanner/capture/KXCaptureDevice.h"
#include "scanner/capture/KXCaptureDeviceInput.h"
#include "scanner/capture/KXCaptureMetadataOutput.h"
#include "scanner/capture/KXCaptureSession.h"
#include "scanner/capture/KXCaptureVideoPreviewLayer.h"

namespace ui {
class View;
}

// Reads QR codes and barcodes with a camera: owns the capture session, the camera and its
// preview, keeps the codes of the types asked for (at most one per frame), and hands each to
// the delegate on the main queue. Camera positions: 0 the system's default camera, 1 back,
// 2 front.
class KXScannerController : public KXCaptureMetadataOutputObjectsDelegate,
                            public std::enable_shared_from_this<KXScannerController> {
 public:
  // A scanner whose preview fills `view` (behind its subviews). The session is not started.
  static std::shared_ptr<KXScannerController> scannerForCodes(const std::vector<std::string>& codes,
                                                              const std::shared_ptr<ui::View>& view,
                                                              long cameraPosition,
                                                              std::weak_ptr<KXScannerControllerDelegate> delegate);
  // Keeps the types and the delegate, follows the application to the background and back, and
  // builds the session.
  static std::shared_ptr<KXScannerController> initForCodes(const std::vector<std::string>& codes, long cameraPosition,
                                                           std::weak_ptr<KXScannerControllerDelegate> delegate);
  KXScannerController() = default;
  ~KXScannerController() override;

  void configureVideoDevice();
  // Why the last session could not be built with the camera there is: it does not open (busy,
  // broken), or its picture cannot be read. Nothing while a session exists, and nothing when
  // there is no camera at all. The cause itself goes to the log.
  std::optional<KXCaptureProblem> problem() const;
  // True when a new session was built; a half-built one is taken down again.
  bool createSessionWithCameraPosition(long cameraPosition);
  void destroySession();
  void resumeSession();
  void pauseSession();
  bool isSessionRunning() const;

  bool currentCameraHasTorch() const;
  void torchOn(bool on);
  // A point of the preview's superlayer; false (and nothing changes) when off the preview.
  bool focusOnPoint(ui::Point point);
  bool toggleCamera();
  // On failure the camera before stays in use.
  bool changeToCameraAtPosition(long cameraPosition);
  std::shared_ptr<KXCaptureDevice> cameraForPosition(long cameraPosition) const;
  void reframeCameraPreview(ui::InterfaceOrientation orientation);

  // KXCaptureMetadataOutputObjectsDelegate (on the scanner's capture queue)
  void captureOutput(KXCaptureMetadataOutput& output, const std::vector<KXMetadataObject>& objects) override;

  std::shared_ptr<KXCaptureVideoPreviewLayer> previewLayer() const;
  std::vector<std::string> supportedCodes() const;
  std::shared_ptr<KXCaptureSession> captureSession() const;
  std::shared_ptr<KXCaptureDevice> videoDevice() const;
  std::shared_ptr<KXCaptureDeviceInput> videoInput() const;
  std::shared_ptr<KXCaptureMetadataOutput> metadataOutput() const;
  std::shared_ptr<KXScannerControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KXScannerControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  // Waits until the camera has nothing more to read and every code found is on its way to the
  // main queue (tests, with cameras that end; never from the capture queue).
  void waitUntilCaptureIdle();

  // The end of the process: every scanner lets its camera go and stops listening, and no capture
  // thread decodes any more, before the process takes its libraries' state down.
  static void shutDownAll();

  static constexpr const char* kNoCameraMessage = "No video camera on this device!";

 private:
  void configureDevice(const std::shared_ptr<KXCaptureDevice>& device);
  void teardown();
  void addPreviewToHost();
  void stopObserving();

  mutable std::recursive_mutex lock_;
  std::vector<std::string> supportedCodes_;
  std::weak_ptr<KXScannerControllerDelegate> delegate_;
  std::shared_ptr<KXCaptureSession> captureSession_;
  std::shared_ptr<KXCaptureDevice> videoDevice_;
  std::shared_ptr<KXCaptureDeviceInput> videoInput_;
  std::shared_ptr<KXCaptureMetadataOutput> metadataOutput_;
  std::shared_ptr<KXCaptureVideoPreviewLayer> previewLayer_;
  std::shared_ptr<foundation::SerialQueue> queue_;
  std::weak_ptr<ui::View> hostView_;
  bool sessionRunning_ = false;
  std::optional<KXCaptureProblem> problem_;
  // Moves on every start and pause: a code read before a pause is not delivered after it.
  std::atomic<std::uint64_t> runGeneration_{0};
  foundation::ObserverToken foregroundObserver_;
  foundation::ObserverToken backgroundObserver_;
};
