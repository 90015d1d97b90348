#pragma once

#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

// A thick ring whose fill grows from the bottom of the ring clockwise to a fraction (the share
// of sold vouchers redeemed). The fill grows on a 0.01 s timer of the main run loop's default
// mode, so it pauses while a scroll view tracks a touch.
class KVCircularGraph : public ui::View {
 public:
  static constexpr double kTickInterval = 0.01;

  static std::shared_ptr<KVCircularGraph> create(ui::Point position, double radius, double internalRadius,
                                                 ui::Color circleStrokeColor, ui::Color activeCircleStrokeColor,
                                                 double value, double duration = 2.0);
  ~KVCircularGraph() override;

  // Starts the fill over `duration` seconds (0: drawn at once).
  void setupWithDuration(double duration);
  void setup() { setupWithDuration(2.0); }
  void customizeAppearance();
  // One animation step.
  void tick();
  void updatePercentageCompleted();
  void draw(ui::GraphicsContext& context, const ui::Rect& rect) override;

  // The fill's end angle in radians for a drawn fraction below 1 (the start is π/2, the bottom).
  static double endAngleForPercentage(double percentage);

  std::optional<ui::Color> inactiveCircleStrokeColor() const { return inactiveCircleStrokeColor_; }
  void setInactiveCircleStrokeColor(std::optional<ui::Color> c) { inactiveCircleStrokeColor_ = c; setNeedsDisplay(); }
  bool running() const { return running_; }
  double value() const { return value_; }
  double radius() const { return radius_; }
  double interalRadius() const { return interalRadius_; }
  ui::Color circleStrokeColor() const { return circleStrokeColor_; }
  ui::Color activeCircleStrokeColor() const { return activeCircleStrokeColor_; }
  bool hasTimer() const { return timer_ && timer_->isValid(); }
  double currentPercentage() const { return currentPercentage_; }
  double percentageStep() const { return percentageStep_; }

  KVCircularGraph(ui::Point position, double radius, double internalRadius, ui::Color circleStrokeColor,
                  ui::Color activeCircleStrokeColor, double value);

 private:
  std::optional<ui::Color> inactiveCircleStrokeColor_ = ui::Color::clear();
  bool running_ = false;
  double value_ = 0;
  double radius_ = 0;
  double interalRadius_ = 0;
  ui::Color circleStrokeColor_;
  ui::Color activeCircleStrokeColor_;
  std::shared_ptr<foundation::Timer> timer_;
  // Held while the fill moves, so that a screenshot waits for the ring to be full.
  std::unique_ptr<ui::TimedAnimation> filling_;
  double currentPercentage_ = 0;
  double percentageStep_ = 0;
};
