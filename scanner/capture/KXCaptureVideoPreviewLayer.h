#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "scanner/capture/KXCaptureSession.h"
#include "scanner/capture/KXMetadataObject.h"

enum class KXLayerVideoGravity { Resize, ResizeAspect, ResizeAspectFill };

// Shows a session's frames: the latest frame becomes the layer's picture on the main queue,
// placed by the gravity. It lies behind the subviews of the view that hosts it.
class KXCaptureVideoPreviewLayer : public ui::Layer {
 public:
  static std::shared_ptr<KXCaptureVideoPreviewLayer> layerWithSession(const std::shared_ptr<KXCaptureSession>& session);
  ~KXCaptureVideoPreviewLayer() override;

  KXLayerVideoGravity videoGravity() const;
  void setVideoGravity(KXLayerVideoGravity gravity);
  // Use this rather than setFrame: the capture thread maps codes into the frame's size.
  void setPreviewFrame(const ui::Rect& frame);
  // The preview connection's orientation.
  ui::InterfaceOrientation videoOrientation() const;
  void setVideoOrientation(ui::InterfaceOrientation orientation);

  // The object in this layer's coordinates (as drawn, by the gravity); none before the first
  // frame or for an object without corners. Safe on any thread.
  std::optional<KXMetadataObject> transformedMetadataObjectForMetadataObject(const KXMetadataObject& object) const;
  // Whether a point of the superlayer lies on this (shown) layer.
  bool containsPointInSuperlayer(ui::Point point) const;

  // Frames shown so far (tests).
  int framesShown() const { return shown_.load(); }

 // Made with layerWithSession.
  KXCaptureVideoPreviewLayer() = default;

 private:
  void receive(const KXVideoFrame& frame);
  void showLatest();
  // Where the picture of a frame of this size goes in the layer.
  ui::Rect pictureRect(ui::Size frameSize, ui::Size layerSize) const;

  mutable std::mutex mutex_;
  KXLayerVideoGravity gravity_ = KXLayerVideoGravity::ResizeAspect;
  ui::Size layerSize_;
  std::optional<ui::Size> frameSize_;
  ui::InterfaceOrientation orientation_ = ui::InterfaceOrientation::Portrait;
  std::optional<KXVideoFrame> latest_;
  bool showPending_ = false;
  std::atomic<int> shown_{0};
  std::weak_ptr<KXCaptureSession> session_;
};
