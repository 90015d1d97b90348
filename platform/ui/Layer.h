#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Color.h"
#include "platform/ui/DisplayChange.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/LayerAnimation.h"

namespace ui {

class Image;
class View;

// The drawing properties of a view (or a free-standing sublayer such as a cursor).
class Layer : public std::enable_shared_from_this<Layer> {
 public:
  Layer() = default;
  virtual ~Layer();

  // A view's own layer takes its geometry from the view; other layers keep a frame.
  Rect frame() const;
  void setFrame(const Rect& frame) { frame_ = frame; touch(); }
  Rect bounds() const { return Rect({0, 0}, frame().size); }

  std::optional<Color> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> c) { backgroundColor_ = c; touch(); }
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r) { cornerRadius_ = r; touch(); }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w) { borderWidth_ = w; touch(); }
  Color borderColor() const { return borderColor_; }
  void setBorderColor(Color c) { borderColor_ = c; touch(); }
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool m) { masksToBounds_ = m; touch(); }

  Color shadowColor() const { return shadowColor_; }
  void setShadowColor(Color c) { shadowColor_ = c; touch(); }
  double shadowOpacity() const { return shadowOpacity_; }
  // Clamped to 0...1.
  void setShadowOpacity(double o);
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double r) { shadowRadius_ = r; touch(); }
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size s) { shadowOffset_ = s; touch(); }

  double opacity() const { return opacity_; }
  void setOpacity(double o) { opacity_ = o; touch(); }
  bool isHidden() const { return hidden_; }
  // Hidden again as it was changes nothing drawn (layouts set it on every pass).
  void setHidden(bool h) {
    if (h == hidden_) return;
    hidden_ = h;
    touch();
  }
  double zPosition() const { return zPosition_; }
  void setZPosition(double z) { zPosition_ = z; touch(); }
  std::shared_ptr<Image> contents() const { return contents_; }
  void setContents(std::shared_ptr<Image> image) { contents_ = std::move(image); touch(); }

  // Sublayers drawn above the owning view's content (and below its subviews' layers).
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  void addSublayer(const std::shared_ptr<Layer>& layer);
  void removeFromSuperlayer();
  std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
  std::shared_ptr<Layer> mask() const { return mask_; }
  void setMask(std::shared_ptr<Layer> mask) { mask_ = std::move(mask); touch(); }

  // The view whose layer this is, if any.
  std::shared_ptr<View> view() const;

  // Keyed animations. Adding under a key replaces (and stops) the one before.
  void addAnimation(LayerAnimation animation, const std::string& key);
  void removeAnimation(const std::string& key);
  void removeAllAnimations();
  std::optional<LayerAnimation> animationForKey(const std::string& key) const;
  std::vector<std::string> animationKeys() const;
  // Every animation added to this layer while the animator records (tests ask for it), in order.
  const std::vector<std::pair<std::string, LayerAnimation>>& animationLog() const { return log_; }

  void setNeedsDisplay() { needsDisplay_ = true; touch(); }
  bool needsDisplay() const { return needsDisplay_; }

  // Gradient layers draw their stops (and serve as masks with them).
  virtual bool isGradient() const { return false; }

  // Moves on every change of this layer's own drawing properties (and when it is asked to
  // redraw); unique across all layers, so a layer made where another was shows as changed.
  std::uint64_t changeSerial() const { return changeSerial_; }

 private:
  friend class View;
  void touch() { changeSerial_ = display::changed(); }
  struct Running {
    LayerAnimation animation;
    foundation::WorkHandle end;
    std::uint64_t serial = 0;
  };
  void stopAnimation(const std::string& key, bool finished);

  View* owner_ = nullptr;  // the view whose layer this is; cleared when the view goes
  std::weak_ptr<Layer> superlayer_;
  Rect frame_;
  std::optional<Color> backgroundColor_;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  bool masksToBounds_ = false;
  Color shadowColor_ = Color::black();
  double shadowOpacity_ = 0;
  double shadowRadius_ = 3;
  Size shadowOffset_ = {0, -3};
  double opacity_ = 1;
  bool hidden_ = false;
  double zPosition_ = 0;
  bool needsDisplay_ = false;
  std::shared_ptr<Image> contents_;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  std::shared_ptr<Layer> mask_;
  std::map<std::string, Running> animations_;
  std::vector<std::pair<std::string, LayerAnimation>> log_;
  std::uint64_t serial_ = 0;
  std::uint64_t changeSerial_ = display::changed();
};

// A linear gradient of colours at locations, from startPoint to endPoint in unit space.
class GradientLayer : public Layer {
 public:
  std::vector<Color> colors;
  std::vector<double> locations;
  Point startPoint{0.5, 0};
  Point endPoint{0.5, 1};
  bool isGradient() const override { return true; }
};

}  // namespace ui
