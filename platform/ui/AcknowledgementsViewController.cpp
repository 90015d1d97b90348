/*
 * Turns a property list, or ready-made values, into a form of link rows that each open a screen
 * with one licence text. The first constructor sorts the list's entries into header, rows and
 * footer; the second takes them as given. Both finish in buildForm, which reads those members
 * once, so they must be filled before it runs.
 */
#include "platform/ui/AcknowledgementsViewController.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

namespace ui {

namespace {

// A fixed list of fields.
class ListForm : public Form {
 public:
  explicit ListForm(std::vector<FormField> fields) : fields_(std::move(fields)) {}
  std::vector<FormField> fields() override { return fields_; }

 private:
  std::vector<FormField> fields_;
};

// A missing key, a non-string value and an empty string all read as empty, so the caller needs
// just one test.
std::string textAt(const foundation::Json& entry, const char* key) {
  auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

AcknowledgementsViewController::AcknowledgementsViewController(const std::filesystem::path& propertyList) {
  auto loaded = foundation::PropertyList::load(propertyList);
  if (!loaded) {
    foundation::Log::warning("acknowledgements not read: ", loaded.error().message);
  } else if (loaded.value().is_object() && loaded.value().contains("PreferenceSpecifiers") &&
             loaded.value()["PreferenceSpecifiers"].is_array()) {
    const auto& entries = loaded.value()["PreferenceSpecifiers"];
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto& entry = entries[i];
      if (!entry.is_object()) continue;
      const std::string title = textAt(entry, "Title");
      const std::string text = textAt(entry, "FooterText");
      // Position decides before title. The first entry's text becomes the header even if it has a
      // title, and the last is the footer only without one. For {Intro, a}, {Lib, b}, {untitled,
      // c} the header is a, the one row is Lib and the footer is c. An untitled entry in between
      // is dropped.
      if (!title.empty() && i != 0 && i + 1 != entries.size()) {
        acknowledgements_.push_back({title, text});
      } else if (i == 0 && !text.empty()) {
        header_ = text;
      } else if (i + 1 == entries.size() && !text.empty()) {
        if (title.empty()) footer_ = text;
        else acknowledgements_.push_back({title, text});
      } else if (!title.empty()) {
        acknowledgements_.push_back({title, text});
      }
    }
  }
  // Runs after a failed load too, so the screen still gets a form, with no rows.
  buildForm();
}

AcknowledgementsViewController::AcknowledgementsViewController(std::vector<Acknowledgement> acknowledgements,
                                                               std::optional<std::string> header,
                                                               std::optional<std::string> footer)
    : acknowledgements_(std::move(acknowledgements)), header_(std::move(header)), footer_(std::move(footer)) {
  buildForm();
}

void AcknowledgementsViewController::buildForm() {
  std::vector<FormField> fields;
  for (std::size_t i = 0; i < acknowledgements_.size(); ++i) {
    const auto& a = acknowledgements_[i];
    FormField row;
    // The index keeps keys distinct when two works share a title.
    row.key = "acknowledgement." + std::to_string(i);
    row.type = FormFieldType::Link;
    row.title = a.title;
    // Header and footer are carried by the first and last rows, which may be the same row; without
    // rows neither is shown.
    if (i == 0) row.header = header_.value_or("");
    if (i + 1 == acknowledgements_.size() && footer_) row.footer = footer_;
    // Captures a copy of the entry, so the closure does not depend on this controller's vector.
    // Each call builds a new screen.
    row.viewController = [a] {
      FormField body;
      body.key = "text";
      body.type = FormFieldType::LongText;
      body.cellProperties["textLabel.font"] = Font::systemFont(13);
      auto form = std::make_shared<ListForm>(std::vector<FormField>{body});
      form->setValueForKey("text", a.text);
      auto screen = std::make_shared<FormViewController>(form);
      screen->setTitle(a.title);
      return std::static_pointer_cast<ViewController>(screen);
    };
    fields.push_back(std::move(row));
  }
  setForm(std::make_shared<ListForm>(std::move(fields)));
}

}  // namespace ui
