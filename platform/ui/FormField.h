#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

class FormController;
class ViewController;

// What a form row is.
enum class FormFieldType {
  Label,     // the title with its value beside it (or below, in the subtitle style)
  Text,      // the title with a one-line text entry
  LongText,  // a text of several lines
  Switch,    // the title with an on/off switch
  Button,    // a row that calls its action when tapped
  Link,      // a row that opens its sub-screen (or its URL) when tapped
  Option,    // the title with the chosen option; tapping opens the list of options
  None,      // a row without a value: opens its sub-screen when it has one, else calls its action
};

// A field's value: a text, a flag or an option's index; none when unset.
using FormValue = std::variant<std::monostate, std::string, bool, int>;

// A value for a cell property by key path ("textLabel.font", "detailTextLabel.textColor",
// "textField.accessibilityLabel" ...).
using FormCellValue = std::variant<std::string, Font, Color>;

// One row of a form, described by its model.
struct FormField {
  std::string key;
  FormFieldType type = FormFieldType::Label;
  std::optional<std::string> title;
  // Starts a new section under this header; an empty header starts an untitled one.
  std::optional<std::string> header;
  std::optional<std::string> footer;
  std::string placeholder;
  // None: the type's own (value beside the title; subtitle for long texts).
  std::optional<TableViewCellStyle> cellStyle;
  std::map<std::string, FormCellValue> cellProperties;
  // The name of the operation the form's delegate runs when the row is tapped or its value
  // changes (a text field's when its editing ends).
  std::string action;
  // A sub-screen the row opens (pushed on the form screen's navigation stack).
  std::function<std::shared_ptr<ViewController>()> viewController;
  // A link row's URL, opened through the application.
  std::string url;
  // The options of an option row; its value is the chosen index.
  std::vector<std::string> options;
  // The screen that lists the options (the form's own list when none).
  std::function<std::shared_ptr<ViewController>(const FormField& field, const std::shared_ptr<FormController>& form)>
      optionsViewController;
};

}  // namespace ui
