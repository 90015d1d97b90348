#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// One booking of the tablet calendar's month list: the time in large type, the customer line,
// the status word with its dot and a chevron; expanded, also the deal title and the customer's
// question and answer. Collapsed it is 120 high and clips the rest. A booking that is not
// confirmed is greyed out with its time struck through.
class MTCalendarMonthDetailCollectionViewCell : public ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "MTCalendarMonthDetailCollectionViewCell";
  static constexpr double kDefaultHeight = 120;
  explicit MTCalendarMonthDetailCollectionViewCell(const ui::Rect& frame = {});
  static std::shared_ptr<MTCalendarMonthDetailCollectionViewCell> create();

  static double defaultHeight() { return kDefaultHeight; }
  // Expanded heights for a width and a height bound (0: unlimited).
  static double heigthtWithDealTitle(const std::optional<std::string>& title, ui::Size size);
  static double heightWithDealTitle(const std::optional<std::string>& title, const std::optional<std::string>& question,
                                    const std::optional<std::string>& answer, ui::Size size);

  void setTimeString(const std::optional<std::string>& text);
  void setDescriptionString(const std::optional<std::string>& text);
  void setTitleString(const std::optional<std::string>& text);
  void setQuestionString(const std::optional<std::string>& text);
  void setAnswerString(const std::optional<std::string>& text);
  std::string timeString() const { return timeLabel_->text(); }
  std::string descriptionString() const { return descriptionLabel_->text(); }
  void setAcceptedBooking(bool accepted, bool byUser);
  void hideChevron();
  void showChevronClosed(bool closed);
  void layoutSubviews() override;
  void setSelected(bool selected) override;

  const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<ui::ImageView>& statusImageview() const { return statusImageview_; }
  const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
  const std::shared_ptr<ui::Label>& descriptionLabel() const { return descriptionLabel_; }
  const std::shared_ptr<ui::Label>& chevronLabel() const { return chevronLabel_; }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& questionLabel() const { return questionLabel_; }
  const std::shared_ptr<ui::Label>& answerLabel() const { return answerLabel_; }
  bool isTimeStruck() const { return timeLabel_->attributedText().has_value(); }

 private:
  static std::shared_ptr<ui::View> viewWithColor(const ui::Rect& bounds, ui::Color background, ui::Color border);
  std::shared_ptr<ui::Label> statusLabel_;
  std::shared_ptr<ui::ImageView> statusImageview_;
  std::shared_ptr<ui::Label> timeLabel_;
  std::shared_ptr<ui::Label> descriptionLabel_;
  std::shared_ptr<ui::Label> chevronLabel_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> questionLabel_;
  std::shared_ptr<ui::Label> answerLabel_;
};
