#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Responder.h"

namespace ui {

class GestureRecognizer;
class GraphicsContext;
class LayoutConstraint;
class LayoutEngine;
class ViewController;
class Window;

// Autoresizing mask bits (combinable).
namespace Autoresizing {
inline constexpr unsigned None = 0;
inline constexpr unsigned FlexibleLeftMargin = 1;
inline constexpr unsigned FlexibleWidth = 2;
inline constexpr unsigned FlexibleRightMargin = 4;
inline constexpr unsigned FlexibleTopMargin = 8;
inline constexpr unsigned FlexibleHeight = 16;
inline constexpr unsigned FlexibleBottomMargin = 32;
}  // namespace Autoresizing

enum class ContentMode { ScaleToFill = 0, ScaleAspectFit = 1, ScaleAspectFill = 2, Redraw = 3,
                         Center = 4, Top = 5, Bottom = 6, Left = 7, Right = 8 };

enum class SizeClass { Unspecified = 0, Compact = 1, Regular = 2 };

enum class LayoutConstraintAxis { Horizontal = 0, Vertical = 1 };

// Options of block animations and transitions (bit flags).
namespace AnimationOption {
inline constexpr unsigned LayoutSubviews = 1 << 0;
inline constexpr unsigned AllowUserInteraction = 1 << 1;
inline constexpr unsigned BeginFromCurrentState = 1 << 2;
inline constexpr unsigned Repeat = 1 << 3;
inline constexpr unsigned Autoreverse = 1 << 4;
inline constexpr unsigned CurveEaseInOut = 0 << 16;
inline constexpr unsigned CurveEaseIn = 1 << 16;
inline constexpr unsigned CurveEaseOut = 2 << 16;
inline constexpr unsigned CurveLinear = 3 << 16;
inline constexpr unsigned TransitionNone = 0 << 20;
inline constexpr unsigned TransitionFlipFromLeft = 1 << 20;
inline constexpr unsigned TransitionFlipFromRight = 2 << 20;
inline constexpr unsigned TransitionCurlUp = 3 << 20;
inline constexpr unsigned TransitionCurlDown = 4 << 20;
inline constexpr unsigned TransitionCrossDissolve = 5 << 20;
inline constexpr unsigned TransitionFlipFromTop = 6 << 20;
inline constexpr unsigned TransitionFlipFromBottom = 7 << 20;
}  // namespace AnimationOption

// A rectangle of the screen with content, subviews, a layer and gestures. Views are shared
// objects: create them with std::make_shared (or a subclass's `create`), and add them with
// addSubview; a superview owns its subviews and the subview knows its superview weakly.
class View : public Responder {
 public:
  explicit View(const Rect& frame = {});
  ~View() override;

  // This view as a shared pointer of type T (null when it is not shared or not a T).
  template <typename T = View>
  std::shared_ptr<T> sharedAs() { return std::dynamic_pointer_cast<T>(weak_from_this().lock()); }

  // --- geometry
  Rect frame() const;
  virtual void setFrame(const Rect& frame);
  Rect bounds() const { return bounds_; }
  virtual void setBounds(const Rect& bounds);
  Point center() const { return center_; }
  void setCenter(Point center);
  AffineTransform transform() const { return transform_; }
  void setTransform(const AffineTransform& t);

  double left() const { return frame().origin.x; }
  double top() const { return frame().origin.y; }
  double width() const { return frame().size.width; }
  double height() const { return frame().size.height; }
  double right() const { return frame().maxX(); }
  double bottom() const { return frame().maxY(); }
  void setLeft(double x);
  void setTop(double y);
  void setWidth(double w);
  void setHeight(double h);
  void setOrigin(Point p);
  void setSize(Size s);

  // --- appearance
  std::optional<Color> backgroundColor() const { return layer_->backgroundColor(); }
  virtual void setBackgroundColor(std::optional<Color> color);
  double alpha() const { return layer_->opacity(); }
  void setAlpha(double alpha);
  bool isHidden() const { return layer_->isHidden(); }
  virtual void setHidden(bool hidden);
  // The tint inherited from the nearest ancestor that sets one (system blue otherwise).
  Color tintColor() const;
  std::optional<Color> ownTintColor() const { return tintColor_; }
  void setTintColor(std::optional<Color> c);
  virtual void tintColorDidChange() {}
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool c) { layer_->setMasksToBounds(c); }
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool o) { opaque_ = o; }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode m) { contentMode_ = m; setNeedsDisplay(); }
  const std::shared_ptr<Layer>& layer() const { return layer_; }

  // --- interaction, identity, accessibility
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool e) { userInteractionEnabled_ = e; }
  bool isMultipleTouchEnabled() const { return multipleTouch_; }
  void setMultipleTouchEnabled(bool e) { multipleTouch_ = e; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // The first view with the tag in this subtree (this view included), depth first.
  std::shared_ptr<View> viewWithTag(int tag);
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string id) { accessibilityIdentifier_ = std::move(id); }
  const std::string& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::string l) { accessibilityLabel_ = std::move(l); }
  // A view that stands for a field and starts editing when pressed (a box showing an amount):
  // text typed while it has the keyboard focus presses it and goes on to what then edits.
  bool isTextEntry() const { return textEntry_; }
  void setTextEntry(bool entry) { textEntry_ = entry; }
  bool isAccessibilityElement() const { return isAccessibilityElement_; }
  void setIsAccessibilityElement(bool e) { isAccessibilityElement_ = e; }
  const std::vector<std::weak_ptr<View>>& accessibilityElements() const { return accessibilityElements_; }
  void setAccessibilityElements(std::vector<std::weak_ptr<View>> e) { accessibilityElements_ = std::move(e); }
  // The first view in this subtree with the identifier (or, failing that, the label).
  std::shared_ptr<View> findByAccessibility(const std::string& identifierOrLabel);

  // --- hierarchy
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  void addSubview(const std::shared_ptr<View>& view);
  void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
  void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
  void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
  void removeFromSuperview();
  void bringSubviewToFront(const std::shared_ptr<View>& view);
  void sendSubviewToBack(const std::shared_ptr<View>& view);
  bool isDescendantOf(const View* ancestor) const;
  // The window this view is in, if any.
  virtual std::shared_ptr<Window> window() const;
  // The view controller whose root view this is, if any.
  std::shared_ptr<ViewController> owningViewController() const { return viewController_.lock(); }
  // The nearest view controller up the superview chain.
  std::shared_ptr<ViewController> enclosingViewController() const;

  virtual void willMoveToSuperview(const std::shared_ptr<View>& newSuperview) { (void)newSuperview; }
  virtual void didMoveToSuperview() {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(const std::shared_ptr<View>& subview) { (void)subview; }
  virtual void willRemoveSubview(const std::shared_ptr<View>& subview) { (void)subview; }

  // --- autoresizing and layout
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool a) { autoresizesSubviews_ = a; }
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizing_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool t) { translatesAutoresizing_ = t; }

  const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }
  void addConstraint(const std::shared_ptr<LayoutConstraint>& c);
  void addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& cs);
  void removeConstraint(const std::shared_ptr<LayoutConstraint>& c);
  void removeConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& cs);
  virtual void updateConstraints() {}
  void setNeedsUpdateConstraints() { needsUpdateConstraints_ = true; setNeedsLayout(); }
  void updateConstraintsIfNeeded();

  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  // Lays out this subtree now when it needs it: constraints, then layoutSubviews, then children.
  void layoutIfNeeded();
  virtual void layoutSubviews();
  virtual Size sizeThatFits(Size size) const;
  void sizeToFit();
  // No intrinsic size in a dimension is -1.
  static constexpr double kNoIntrinsicMetric = -1;
  virtual Size intrinsicContentSize() const { return {kNoIntrinsicMetric, kNoIntrinsicMetric}; }
  // The content size when the view is given `width` (negative: as wide as it likes). Only views
  // whose height follows their width (wrapping text) answer other than intrinsicContentSize.
  virtual Size intrinsicContentSizeForWidth(double width) const { (void)width; return intrinsicContentSize(); }
  virtual bool hasWidthDependentIntrinsicHeight() const { return false; }
  void invalidateIntrinsicContentSize() { setNeedsConstraintLayout(); }
  // How strongly the view keeps to its intrinsic size: hugging resists growing (250 by
  // default), compression resistance resists shrinking (750 by default).
  float contentHuggingPriority(LayoutConstraintAxis axis) const { return hugging_[static_cast<int>(axis)]; }
  void setContentHuggingPriority(float priority, LayoutConstraintAxis axis);
  float contentCompressionResistancePriority(LayoutConstraintAxis axis) const {
    return compression_[static_cast<int>(axis)];
  }
  void setContentCompressionResistancePriority(float priority, LayoutConstraintAxis axis);
  // Marks this view and every view whose constraint solve may place it for layout.
  void setNeedsConstraintLayout();
  // The smallest size that satisfies this view's constraints to its subviews, for the given
  // width (and the height, which is only a starting point).
  Size systemLayoutSizeFittingSize(Size target) const;
  static Size layoutFittingCompressedSize() { return {0, 0}; }

  // --- drawing
  void setNeedsDisplay() { layer_->setNeedsDisplay(); }
  // Custom drawing in the view's bounds; the renderer calls it after the background.
  virtual void draw(GraphicsContext& context, const Rect& rect);

  // --- geometry between views (views of one window, or of one tree)
  Point convertPointTo(Point p, const View* to) const;
  Point convertPointFrom(Point p, const View* from) const;
  Rect convertRectTo(const Rect& r, const View* to) const;
  Rect convertRectFrom(const Rect& r, const View* from) const;
  virtual bool pointInside(Point p) const;
  // The deepest visible, interactive view under the point (in this view's coordinates).
  virtual std::shared_ptr<View> hitTest(Point p);

  // --- gestures
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
  void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestures_; }

  // --- traits
  SizeClass horizontalSizeClass() const;

  // --- animations (on the run loop's clock; see Animator)
  static void animate(double duration, const std::function<void()>& animations,
                      std::function<void(bool)> completion = {});
  static void animate(double duration, double delay, unsigned options,
                      const std::function<void()>& animations,
                      std::function<void(bool)> completion = {});
  static void animateWithSpring(double duration, double delay, double damping, double velocity,
                                unsigned options, const std::function<void()>& animations,
                                std::function<void(bool)> completion = {});
  static void transition(const std::shared_ptr<View>& view, double duration, unsigned options,
                         const std::function<void()>& animations,
                         std::function<void(bool)> completion = {});
  static void transitionFromView(const std::shared_ptr<View>& from, const std::shared_ptr<View>& to,
                                 double duration, unsigned options,
                                 std::function<void(bool)> completion = {});
  static void performWithoutAnimation(const std::function<void()>& actions);
  // Ends this view's pending block animations now, their completions told "not finished".
  void cancelBlockAnimations();

  // --- responder chain
  std::shared_ptr<Responder> nextResponder() const override;
  void endEditing(bool force);

 protected:
  // Called by subclasses that draw text or images when what they show changes.
  void contentChanged() { ++contentVersion_; setNeedsDisplay(); invalidateIntrinsicContentSize(); }
  // Changes whenever contentChanged() is called: a key for caching measurements.
  unsigned contentVersion() const { return contentVersion_; }

 private:
  friend class ViewController;
  friend class Layer;
  friend class LayoutEngine;
  void applyAutoresizing(Size oldSize);
  void solveConstraints();
  void detachFromSuperview();
  void notifyMovedToWindow();

  std::shared_ptr<Layer> layer_;
  std::weak_ptr<View> superview_;
  std::vector<std::shared_ptr<View>> subviews_;
  std::weak_ptr<ViewController> viewController_;
  Point center_;
  Rect bounds_;
  AffineTransform transform_;
  std::optional<Color> tintColor_;
  bool userInteractionEnabled_ = true;
  bool multipleTouch_ = false;
  bool opaque_ = true;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  int tag_ = 0;
  std::string accessibilityIdentifier_;
  std::string accessibilityLabel_;
  bool isAccessibilityElement_ = false;
  bool textEntry_ = false;
  std::vector<std::weak_ptr<View>> accessibilityElements_;
  unsigned autoresizingMask_ = Autoresizing::None;
  bool autoresizesSubviews_ = true;
  bool translatesAutoresizing_ = true;
  std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
  bool needsLayout_ = true;
  bool needsUpdateConstraints_ = true;
  // This view or one below it needs layout: set up through the superviews with needsLayout_,
  // cleared when a walk enters the view, so that a walk skips the subtrees that asked nothing.
  // Where it is set, it is set on every superview too, except below a view whose walk is under way
  // and has still to reach it.
  bool subtreeNeedsLayout_ = true;
  bool inLayout_ = false;
  // Set when an ancestor's solve has just placed this view's constrained subviews.
  bool placedByAncestorSolve_ = false;
  float hugging_[2] = {250, 250};
  float compression_[2] = {750, 750};
  unsigned contentVersion_ = 0;
  // The persistent solver state of the constraints this view lays out (as laid out, and when
  // measured for a fitting size).
  std::shared_ptr<LayoutEngine> layoutEngines_[2];
  std::vector<std::shared_ptr<GestureRecognizer>> gestures_;
};

}  // namespace ui
