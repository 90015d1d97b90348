#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Form.h"
#include "platform/ui/TableView.h"

namespace ui {

class FormController;
class Switch;
class TextField;
class ViewController;

// Told what the rows of a form do.
class FormControllerDelegate {
 public:
  virtual ~FormControllerDelegate() = default;
  // A field's action by name (tapped, or its value changed).
  virtual void formControllerPerformAction(FormController& form, const std::string& action, const FormField& field) {
    (void)form; (void)action; (void)field;
  }
  // A field's value was changed through the form (already written to the model).
  virtual void formControllerDidChangeValue(FormController& form, const FormField& field) { (void)form; (void)field; }
};

// Renders a form model into a table: one section per header, one row per field, with the
// value beside the title, text entries, switches, action rows, links to sub-screens and option
// lists. Edits are written to the model at once. The controller is the table's data source and
// delegate; whoever shows the form keeps the controller alive.
class FormController : public TableViewDataSource,
                       public TableViewDelegate,
                       public std::enable_shared_from_this<FormController> {
 public:
  struct Section {
    std::optional<std::string> header;
    std::optional<std::string> footer;
    std::vector<FormField> fields;
  };

  static std::shared_ptr<FormController> make() { return std::make_shared<FormController>(); }

  std::shared_ptr<TableView> tableView() const { return table_; }
  void setTableView(std::shared_ptr<TableView> table);
  std::shared_ptr<Form> form() const { return form_; }
  // Reads the model's fields again and reloads the table.
  void setForm(std::shared_ptr<Form> form);
  void reloadForm() { setForm(form_); }
  std::shared_ptr<FormControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<FormControllerDelegate>& d) { delegate_ = d; }
  // The screen that pushes sub-screens (the delegate, when it is a controller, if not set).
  void setViewController(const std::shared_ptr<ViewController>& vc) { viewController_ = vc; }
  std::shared_ptr<ViewController> viewController() const;

  const std::vector<Section>& sections() const { return sections_; }
  const FormField* field(IndexPath p) const;
  std::optional<IndexPath> indexPathForField(const std::string& key) const;
  // The value through the model, and a change made as a person would make it: written to the
  // model, told to the delegate, the field's action run and the row shown again.
  FormValue value(const std::string& key) const;
  void setValue(const std::string& key, const FormValue& value);
  // What the row shows as the field's value.
  std::string displayText(const FormField& field) const;

  // The row's cell and its controls while the row is on screen.
  std::shared_ptr<TableViewCell> cellForField(const std::string& key);
  std::shared_ptr<TextField> textFieldForField(const std::string& key);
  std::shared_ptr<Switch> switchForField(const std::string& key);

  // TableViewDataSource
  int numberOfSections(TableView& t) override;
  int numberOfRows(TableView& t, int section) override;
  std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath p) override;
  std::optional<std::string> titleForHeader(TableView& t, int section) override;
  std::optional<std::string> titleForFooter(TableView& t, int section) override;
  // TableViewDelegate
  std::optional<double> heightForRow(TableView& t, IndexPath p) override;
  std::optional<double> heightForHeader(TableView& t, int section) override;
  bool shouldHighlightRow(TableView& t, IndexPath p) override;
  void didSelectRow(TableView& t, IndexPath p) override;

  static constexpr double kRowHeight = 44;

 private:
  void performAction(const FormField& field);
  void open(const std::shared_ptr<ViewController>& screen);
  void configure(TableViewCell& cell, const FormField& field);
  std::shared_ptr<TableViewCell> makeCell(const FormField& field);

  std::shared_ptr<TableView> table_;
  std::shared_ptr<Form> form_;
  std::weak_ptr<FormControllerDelegate> delegate_;
  std::weak_ptr<ViewController> viewController_;
  std::vector<Section> sections_;
  std::shared_ptr<TableViewCell> sizingCell_;
};

}  // namespace ui
