/*
 * Stacks the details of a pending booking: name, an optional party line, phone, title, and a block
 * of questions and answers. While collapsed, the title gets at most three lines and the questions
 * take the height that is left, cut off with an expand hint. expandView gives both their full
 * height, returns the height needed and stops later layout passes from collapsing them again. A
 * tap anywhere is only reported to the delegate, which decides what to do about it.
 */
#include "Source/bookings/Tablet/MTPendingBookingDescriptionView.h"

#include <algorithm>
#include <cmath>

#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TextLayout.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

namespace {
constexpr double kFontSize = 20;
}

MTPendingBookingDescriptionView::MTPendingBookingDescriptionView(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<MTPendingBookingDescriptionView> MTPendingBookingDescriptionView::create(const ui::Rect& frame) {
  auto view = std::make_shared<MTPendingBookingDescriptionView>(frame);
  view->setup();
  return view;
}

// Works from top to bottom, since the phone label is placed from the name label's frame. The
// question label starts with no height and gets its real frame from mt_updateQuestionAnswerLayout
// once the labels above exist.
void MTPendingBookingDescriptionView::setup() {
  const ui::Rect frame = this->frame();
  nameLabel_ = mt_plainLabel(0, 1);
  addSubview(nameLabel_);
  phoneLabel_ = mt_plainLabel(nameLabel_->frame().maxY() + 3, 1);
  addSubview(phoneLabel_);
  titleLabel_ = mt_plainLabel(mt_calculatedTitleTop(), 3);
  addSubview(titleLabel_);
  questionAndAnswerLabel_ = std::make_shared<ui::Label>(ui::Rect{0, 0, frame.width() - 46, 0});
  // Zero means no line limit; the label's height decides how much text is visible.
  questionAndAnswerLabel_->setNumberOfLines(0);
  questionAndAnswerLabel_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  questionAndAnswerLabel_->setFont(MTBookingStyle::light(kFontSize));
  questionAndAnswerLabel_->setBackgroundColor(ui::Color::clear());
  ui::TextAttributes tokenAttributes;
  tokenAttributes.font = MTBookingStyle::light(kFontSize);
  tokenAttributes.foregroundColor = C::MTPetrolBlueColor();
  // Takes the place of the usual ellipsis when the text is cut. The space in front keeps the hint
  // apart from the last visible word.
  questionAndAnswerLabel_->setTruncationToken(
      ui::AttributedString(" " + KVLocalizedString("feedback_expand"), tokenAttributes));
  addSubview(questionAndAnswerLabel_);
  mt_updateQuestionAnswerLayout();
  // The delegate is looked up at the moment of the tap, so replacing it later works and a tap
  // without one does nothing.
  addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) {
    if (auto delegate = delegate_.lock()) delegate->didTapOnPendingBookingDescriptionView(*this);
  }));
}

// Makes a label tall enough for the given number of lines: three lines of 24.2 give round(72.6) =
// 73. It is not added to the view, which is left to the caller.
std::shared_ptr<ui::Label> MTPendingBookingDescriptionView::mt_plainLabel(double top, int lines) const {
  const auto font = MTBookingStyle::light(kFontSize);
  auto label = MTBookingStyle::label({0, top, frame().width() - 46, std::round(lines * font.lineHeight())}, font,
                                     C::MTDarkGrayColor(), ui::TextAlignment::Left, lines);
  label->setAutoresizingMask(A::FlexibleWidth);
  return label;
}

void MTPendingBookingDescriptionView::setNameString(const std::optional<std::string>& text) {
  nameLabel_->setText(text.value_or(""));
}
void MTPendingBookingDescriptionView::setPhoneString(const std::optional<std::string>& text) {
  phoneLabel_->setText(text.value_or(""));
}
// Asks for layout because the title's height follows its text; the name and phone labels keep a
// fixed height of one line.
void MTPendingBookingDescriptionView::setTitleString(const std::optional<std::string>& text) {
  titleLabel_->setText(text.value_or(""));
  setNeedsLayout();
}

// Empty text reads back as no value, so a party string set to "" is returned as nullopt.
std::optional<std::string> MTPendingBookingDescriptionView::partyString() const {
  if (!partyLabel_ || partyLabel_->text().empty()) return std::nullopt;
  return partyLabel_->text();
}

// Creates the party label on first use and then makes or closes the room for it. If name and party
// lines are 24 high and the name starts at 0, the party line covers 27 to 51 and the phone starts
// at 54; with nullopt the phone goes back to 27. An empty string still counts as a value here and
// keeps the room.
void MTPendingBookingDescriptionView::setPartyString(const std::optional<std::string>& text) {
  if (!partyLabel_) {
    partyLabel_ = mt_plainLabel(nameLabel_->frame().maxY() + 3, 1);
    addSubview(partyLabel_);
  }
  partyLabel_->setText(text.value_or(""));
  // The phone moves first, then the title, then the question block, in the order they are stacked.
  phoneLabel_->setTop((text ? partyLabel_->frame().maxY() : nameLabel_->frame().maxY()) + 3);
  titleLabel_->setTop(mt_calculatedTitleTop());
  mt_updateQuestionAnswerLayout();
}

// Puts the question on its own line in a lighter grey and the answer below it in dark grey. Either
// may be absent: a question alone ends in a line break, an answer alone has none.
ui::AttributedString MTPendingBookingDescriptionView::mt_pair(const std::optional<std::string>& question,
                                                              const std::optional<std::string>& answer) {
  ui::AttributedString pair;
  ui::TextAttributes attributes;
  attributes.font = MTBookingStyle::light(kFontSize);
  if (question) {
    attributes.foregroundColor = C::MTMediumGrayColor();
    pair.append(ui::AttributedString(*question + "\n", attributes));
  }
  if (answer) {
    attributes.foregroundColor = C::MTDarkGrayColor();
    pair.append(ui::AttributedString(*answer, attributes));
  }
  return pair;
}

// Replaces the whole text. With neither part given the stored text is dropped, which makes the
// block measure 0 high.
void MTPendingBookingDescriptionView::setQuestion(const std::optional<std::string>& question,
                                                  const std::optional<std::string>& answer) {
  if (!question && !answer) {
    questionAndAnswer_.reset();
  } else {
    questionAndAnswer_ = mt_pair(question, answer);
  }
  questionAndAnswerLabel_->setAttributedText(questionAndAnswer_);
  setNeedsLayout();
}

// Adds a pair below the existing text: Q1, A1 followed by Q2, A2 gives four lines. The first pair
// goes through setQuestion, so the text does not start with a line break.
void MTPendingBookingDescriptionView::appendQuestion(const std::optional<std::string>& question,
                                                     const std::optional<std::string>& answer) {
  if (!questionAndAnswer_) {
    setQuestion(question, answer);
    return;
  }
  // Nothing to add leaves the existing text as it is, whereas setQuestion with the same arguments
  // clears it.
  if (!question && !answer) return;
  ui::AttributedString text = *questionAndAnswer_;
  text.append(ui::AttributedString("\n"));
  text.append(mt_pair(question, answer));
  questionAndAnswer_ = text;
  questionAndAnswerLabel_->setAttributedText(questionAndAnswer_);
  setNeedsLayout();
}

// Full height of the title wrapped at the label's current width, so that width must be up to date.
// An empty title takes no height at all.
double MTPendingBookingDescriptionView::mt_calculatedTotalTitleHeight() const {
  const std::string text = titleLabel_->text();
  if (text.empty()) return 0;
  ui::TextLayout::Options options;
  options.within = {titleLabel_->frame().width(), 0};
  return std::ceil(ui::TextLayout::measure(text, titleLabel_->font(), options).height);
}

// Height of the collapsed title. At 24 a line, one line needs 24 and gets it; five lines need 120
// and get 72.
double MTPendingBookingDescriptionView::mt_calculatedMinTitleHeight() const {
  return std::min(3 * titleLabel_->font().lineHeight(), mt_calculatedTotalTitleHeight());
}

double MTPendingBookingDescriptionView::mt_calculatedTotalQuestionAnswerHeight() const {
  if (!questionAndAnswer_) return 0;
  ui::TextLayout::Options options;
  options.within = {questionAndAnswerLabel_->frame().width(), 0};
  return std::ceil(ui::TextLayout::measure(*questionAndAnswer_, questionAndAnswerLabel_->font(), options).height);
}

void MTPendingBookingDescriptionView::mt_updateQuestionAnswerLayout() {
  const double top = mt_calculatedQuestionAnswerTop();
  // The block takes what is left below its top. If the view is shorter than that, say 80 high with
  // a top of 100, the height becomes 0 and not -20.
  questionAndAnswerLabel_->setFrame({0, top, frame().width() - 46, std::max(0.0, frame().height() - top)});
}

// Room for everything down to the collapsed title; the questions are not counted.
double MTPendingBookingDescriptionView::minimumHeight() const {
  return mt_calculatedTitleTop() + mt_calculatedMinTitleHeight();
}

// Shows all of the text and returns the height it needs. The view's own frame is not changed, so
// the caller has to apply the result.
double MTPendingBookingDescriptionView::expandView() {
  expanded_ = true;
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setHeight(mt_calculatedTotalTitleHeight());
  // Read after the title has been given its full height, as the questions come below it.
  const double top = mt_calculatedQuestionAnswerTop();
  questionAndAnswerLabel_->setFrame({0, top, frame().width() - 46, mt_calculatedTotalQuestionAnswerHeight()});
  return std::round(top + questionAndAnswerLabel_->frame().height());
}

void MTPendingBookingDescriptionView::layoutSubviews() {
  ui::View::layoutSubviews();
  // Without this the next layout pass would cut the title back to three lines and fit the
  // questions to the view's height again.
  if (expanded_) return;
  titleLabel_->setHeight(mt_calculatedMinTitleHeight());
  mt_updateQuestionAnswerLayout();
}
