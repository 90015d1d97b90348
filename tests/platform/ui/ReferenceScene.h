/*
 * Puts together one fixed screen and shows it in a window. showReferenceScene sets the idiom,
 * wraps the controller in a navigation controller and forces a layout before returning. The
 * controller creates its views once in viewDidLoad and gives them frames by hand in
 * viewWillLayoutSubviews, while the table asks the same controller for its rows. Texts, figures
 * and colours are constants, so a change to one of them changes the drawn picture and calls for
 * new references.
 */
#pragma once

// A deal summary screen made of the toolkit's own pieces, for the reference pictures and the
// render benchmark: a navigation bar, labels (a star rating, a struck-through price, fine print
// cut with "… more"), a text field, a segmented control, a switch, two buttons, a ring chart
// and a pill badge drawn with paths and gradients, and a table of figures.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Path.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui::testing {

namespace scene {
inline Color green() { return Color::rgba(0x53 / 255.0, 0xA3 / 255.0, 0x18 / 255.0); }
inline Color darkGray() { return Color::rgba(0x33 / 255.0, 0x33 / 255.0, 0x33 / 255.0); }
inline Color mediumGray() { return Color::rgba(0x75 / 255.0, 0x78 / 255.0, 0x7B / 255.0); }
inline Color lightGray() { return Color::rgba(0.9, 0.9, 0.9); }
inline Color orange() { return Color::rgba(0.96, 0.55, 0.1); }
// The lookup result is dereferenced directly, so the named face has to be available before the
// scene is built.
inline Font face(const char* name, double size) { return *Font::named(name, size); }
}  // namespace scene

// A ring chart: a grey track, the share in green with round ends, a soft radial glow inside
// and the percentage in the middle.
class ReferenceRingView : public View {
 public:
  using View::View;
  // A fraction from 0 to 1; it sets both the length of the green arc and the printed percentage.
  double share = 0.68;
  void draw(GraphicsContext& g, const Rect&) override {
    const Rect b = bounds();
    const Point c = b.center();
    // The 10 wide stroke reaches 5 beyond the radius, so the inset of 8 leaves 3 clear at the
    // edge. In a 160 box the radius is 72 and the ring ends at 77 of 80.
    const double r = std::min(b.width(), b.height()) / 2 - 8;
    g.save();
    g.clipToPath(Path::ellipse(Rect(c.x - r, c.y - r, 2 * r, 2 * r)));
    g.drawRadialGradient(Gradient::between(Color::rgba(0.85, 0.95, 0.8), Color::white()), c, 0, c, r);
    // Lifts the clip before the strokes. The clip circle has the same radius as the ring, so
    // leaving it on would cut off the ring's outer half.
    g.restore();
    Path track;
    track.addArc(c, r, 0, 2 * M_PI, true);
    StrokeStyle line;
    line.lineWidth = 10;
    g.strokePath(track, line, scene::lightGray());
    Path arc;
    // Angle 0 points right, so starting a quarter turn back puts the beginning at the top. A share
    // of 0.68 covers 0.68 × 360 = 244.8 degrees.
    arc.addArc(c, r, -M_PI / 2, -M_PI / 2 + 2 * M_PI * share, true);
    // The style object is shared by both strokes; the cap is set only now because the closed track
    // has no ends to round.
    line.lineCap = LineCap::Round;
    g.strokePath(arc, line, scene::green());
    // Rounds instead of truncating, so a share of 0.676 would read 68% and not 67%.
    const std::string percent = std::to_string(static_cast<int>(std::lround(share * 100))) + "%";
    g.drawText(AttributedString(percent), scene::face("OpenSans-Semibold", 20), scene::darkGray(),
               Rect(b.x(), c.y - 15, b.width(), 30), TextAlignment::Center, 1, LineBreakMode::Clip);
  }
};

// A pill with a count, and a small triangle pointing at it.
class ReferenceBadgeView : public View {
 public:
  using View::View;
  void draw(GraphicsContext& g, const Rect&) override {
    const Rect b = bounds();
    // The tip lies on the left edge and the base at x = 8, exactly where the pill begins, so the
    // two shapes meet without a gap.
    g.fillPath(Path::polygon({{0, b.midY()}, {8, b.midY() - 6}, {8, b.midY() + 6}}), scene::orange());
    g.fillPath(Path::pill(Rect(8, 0, b.width() - 8, b.height())), scene::orange());
    // Centred in the pill's rectangle and not in the whole view, which would shift the text 4 to
    // the left.
    g.drawText(AttributedString("12 new"), scene::face("OpenSans-Bold", 12), Color::white(),
               Rect(8, 0, b.width() - 8, b.height()), TextAlignment::Center, 1, LineBreakMode::Clip);
  }
};

class ReferenceSceneController : public ViewController, public TableViewDataSource {
 public:
  void viewDidLoad() override {
    navigationItem()->setTitle("Deal summary");
    navigationItem()->setRightBarButtonItem(
        BarButtonItem::withTitle("Share", BarButtonItemStyle::Plain, [](BarButtonItem&) {}));
    view()->setBackgroundColor(Color::white());

    title_ = std::make_shared<Label>();
    title_->setText("Brunch for two");
    title_->setFont(scene::face("OpenSans-Bold", 22));
    title_->setTextColor(scene::darkGray());

    rating_ = std::make_shared<Label>();
    // The lambda is called on the spot to fill in the attributes. The orange belongs to the five
    // stars only; the text appended after them carries no attributes of its own.
    AttributedString stars("\u2605\u2605\u2605\u2605\u2606", [] {
      TextAttributes a;
      a.foregroundColor = scene::orange();
      return a;
    }());
    stars.append(AttributedString("  4.2 \u00B7 318 reviews"));
    rating_->setAttributedText(stars);
    rating_->setFont(scene::face("OpenSans", 14));
    rating_->setTextColor(scene::mediumGray());

    price_ = std::make_shared<Label>();
    // The two prices are separate runs in one string: the old one sets strike and colour but no
    // font, the new one brings its own larger face.
    TextAttributes was;
    was.strikethroughStyle = UnderlineStyle::Single;
    was.foregroundColor = scene::mediumGray();
    AttributedString price("$48.00", was);
    TextAttributes now;
    now.font = scene::face("OpenSans-Bold", 20);
    now.foregroundColor = scene::green();
    price.append(AttributedString("  $29.00", now));
    price_->setAttributedText(price);
    price_->setFont(scene::face("OpenSans", 16));

    finePrint_ = std::make_shared<Label>();
    finePrint_->setText(
        "Valid Monday to Friday for two people. Not valid with other offers or on public holidays. "
        "Reservation required, subject to availability. Tax and gratuity not included. Limit one "
        "voucher per table per visit.");
    finePrint_->setFont(scene::face("OpenSans", 13));
    finePrint_->setTextColor(scene::darkGray());
    // The text needs more than two lines, and this limit is what makes the truncation token below
    // appear.
    finePrint_->setNumberOfLines(2);
    TextAttributes more;
    more.font = scene::face("OpenSans-Semibold", 13);
    more.foregroundColor = scene::green();
    finePrint_->setTruncationToken(AttributedString("\u2026 more", more));

    code_ = std::make_shared<TextField>();
    code_->setBorderStyle(TextBorderStyle::RoundedRect);
    code_->setFont(scene::face("OpenSans", 16));
    code_->setPlaceholder("Voucher code");
    code_->setText("KV-2941-AB");

    segments_ = std::make_shared<SegmentedControl>(std::vector<std::string>{"Today", "Week", "Month"});
    segments_->setSelectedSegmentIndex(1);
    segments_->setTintColor(scene::green());

    notify_ = std::make_shared<Label>();
    notify_->setText("Notify me of new reviews");
    notify_->setFont(scene::face("OpenSans", 15));
    notify_->setTextColor(scene::darkGray());
    switch_ = std::make_shared<Switch>();
    switch_->setOn(true);
    switch_->setOnTintColor(scene::green());

    redeem_ = Button::create(ButtonType::Custom);
    redeem_->setTitle(std::string("Redeem"));
    redeem_->setTitleColor(Color::white());
    redeem_->setBackgroundColor(scene::green());
    redeem_->layer()->setCornerRadius(6);
    details_ = Button::create(ButtonType::Custom);
    details_->setTitle(std::string("Details"));
    details_->setTitleColor(scene::green());
    details_->layer()->setCornerRadius(6);
    details_->layer()->setBorderWidth(1);
    details_->layer()->setBorderColor(scene::green());

    ring_ = std::make_shared<ReferenceRingView>();
    ring_->setBackgroundColor(Color::white());
    badge_ = std::make_shared<ReferenceBadgeView>();
    // The drawing leaves the corners around the pill and the triangle uncovered, so the view must
    // not claim to fill its whole rectangle.
    badge_->setOpaque(false);

    table_ = std::make_shared<TableView>();
    table_->setRowHeight(44);
    // A new view has to be added to this list as well as given a frame in viewWillLayoutSubviews;
    // with the frame alone it would never be part of the screen.
    for (auto v : std::vector<std::shared_ptr<View>>{title_, rating_, price_, finePrint_, code_, segments_, notify_,
                                                      switch_, redeem_, details_, ring_, badge_, table_}) {
      view()->addSubview(v);
    }
    // Done here and not in a constructor, because a shared pointer to the controller can only be
    // had once one already owns it.
    table_->setDataSource(sharedAs<ReferenceSceneController>());
  }

  // Computes every frame afresh from the current bounds and idiom and keeps nothing between calls,
  // so it can run on any number of layouts with the same result.
  void viewWillLayoutSubviews() override {
    const Rect b = view()->bounds();
    const bool pad = Application::shared().isPad();
    // Below the bars when the view runs under them.
    const double top = (view()->frame().minY() > 0 ? 0 : 64) + 16;
    const double margin = 20;
    // The phone stacks everything; the tablet puts the chart and the table on the right.
    const double columnWidth = pad ? 460 : b.width() - 2 * margin;
    double y = top;
    // Sets a frame at the running y and moves y down by the height alone; gaps are added by hand
    // between calls. With top at 80 the title ends at 110, and the gap of 4 puts the rating at
    // 114. Calling setFrame directly leaves y where it is, which is how two views share a row.
    auto place = [&](const std::shared_ptr<View>& v, double height, double x, double width) {
      v->setFrame(Rect(x, y, width, height));
      y += height;
    };
    place(title_, 30, margin, columnWidth - 100);
    // Shares the title's row, so it is placed from top because y has already moved on. The title
    // stops 100 short of the column's right edge and the badge starts 80 short, leaving 20 between
    // them.
    badge_->setFrame(Rect(margin + columnWidth - 80, top + 4, 80, 22));
    y += 4;
    place(rating_, 20, margin, columnWidth);
    y += 6;
    place(price_, 28, margin, columnWidth);
    y += 6;
    place(finePrint_, 38, margin, columnWidth);
    y += 12;
    place(code_, 36, margin, columnWidth);
    y += 12;
    place(segments_, 30, margin, columnWidth);
    y += 12;
    // Placed without advancing y, so the switch lands on the same row. The offset of 5 roughly
    // centres the 22 high label in the 31 high row.
    notify_->setFrame(Rect(margin, y + 5, columnWidth - 70, 22));
    place(switch_, 31, margin + columnWidth - 51, 51);
    y += 16;
    // Two equal buttons with 12 between them: on the tablet (460 - 12) / 2 = 224. Only the second
    // one goes through place, so the row's height is counted once.
    const double buttonWidth = (columnWidth - 12) / 2;
    redeem_->setFrame(Rect(margin, y, buttonWidth, 44));
    place(details_, 44, margin + buttonWidth + 12, buttonWidth);
    if (pad) {
      const double x = margin + columnWidth + 40;
      // On a 1024 wide screen x is 20 + 460 + 40 = 520 and the width is 1024 - 520 - 20 = 484, so
      // the chart starts at 520 + 162 = 682.
      const double width = b.width() - x - margin;
      ring_->setFrame(Rect(x + (width - 160) / 2, top, 160, 160));
      table_->setFrame(Rect(x, top + 180, width, b.height() - top - 180));
    } else {
      y += 16;
      const double rowWidth = b.width() - 2 * margin;
      ring_->setFrame(Rect(margin, y, 110, 110));
      // The phone's table shares the last part of the screen with the chart.
      table_->setFrame(Rect(margin + 120, y, rowWidth - 120, b.height() - y));
    }
  }

  int numberOfRows(TableView&, int) override { return static_cast<int>(rows_.size()); }
  std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath p) override {
    // Makes a fresh cell on each request and reuses none, which is enough for a table of four
    // rows.
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Value1);
    // The names refer to the stored pair without copying it. A row outside the list makes at()
    // throw instead of reading past the end.
    const auto& [label, value] = rows_.at(static_cast<std::size_t>(p.row));
    cell->textLabel()->setText(label);
    cell->textLabel()->setFont(scene::face("OpenSans", 14));
    cell->textLabel()->setTextColor(scene::darkGray());
    cell->detailTextLabel()->setText(value);
    cell->detailTextLabel()->setFont(scene::face("OpenSans-Semibold", 14));
    cell->detailTextLabel()->setTextColor(scene::green());
    return cell;
  }

 private:
  // Held as members because viewDidLoad creates the views and viewWillLayoutSubviews needs them
  // again on each layout.
  std::shared_ptr<Label> title_, rating_, price_, finePrint_, notify_;
  std::shared_ptr<TextField> code_;
  std::shared_ptr<SegmentedControl> segments_;
  std::shared_ptr<Switch> switch_;
  std::shared_ptr<Button> redeem_, details_;
  std::shared_ptr<ReferenceRingView> ring_;
  std::shared_ptr<ReferenceBadgeView> badge_;
  std::shared_ptr<TableView> table_;
  // The row count is taken from this list, so adding an entry here is all it takes to add a row.
  std::vector<std::pair<std::string, std::string>> rows_{
      {"Vouchers sold", "412"}, {"Vouchers redeemed", "281"}, {"Refunded", "9"}, {"Rating", "4.2"}};
};

// Shows the scene in a key window on the idiom (the tablet in landscape, 1024 × 768).
inline std::shared_ptr<Window> showReferenceScene(UserInterfaceIdiom idiom) {
  // The idiom must be set before the layout below, since the controller asks isPad to choose its
  // arrangement. It is set on the shared application and stays in force after this function
  // returns.
  auto& app = Application::shared();
  app.setIdiom(idiom);
  if (idiom == UserInterfaceIdiom::Pad) app.rotate(InterfaceOrientation::LandscapeLeft, 0);
  auto controller = std::make_shared<ReferenceSceneController>();
  auto window = Window::create();
  window->setRootViewController(NavigationController::withRoot(controller));
  window->makeKeyAndVisible();
  // Runs the layout now, so the caller receives a window whose views already have their frames.
  window->layoutIfNeeded();
  return window;
}

}  // namespace ui::testing
