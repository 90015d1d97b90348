/*
 * Draws a ring and animates its fill from zero to a given fraction. A repeating timer calls tick,
 * which adds a fixed step to the current fraction and asks for a repaint; draw only reads that
 * fraction. When the fraction reaches the target, the timer and the animation marker are released
 * together. Construction goes through create, since the timer needs a weak pointer to an already
 * shared graph.
 */
#include "Source/dashboard/Graph/KVCircularGraph.h"

#include <numbers>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Path.h"

// The position is the top left corner of the frame, not the centre; the frame is a square with
// sides of twice the radius.
KVCircularGraph::KVCircularGraph(ui::Point position, double radius, double internalRadius,
                                 ui::Color circleStrokeColor, ui::Color activeCircleStrokeColor, double value)
    : ui::View(ui::Rect(position.x, position.y, 2 * radius, 2 * radius)),
      value_(value),
      radius_(radius),
      interalRadius_(internalRadius),
      circleStrokeColor_(circleStrokeColor),
      activeCircleStrokeColor_(activeCircleStrokeColor) {}

std::shared_ptr<KVCircularGraph> KVCircularGraph::create(ui::Point position, double radius, double internalRadius,
                                                         ui::Color circleStrokeColor,
                                                         ui::Color activeCircleStrokeColor, double value,
                                                         double duration) {
  auto graph = std::make_shared<KVCircularGraph>(position, radius, internalRadius, circleStrokeColor,
                                                 activeCircleStrokeColor, value);
  // Must follow make_shared: inside the constructor weak_from_this would still be empty and the
  // timer could not reach the graph.
  graph->setupWithDuration(duration);
  return graph;
}

KVCircularGraph::~KVCircularGraph() {
  if (timer_) timer_->invalidate();
}

void KVCircularGraph::customizeAppearance() { setBackgroundColor(ui::Color::clear()); }

void KVCircularGraph::setupWithDuration(double duration) {
  customizeAppearance();
  // Written as a negation so that NaN is turned away along with zero and negative values; the ring
  // then stays unfilled and no timer starts.
  if (!(value_ > 0)) return;
  currentPercentage_ = 0;
  if (!(duration > 0)) {
    // With the whole value as one step, the single tick below both starts and finishes the fill.
    percentageStep_ = value_;
    tick();
    return;
  }
  // The factor 100 is the number of ticks per second and must match kTickInterval. A value of 0.5
  // over 2 s gives 0.5 / 200 = 0.0025 per tick.
  percentageStep_ = value_ / (duration * 100);
  running_ = false;
  if (timer_) timer_->invalidate();
  if (!filling_) filling_ = std::make_unique<ui::TimedAnimation>();
  // The timer holds the graph only weakly: a graph taken off screen stops with it.
  std::weak_ptr<KVCircularGraph> weak = std::static_pointer_cast<KVCircularGraph>(weak_from_this().lock());
  timer_ = foundation::RunLoop::main().scheduleTimer(kTickInterval, true, [weak](foundation::Timer& timer) {
    if (auto self = weak.lock()) {
      self->tick();
    } else {
      timer.invalidate();
    }
  });
}

// Each step moves the fill at once, so the ring follows the clock whether or not it is painted.
void KVCircularGraph::tick() {
  // The first tick after a setup restarts the fill from zero.
  if (!running_) {
    running_ = true;
    currentPercentage_ = 0;
  }
  updatePercentageCompleted();
  setNeedsDisplay();
}

void KVCircularGraph::updatePercentageCompleted() {
  if (!running_) return;
  currentPercentage_ += percentageStep_;
  // Summed steps may overshoot the target, so the last one is cut to exactly value_ before the
  // timer stops.
  if (currentPercentage_ >= value_) {
    currentPercentage_ = value_;
    running_ = false;
    if (timer_) timer_->invalidate();
    filling_.reset();
    setNeedsDisplay();
  }
}

double KVCircularGraph::endAngleForPercentage(double percentage) {
  const double degrees = percentage * 360;
  // Turns the start to the bottom, at 90 degrees with y growing downwards. A fraction of 0.25 is
  // 90 degrees and ends at 180, the left side; 0.8 is 288 degrees and wraps to 18.
  const double end = degrees < 270 ? degrees + 90 : degrees - 270;
  return end * std::numbers::pi / 180;
}

void KVCircularGraph::draw(ui::GraphicsContext& context, const ui::Rect&) {
  const ui::Point centre{width() / 2, height() / 2};
  const double lineWidth = radius_ - interalRadius_;
  // A stroke spreads evenly to both sides of its path, so the path runs midway. Radii of 50 and 40
  // give a width of 10 on a path at 45, covering 40 to 50.
  const double track = interalRadius_ + lineWidth / 2;
  constexpr double kFullTurn = 2 * std::numbers::pi;
  auto ring = [&](double radius, double from, double to, double width, ui::Color color) {
    ui::Path path;
    path.addArc(centre, radius, from, to, true);
    ui::StrokeStyle style;
    style.lineWidth = width;
    context.strokePath(path, style, color);
  };
  if (inactiveCircleStrokeColor_) ring(track, 0, kFullTurn, lineWidth, *inactiveCircleStrokeColor_);
  // A full ring needs its own branch: at 1.0 the end angle equals the start angle, which would
  // leave an arc of no length.
  if (currentPercentage_ >= 1.0) {
    ring(track, 0, kFullTurn, lineWidth, activeCircleStrokeColor_);
  } else if (currentPercentage_ > 0) {
    ring(track, std::numbers::pi / 2, endAngleForPercentage(currentPercentage_), lineWidth, activeCircleStrokeColor_);
  }
  // The outlines come last so that they lie over the fill. Being 3 wide, they are moved in by 1.5
  // to stay within the ring's edges.
  ring(interalRadius_ + 1.5, 0, kFullTurn, 3, circleStrokeColor_);
  ring(radius_ - 1.5, 0, kFullTurn, 3, circleStrokeColor_);
}
