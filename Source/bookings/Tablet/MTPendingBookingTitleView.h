/*
 * Declares a view with a status word, a main label and a hidden-by-default label for a former
 * date. The optional strings passed in are kept beside the labels, so the getters return what was
 * set, including a missing value, and not what a label shows.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The status word of a pending request and its date (or a centred title), with the struck-
// through former date of a moved request above it.
class MTPendingBookingTitleView : public ui::View {
 public:
  explicit MTPendingBookingTitleView(const ui::Rect& frame);
  // Views take their subviews once shared: make them with create().
  static std::shared_ptr<MTPendingBookingTitleView> create(const ui::Rect& frame);

  void setBookingStatus(std::uint32_t status);
  std::uint32_t bookingStatus() const { return bookingStatus_; }
  // Shares its label with setDateString: the later of the two calls is what appears.
  void setTitleString(const std::optional<std::string>& title);
  // Shows the date as still valid, without a line through it.
  void setDateString(const std::optional<std::string>& date) { setDateString(date, false); }
  void setDateString(const std::optional<std::string>& date, bool strikeThrough);
  // A missing or empty string takes the former date away and lets the date move up.
  void setPreviousDateString(const std::optional<std::string>& previous);
  void setTitleFontSize(double size);
  double titleFontSize() const;
  // Takes full effect with the next setPreviousDateString, which sizes the label.
  void setPreviousDateStringFontSize(double size);
  double previousDateStringFontSize() const;
  void setPreviousDateStringColor(ui::Color color);
  ui::Color previousDateStringColor() const;

  const std::optional<std::string>& titleString() const { return titleString_; }
  const std::optional<std::string>& dateString() const { return dateString_; }
  const std::optional<std::string>& previousDateString() const { return previousDateString_; }

  const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& previousDateLabel() const { return previousDateLabel_; }

 protected:
  void setup();

 private:
  // An empty string counts as no former date, so it reserves no line.
  bool mt_hasPreviousDate() const { return previousDateString_ && !previousDateString_->empty(); }
  ui::Rect mt_titleFrame() const;
  ui::Rect mt_topDateFrameForLabel(const ui::Label& label) const;
  ui::Rect mt_bottomDateFrameForLabel(const ui::Label& label) const;
  void mt_placeDate();

  std::shared_ptr<ui::Label> statusLabel_;
  // Shows the title or the date, whichever was set last.
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> previousDateLabel_;
  std::uint32_t bookingStatus_ = 0;
  std::optional<std::string> titleString_;
  std::optional<std::string> dateString_;
  std::optional<std::string> previousDateString_;
};
