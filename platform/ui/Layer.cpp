/*
 * Maintains a tree of layers and the keyed animations running on each. Parents hold their
 * sublayers strongly and are pointed back to weakly, so the tree has no ownership cycle. An
 * animation of finite length leaves a task on the main run loop that ends it, and a serial number
 * tells that task whether its animation is still the one under the key.
 */
#include "platform/ui/Layer.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Animator.h"
#include "platform/ui/View.h"

namespace ui {

Layer::~Layer() {
  for (auto& [key, running] : animations_) running.end.cancel();
}

Rect Layer::frame() const {
  if (owner_) return owner_->frame();
  return frame_;
}

std::shared_ptr<View> Layer::view() const {
  if (!owner_) return nullptr;
  return std::static_pointer_cast<View>(owner_->weak_from_this().lock());
}

void Layer::setShadowOpacity(double o) {
  shadowOpacity_ = std::clamp(o, 0.0, 1.0);
  touch();
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
  if (!layer || layer.get() == this) return;
  // Must come before superlayer_ is set, because it clears it. Adding a layer again to the same
  // parent moves it to the end of the list.
  layer->removeFromSuperlayer();
  layer->superlayer_ = weak_from_this();
  touch();
  sublayers_.push_back(layer);
}

void Layer::removeFromSuperlayer() {
  auto parent = superlayer_.lock();
  superlayer_.reset();
  if (!parent) return;
  // Done before the erase: the parent's pointer may be the last one, and erasing it would then
  // destroy this layer.
  touch();
  auto& list = parent->sublayers_;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [this](const std::shared_ptr<Layer>& l) { return l.get() == this; }),
             list.end());
}

void Layer::addAnimation(LayerAnimation animation, const std::string& key) {
  if (animations_.count(key)) stopAnimation(key, false);
  if (Animator::shared().isRecording()) log_.emplace_back(key, animation);
  Running running;
  running.animation = std::move(animation);
  running.serial = ++serial_;
  const double total = running.animation.activeDuration();
  // Endless animations get no task and stay until removed or replaced. A 0.25 second animation
  // repeated twice with reversal ends after 1 second.
  if (std::isfinite(total) && total < 1e9) {
    std::weak_ptr<Layer> weak = weak_from_this();
    const auto serial = running.serial;
    running.end = foundation::RunLoop::main().postAfter(total, [weak, key, serial] {
      auto self = weak.lock();
      if (!self) return;
      auto it = self->animations_.find(key);
      if (it == self->animations_.end() || it->second.serial != serial) return;
      // Copied out because the erase destroys the stored one. It is called last, so it may add an
      // animation under the same key.
      auto didStop = it->second.animation.didStop;
      if (it->second.animation.removedOnCompletion) self->animations_.erase(it);
      if (didStop) didStop(true);
    });
  }
  animations_[key] = std::move(running);
}

void Layer::stopAnimation(const std::string& key, bool finished) {
  auto it = animations_.find(key);
  if (it == animations_.end()) return;
  it->second.end.cancel();
  auto didStop = it->second.animation.didStop;
  animations_.erase(it);
  if (didStop) didStop(finished);
}

void Layer::removeAnimation(const std::string& key) { stopAnimation(key, false); }

void Layer::removeAllAnimations() {
  // animationKeys() returns a copy, so the erasing in stopAnimation does not upset this loop.
  for (const auto& key : animationKeys()) stopAnimation(key, false);
  if (owner_) owner_->cancelBlockAnimations();
}

std::optional<LayerAnimation> Layer::animationForKey(const std::string& key) const {
  auto it = animations_.find(key);
  if (it == animations_.end()) return std::nullopt;
  return it->second.animation;
}

std::vector<std::string> Layer::animationKeys() const {
  std::vector<std::string> keys;
  for (const auto& [key, running] : animations_) keys.push_back(key);
  return keys;
}

}  // namespace ui
