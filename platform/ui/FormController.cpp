/*
 * Turns a form model's flat list of fields into table sections and cells, and carries edits back
 * to the model. setForm groups the fields into sections_, which the table's callbacks then read by
 * index path; cellForRow reuses or makes a cell and configure dresses it. Control handlers keep a
 * weak controller and the field's key, and look the field up again when they fire. A switch goes
 * through setValue, while typing writes to the model directly and leaves the action until editing
 * ends. The controller must already be held by a shared_ptr when a table is set.
 */
#include "platform/ui/FormController.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/FormOptionsViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace ui {

namespace {

// A form row: the platform cell plus, for entry rows, a text field beside the title.
class FormCell : public TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  std::string key;
  std::shared_ptr<TextField> field;
  std::shared_ptr<Switch> toggle;

  // The title gets the width it asks for, up to 45% of the row, and the entry the rest. At 320
  // wide, a title wanting 200 is cut to 144, so the entry starts at 171 and is 134 wide. The base
  // layout runs first, so the frames set here stand.
  void layoutSubviews() override {
    TableViewCell::layoutSubviews();
    if (!field) return;
    const Rect c = contentView()->bounds();
    double x = 15;
    auto label = textLabel();
    if (!label->text().empty()) {
      const double titleWidth = std::min(c.width() * 0.45, label->sizeThatFits({c.width(), c.height()}).width);
      label->setFrame({15, 0, titleWidth, c.height()});
      x = 15 + titleWidth + 12;
    }
    field->setFrame({x, 0, std::max(0.0, c.width() - x - 15), c.height()});
  }
};

// The field's own style wins over the type's. Cell creation, reuse identifiers and row heights all
// ask here, so they agree.
TableViewCellStyle styleFor(const FormField& field) {
  if (field.cellStyle) return *field.cellStyle;
  switch (field.type) {
    case FormFieldType::Label:
    case FormFieldType::Option:
      return TableViewCellStyle::Value1;
    case FormFieldType::LongText:
      return TableViewCellStyle::Subtitle;
    default:
      return TableViewCellStyle::Default;
  }
}

// A cell is reused only for the same type and style, since its controls and labels are fixed when
// it is made.
std::string reuseIdentifierFor(const FormField& field) {
  return "FormCell." + std::to_string(static_cast<int>(field.type)) + "." +
         std::to_string(static_cast<int>(styleFor(field)));
}

bool opensScreen(const FormField& field) {
  return (field.type == FormFieldType::Link || field.type == FormFieldType::None) && field.viewController;
}

// Splits the path at its first dot: "textLabel.font" is target "textLabel", property "font". A
// value of the wrong kind for its property is skipped. The line count arrives as text, because
// FormCellValue has no number, and must parse as an integer or std::stoi throws.
void applyProperty(TableViewCell& cell, FormCell& formCell, const std::string& path, const FormCellValue& value) {
  const auto dot = path.find('.');
  if (dot == std::string::npos) return;
  const std::string target = path.substr(0, dot), property = path.substr(dot + 1);
  std::shared_ptr<Label> label;
  if (target == "textLabel") label = cell.textLabel();
  else if (target == "detailTextLabel") label = cell.detailTextLabel();
  if (label) {
    if (property == "font" && std::holds_alternative<Font>(value)) label->setFont(std::get<Font>(value));
    else if (property == "textColor" && std::holds_alternative<Color>(value)) label->setTextColor(std::get<Color>(value));
    else if (property == "accessibilityLabel" && std::holds_alternative<std::string>(value))
      label->setAccessibilityLabel(std::get<std::string>(value));
    else if (property == "numberOfLines" && std::holds_alternative<std::string>(value))
      label->setNumberOfLines(std::stoi(std::get<std::string>(value)));
    return;
  }
  if (target == "textField" && formCell.field) {
    auto& f = *formCell.field;
    if (property == "font" && std::holds_alternative<Font>(value)) f.setFont(std::get<Font>(value));
    else if (property == "textColor" && std::holds_alternative<Color>(value)) f.setTextColor(std::get<Color>(value));
    else if (property == "accessibilityLabel" && std::holds_alternative<std::string>(value))
      f.setAccessibilityLabel(std::get<std::string>(value));
    return;
  }
  // Reached for an unknown target, a detail label the cell lacks, or a text field property on a
  // row without an entry.
  foundation::Log::debug("form cell property not applied: ", path);
}

}  // namespace

void FormController::setTableView(std::shared_ptr<TableView> table) {
  table_ = std::move(table);
  if (!table_) return;
  auto self = shared_from_this();
  table_->setDataSource(self);
  table_->setDelegate(self);
}

// A field with a header opens a section and those after it join it. Fields A, B (empty header), C
// (footer "x") and D (header "More") give three sections: A; B and C, untitled with footer "x"; D
// under "More". A null form empties the table.
void FormController::setForm(std::shared_ptr<Form> form) {
  form_ = std::move(form);
  sections_.clear();
  if (form_) {
    for (auto& f : form_->fields()) {
      if (sections_.empty() || f.header) {
        Section s;
        if (f.header && !f.header->empty()) s.header = f.header;
        sections_.push_back(std::move(s));
      }
      // Copied before the field is moved away below. Among several footers in a section, the last
      // one wins.
      if (f.footer) sections_.back().footer = f.footer;
      sections_.back().fields.push_back(std::move(f));
    }
  }
  if (table_) table_->reloadData();
}

std::shared_ptr<ViewController> FormController::viewController() const {
  if (auto vc = viewController_.lock()) return vc;
  return std::dynamic_pointer_cast<ViewController>(delegate());
}

// The pointer leads into sections_ and holds only until the next setForm, so code that needs the
// field after calling out takes a copy. Null for a path outside the form.
const FormField* FormController::field(IndexPath p) const {
  if (p.section < 0 || p.section >= static_cast<int>(sections_.size())) return nullptr;
  const auto& fields = sections_[static_cast<std::size_t>(p.section)].fields;
  if (p.row < 0 || p.row >= static_cast<int>(fields.size())) return nullptr;
  return &fields[static_cast<std::size_t>(p.row)];
}

// Searches in order, so of two fields with the same key only the first is found.
std::optional<IndexPath> FormController::indexPathForField(const std::string& key) const {
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    const auto& fields = sections_[s].fields;
    for (std::size_t r = 0; r < fields.size(); ++r) {
      if (fields[r].key == key) return IndexPath{static_cast<int>(s), static_cast<int>(r)};
    }
  }
  return std::nullopt;
}

FormValue FormController::value(const std::string& key) const { return form_ ? form_->valueForKey(key) : FormValue{}; }

// Does nothing without a form or for a key it does not list. The model is written first, so the
// delegate and the action already read the new value.
void FormController::setValue(const std::string& key, const FormValue& value) {
  auto path = indexPathForField(key);
  if (!form_ || !path) return;
  // The delegate or the action may drop the last other reference to this controller.
  auto keep = shared_from_this();
  const FormField fieldCopy = *field(*path);  // the action may reload the form
  form_->setValueForKey(key, value);
  if (auto d = delegate()) d->formControllerDidChangeValue(*this, fieldCopy);
  // Text rows are left out: their entry shows a value set this way only when the row is next
  // configured.
  if (fieldCopy.type != FormFieldType::Text && table_) {
    // Looked up again because the delegate may have reloaded the form and moved or removed the
    // row.
    if (auto again = indexPathForField(key)) table_->reloadRows({*again}, RowAnimation::None);
  }
  performAction(fieldCopy);
}

// The model's description comes first, then the value by its kind. With options "Low" and "High",
// 1 shows "High", while 5 matches no option and shows "5". An unset value gives an empty text.
std::string FormController::displayText(const FormField& f) const {
  if (form_) {
    if (auto described = form_->fieldDescription(f.key)) return *described;
  }
  const FormValue v = value(f.key);
  if (const auto* text = std::get_if<std::string>(&v)) return *text;
  if (const auto* flag = std::get_if<bool>(&v)) return *flag ? "On" : "Off";
  if (const auto* index = std::get_if<int>(&v)) {
    if (*index >= 0 && *index < static_cast<int>(f.options.size())) return f.options[static_cast<std::size_t>(*index)];
    return std::to_string(*index);
  }
  return {};
}

std::shared_ptr<TableViewCell> FormController::cellForField(const std::string& key) {
  auto path = indexPathForField(key);
  return path && table_ ? table_->cellForRow(*path) : nullptr;
}

std::shared_ptr<TextField> FormController::textFieldForField(const std::string& key) {
  auto cell = std::dynamic_pointer_cast<FormCell>(cellForField(key));
  return cell ? cell->field : nullptr;
}

std::shared_ptr<Switch> FormController::switchForField(const std::string& key) {
  auto cell = std::dynamic_pointer_cast<FormCell>(cellForField(key));
  return cell ? cell->toggle : nullptr;
}

// ---- table

int FormController::numberOfSections(TableView&) { return static_cast<int>(sections_.size()); }

int FormController::numberOfRows(TableView&, int section) {
  if (section < 0 || section >= static_cast<int>(sections_.size())) return 0;
  return static_cast<int>(sections_[static_cast<std::size_t>(section)].fields.size());
}

std::optional<std::string> FormController::titleForHeader(TableView&, int section) {
  if (section < 0 || section >= static_cast<int>(sections_.size())) return std::nullopt;
  return sections_[static_cast<std::size_t>(section)].header;
}

std::optional<std::string> FormController::titleForFooter(TableView&, int section) {
  if (section < 0 || section >= static_cast<int>(sections_.size())) return std::nullopt;
  return sections_[static_cast<std::size_t>(section)].footer;
}

std::optional<double> FormController::heightForHeader(TableView&, int section) {
  if (section < 0 || section >= static_cast<int>(sections_.size())) return std::nullopt;
  return sections_[static_cast<std::size_t>(section)].header ? 38.0 : 20.0;
}

// Makes what stays the same through reuse: style, identifier and controls. Values and handlers are
// left to configure.
std::shared_ptr<TableViewCell> FormController::makeCell(const FormField& f) {
  auto cell = std::make_shared<FormCell>(styleFor(f), reuseIdentifierFor(f));
  if (f.type == FormFieldType::Text) {
    cell->field = std::make_shared<TextField>();
    cell->field->setFont(Font::systemFont(15));
    cell->field->setTextAlignment(TextAlignment::Right);
    cell->contentView()->addSubview(cell->field);
  } else if (f.type == FormFieldType::Switch) {
    cell->toggle = std::make_shared<Switch>();
    cell->setAccessoryView(cell->toggle);
  }
  return cell;
}

std::shared_ptr<TableViewCell> FormController::cellForRow(TableView& t, IndexPath p) {
  const FormField* f = field(p);
  if (!f) return std::make_shared<TableViewCell>();
  auto cell = t.dequeueReusableCell(reuseIdentifierFor(*f));
  if (!cell) cell = makeCell(*f);
  configure(*cell, *f);
  return cell;
}

// Runs on new and reused cells alike, so the labels go back to their default look first. Otherwise
// a title coloured through cellProperties would pass its colour on to the next field shown in the
// cell.
void FormController::configure(TableViewCell& cell, const FormField& f) {
  auto* formCell = dynamic_cast<FormCell*>(&cell);
  if (!formCell) return;
  formCell->key = f.key;
  auto title = cell.textLabel();
  title->setFont(Font::systemFont(15));
  title->setTextColor(Color::black());
  title->setNumberOfLines(1);
  title->setAccessibilityLabel({});
  const std::string text = displayText(f);
  // An untitled long text is shown in the title label itself, and the detail label is emptied so
  // that the text does not appear twice.
  const bool valueInTitle = f.type == FormFieldType::LongText && !f.title;
  title->setText(valueInTitle ? text : f.title.value_or(""));
  if (valueInTitle) title->setNumberOfLines(0);
  if (auto detail = cell.detailTextLabel()) {
    detail->setFont(Font::systemFont(15));
    detail->setTextColor(Color::gray());
    detail->setNumberOfLines(f.type == FormFieldType::LongText ? 0 : 1);
    detail->setAccessibilityLabel({});
    detail->setText(valueInTitle ? "" : text);
  }
  // Weak, because the controller owns the table: a strong reference in a cell's handler could keep
  // both alive for good.
  std::weak_ptr<FormController> weak = weak_from_this();
  const std::string key = f.key;
  if (formCell->field) {
    auto& entry = *formCell->field;
    // A reused cell may still have the handlers of the field it showed before, which would write
    // to that field's key.
    entry.removeTarget(nullptr);
    entry.setText(text);
    entry.setPlaceholder(f.placeholder);
    entry.setAccessibilityLabel(f.title.value_or(f.key));
    // Each change goes straight to the model and not through setValue, so typing neither reloads
    // the row nor runs the action.
    entry.addTarget(
        nullptr,
        [weak, key](Control& c) {
          auto self = weak.lock();
          if (!self || !self->form_) return;
          self->form_->setValueForKey(key, static_cast<TextField&>(c).text());
          if (auto path = self->indexPathForField(key)) {
            if (auto d = self->delegate()) d->formControllerDidChangeValue(*self, *self->field(*path));
          }
        },
        ControlEvent::EditingChanged);
    entry.addTarget(
        nullptr,
        [weak, key](Control&) {
          auto self = weak.lock();
          if (!self) return;
          // Later, never inside the field's own end of editing: the action may reload the form.
          foundation::RunLoop::main().post([weak, key] {
            auto again = weak.lock();
            if (!again) return;
            if (auto path = again->indexPathForField(key)) again->performAction(*again->field(*path));
          });
        },
        ControlEvent::EditingDidEnd);
    entry.addTarget(nullptr, [](Control&) {}, ControlEvent::EditingDidEndOnExit);  // return ends editing
  }
  if (formCell->toggle) {
    auto& toggle = *formCell->toggle;
    toggle.removeTarget(nullptr);
    const FormValue v = value(f.key);
    // An unset value, or one that is not a flag, shows as off.
    toggle.setOn(std::holds_alternative<bool>(v) && std::get<bool>(v));
    toggle.setAccessibilityLabel(f.title.value_or(f.key));
    toggle.addTarget(
        nullptr,
        [weak, key](Control& c) {
          if (auto self = weak.lock()) self->setValue(key, static_cast<Switch&>(c).isOn());
        },
        ControlEvent::ValueChanged);
  }
  const bool disclosure = f.type == FormFieldType::Option || opensScreen(f) ||
                          (f.type == FormFieldType::Link && !f.url.empty());
  cell.setAccessoryType(disclosure ? TableViewCellAccessoryType::DisclosureIndicator : TableViewCellAccessoryType::None);
  // A Label or LongText row with an action is tappable without an arrow. Text and Switch rows stay
  // out even with an action, which their control's events run.
  const bool tappable = disclosure || f.type == FormFieldType::Button || f.type == FormFieldType::None ||
                        (!f.action.empty() && f.type != FormFieldType::Text && f.type != FormFieldType::Switch);
  cell.setSelectionStyle(tappable ? TableViewCellSelectionStyle::Default : TableViewCellSelectionStyle::None);
  cell.setAccessibilityIdentifier(f.key);
  // Applied last, so the field's own properties override the defaults set above.
  for (const auto& [path, value] : f.cellProperties) applyProperty(cell, *formCell, path, value);
  // The entry's frame depends on the title's width, which the new text or font may have changed.
  cell.setNeedsLayout();
}

// Only long texts and subtitle rows are measured. Texts 60 high give 82 with the 22 added, while
// 18 gives 40 and is raised to 44.
std::optional<double> FormController::heightForRow(TableView& t, IndexPath p) {
  const FormField* f = field(p);
  if (!f) return std::nullopt;
  const TableViewCellStyle style = styleFor(*f);
  if (f->type != FormFieldType::LongText && style != TableViewCellStyle::Subtitle) return kRowHeight;
  // Measured on a cell of its own, dressed as the row will be.
  sizingCell_ = makeCell(*f);
  configure(*sizingCell_, *f);
  const double accessory = sizingCell_->accessoryType() == TableViewCellAccessoryType::None ? 0 : 33;
  // A table 320 wide leaves 257 for the text beside an accessory, 290 without one. The lower bound
  // keeps the width positive in a very narrow table.
  const double w = std::max(1.0, t.bounds().width() - 30 - accessory);
  double h = 0;
  if (!sizingCell_->textLabel()->text().empty()) h += sizingCell_->textLabel()->sizeThatFits({w, 1e7}).height;
  if (auto detail = sizingCell_->detailTextLabel(); detail && !detail->text().empty()) {
    h += detail->sizeThatFits({w, 1e7}).height;
  }
  sizingCell_.reset();
  return std::max(kRowHeight, h + 22);
}

bool FormController::shouldHighlightRow(TableView&, IndexPath p) {
  const FormField* f = field(p);
  return f && f->type != FormFieldType::Switch;
}

void FormController::didSelectRow(TableView& t, IndexPath p) {
  auto keep = shared_from_this();
  t.deselectRow(p, true);
  const FormField* found = field(p);
  if (!found) return;
  const FormField f = *found;  // the action may reload the form
  switch (f.type) {
    case FormFieldType::Text:
      if (auto entry = textFieldForField(f.key)) entry->becomeFirstResponder();
      return;
    case FormFieldType::Switch:
      return;
    case FormFieldType::Option: {
      auto list = f.optionsViewController ? f.optionsViewController(f, keep)
                                          : std::make_shared<FormOptionsViewController>(f, keep);
      open(list);
      return;
    }
    // A screen wins over a URL when the link has both, and the action runs after either.
    case FormFieldType::Link:
      if (f.viewController) open(f.viewController());
      else if (!f.url.empty()) Application::shared().openURL(f.url);
      performAction(f);
      return;
    case FormFieldType::None:
      if (f.viewController) open(f.viewController());
      performAction(f);
      return;
    default:
      performAction(f);
      return;
  }
}

void FormController::performAction(const FormField& f) {
  if (f.action.empty()) return;
  if (auto d = delegate()) d->formControllerPerformAction(*this, f.action, f);
}

// A null screen opens nothing. Otherwise it is pushed when the host has a navigation controller
// and presented when not, so a screen that closes itself must tell the two apart.
void FormController::open(const std::shared_ptr<ViewController>& screen) {
  if (!screen) return;
  auto host = viewController();
  if (!host) {
    foundation::Log::warning("form row has no screen to open from");
    return;
  }
  if (auto nav = host->navigationController()) nav->pushViewController(screen, true);
  else host->present(screen, true);
}

}  // namespace ui
