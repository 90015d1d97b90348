#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"

namespace ui {

class PanGestureRecognizer;

// A rounded track with labelled segments and a knob that slides over the selected one. A tap
// on a segment or a drag of the knob (which settles on the nearest segment) selects; selecting
// runs the pressed handler and sends value-changed. The track is the view's background,
// border and corner radius (set on the layer); the knob is inset by the label margin.
class SegmentedSliderSwitch : public Control {
 public:
  static constexpr double kSlideDuration = 0.2;
  explicit SegmentedSliderSwitch(const Rect& frame = {});
  SegmentedSliderSwitch(std::vector<std::string> titles, const Rect& frame);

  const std::vector<std::string>& titles() const { return titles_; }
  void setTitles(std::vector<std::string> titles);
  int selectedIndex() const { return selected_; }
  // Selects the segment and tells the pressed handler and the value-changed targets (also
  // when it was selected already, as a press would). An index out of range does nothing.
  void selectIndex(int index, bool animated);
  // Selects the segment telling nobody.
  void forceSelectedIndex(int index, bool animated);
  void setPressedHandler(std::function<void(int index)> handler) { pressed_ = std::move(handler); }

  Color sliderColor() const { return sliderColor_; }
  void setSliderColor(Color c) { sliderColor_ = c; setNeedsDisplay(); }
  const Font& labelFontInsideSlider() const { return fontInside_; }
  void setLabelFontInsideSlider(const Font& f) { fontInside_ = f; setNeedsDisplay(); }
  const Font& labelFontOutsideSlider() const { return fontOutside_; }
  void setLabelFontOutsideSlider(const Font& f) { fontOutside_ = f; setNeedsDisplay(); }
  Color labelTextColorInsideSlider() const { return colorInside_; }
  void setLabelTextColorInsideSlider(Color c) { colorInside_ = c; setNeedsDisplay(); }
  Color labelTextColorOutsideSlider() const { return colorOutside_; }
  void setLabelTextColorOutsideSlider(Color c) { colorOutside_ = c; setNeedsDisplay(); }
  // The gap between the knob and the track's edge.
  double labelMargin() const { return margin_; }
  void setLabelMargin(double m) { margin_ = m; setNeedsDisplay(); }
  // The track's corner radius (the layer's); the knob's follows it.
  double cornerRadius() const;
  void setCornerRadius(double r);

  // The segment's part of the track, and where the knob is now.
  Rect segmentRect(int index) const;
  Rect knobFrame() const;
  bool isSliding() const { return sliding_.isPending(); }

  void touchesEnded(const Touch& touch) override;
  void didMoveToSuperview() override;
  void draw(GraphicsContext& context, const Rect& rect) override;

 private:
  void select(int index, bool animated, bool notify);
  void moveKnob(double from, double to, bool animated);
  void slideStep(double from, double to, double elapsed);
  void stopSliding();
  void panned(PanGestureRecognizer& pan);
  double restingKnobX(int index) const;
  std::vector<std::string> titles_;
  int selected_ = 0;
  std::function<void(int)> pressed_;
  Color sliderColor_ = Color::rgba(0.33, 0.63, 0.22);
  Font fontInside_ = Font::boldSystemFont(14);
  Font fontOutside_ = Font::systemFont(14);
  Color colorInside_ = Color::white();
  Color colorOutside_ = Color::darkGray();
  double margin_ = 3;
  double knobX_ = 0;         // the knob's left edge
  bool knobPlaced_ = false;  // until the first selection, the knob rests on segment 0
  double panStartX_ = 0;
  foundation::WorkHandle sliding_;
  // Held while the knob slides by steps of its own: the screen is not at rest meanwhile.
  std::unique_ptr<TimedAnimation> slidingMotion_;
  std::shared_ptr<PanGestureRecognizer> pan_;
};

}  // namespace ui
