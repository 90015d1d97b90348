/*
 * Declares a view that shows a pending booking's customer and deal details in labels and reports
 * taps to a weakly held delegate. Name, phone and title are read back from their labels, while the
 * questions and answers are gathered in one attributed text with a label of its own. The tops of
 * the title and of the answers are derived from the frame of the label above, so layout has to run
 * from the top down.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MTPendingBookingDescriptionView;

class MTPendingBookingDescriptionViewDelegate {
 public:
  virtual ~MTPendingBookingDescriptionViewDelegate() = default;
  // The view passes itself, so one delegate can serve several cards and tell them apart.
  virtual void didTapOnPendingBookingDescriptionView(MTPendingBookingDescriptionView& view) = 0;
};

// The customer's name, party and phone, the deal title and the answers to the merchant's
// questions. Collapsed on a card (the title to three lines, the answers to what fits, ending in
// "View more"); expanded for good in the description pop-up. A tap asks for the pop-up.
class MTPendingBookingDescriptionView : public ui::View {
 public:
  explicit MTPendingBookingDescriptionView(const ui::Rect& frame);
  // Views take their subviews once shared: make them with create().
  static std::shared_ptr<MTPendingBookingDescriptionView> create(const ui::Rect& frame);

  std::shared_ptr<MTPendingBookingDescriptionViewDelegate> delegate() const { return delegate_.lock(); }
  // Held weakly: the caller must keep the delegate alive, and delegate() answers null once it is
  // gone.
  void setDelegate(const std::shared_ptr<MTPendingBookingDescriptionViewDelegate>& delegate) { delegate_ = delegate; }

  void setNameString(const std::optional<std::string>& text);
  void setPhoneString(const std::optional<std::string>& text);
  void setTitleString(const std::optional<std::string>& text);
  void setPartyString(const std::optional<std::string>& text);
  // These getters read the label directly, so the labels must have been made before they are
  // called.
  std::string nameString() const { return nameLabel_->text(); }
  std::string phoneString() const { return phoneLabel_->text(); }
  std::string titleString() const { return titleLabel_->text(); }
  std::optional<std::string> partyString() const;

  void setQuestion(const std::optional<std::string>& question, const std::optional<std::string>& answer);
  void appendQuestion(const std::optional<std::string>& question, const std::optional<std::string>& answer);
  // A reference to the view's own text, good for as long as the view lives; an empty optional
  // means no text is held.
  const std::optional<ui::AttributedString>& questionAndAnswerText() const { return questionAndAnswer_; }

  double minimumHeight() const;
  double expandView();
  bool isExpanded() const { return expanded_; }
  void layoutSubviews() override;

  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<ui::Label>& phoneLabel() const { return phoneLabel_; }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& partyLabel() const { return partyLabel_; }
  const std::shared_ptr<ui::Label>& questionAndAnswerLabel() const { return questionAndAnswerLabel_; }

 protected:
  void setup();

 private:
  std::shared_ptr<ui::Label> mt_plainLabel(double top, int lines) const;
  // The phone label's bottom plus a gap of 20: a phone label ending at 70 puts the title at 90.
  double mt_calculatedTitleTop() const { return phoneLabel_->frame().maxY() + 20; }
  // Reads the title's current frame, so the title needs its final height first; a title ending at
  // 150 puts the answers at 170.
  double mt_calculatedQuestionAnswerTop() const { return titleLabel_->frame().maxY() + 20; }
  double mt_calculatedTotalTitleHeight() const;
  double mt_calculatedMinTitleHeight() const;
  double mt_calculatedTotalQuestionAnswerHeight() const;
  void mt_updateQuestionAnswerLayout();
  static ui::AttributedString mt_pair(const std::optional<std::string>& question,
                                      const std::optional<std::string>& answer);

  std::weak_ptr<MTPendingBookingDescriptionViewDelegate> delegate_;
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::Label> phoneLabel_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> partyLabel_;
  std::shared_ptr<ui::Label> questionAndAnswerLabel_;
  std::optional<ui::AttributedString> questionAndAnswer_;
  bool expanded_ = false;
};
