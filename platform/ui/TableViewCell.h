/*
 * Declares a row view whose state sits in plain fields, with its parts held by shared pointers
 * that stay null until made or set. The inline setters store a value and at most mark the view for
 * layout or drawing. The setters that swap views or change selection are defined out of line, as
 * they also have to bring the subviews up to date.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {

class ImageView;
class Label;

enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
// Decides the reserved width only while no accessory view is set; otherwise that view's own width
// counts.
enum class TableViewCellAccessoryType { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3 };
// The cell's own code tells only None apart; the other values highlight alike.
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };

// A row of a table: a content view with (made on first use) a text label, a detail label and
// an image view, an accessory, background views, and selected/highlighted states.
class TableViewCell : public View {
 public:
  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  TableViewCellStyle style() const { return style_; }
  std::shared_ptr<View> contentView();
  std::shared_ptr<Label> textLabel();
  // None for the default style.
  std::shared_ptr<Label> detailTextLabel();
  std::shared_ptr<ImageView> imageView();

  TableViewCellAccessoryType accessoryType() const { return accessory_; }
  // Both marks are needed: the type changes the content view's width and is also painted by
  // draw().
  void setAccessoryType(TableViewCellAccessoryType a) { accessory_ = a; setNeedsLayout(); setNeedsDisplay(); }
  std::shared_ptr<View> accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> v);
  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> v);
  std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> v);
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle s) { selectionStyle_ = s; }

  bool isSelected() const { return selected_; }
  // The base version ignores `animated` and switches at once. An override that does not call it
  // leaves selected_ and the views unchanged.
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);
  virtual void prepareForReuse() {}
  virtual void awakeFromNib() {}

  void layoutSubviews() override;
  void draw(GraphicsContext& context, const Rect& rect) override;
  Size sizeThatFits(Size size) const override;

 private:
  void updateStateViews();
  // Has no setter: the detail label takes its font and colour from it once, when made.
  TableViewCellStyle style_;
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  TableViewCellAccessoryType accessory_ = TableViewCellAccessoryType::None;
  std::shared_ptr<View> accessoryView_;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
  bool selected_ = false;
  bool highlighted_ = false;
};

}  // namespace ui
