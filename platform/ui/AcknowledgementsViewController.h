#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/FormViewController.h"

namespace ui {

// The licences screen: one row per acknowledged work from an acknowledgements property list
// (a dictionary whose "PreferenceSpecifiers" array holds entries with a "Title" and the licence
// text as "FooterText"); a row opens its licence text. An entry without a title is the list's
// header (the first) or footer (the last). A list that cannot be read shows no rows.
class AcknowledgementsViewController : public FormViewController {
 public:
  struct Acknowledgement {
    std::string title;
    std::string text;
  };

  explicit AcknowledgementsViewController(const std::filesystem::path& propertyList);
  AcknowledgementsViewController(std::vector<Acknowledgement> acknowledgements, std::optional<std::string> header,
                                 std::optional<std::string> footer);

  const std::vector<Acknowledgement>& acknowledgements() const { return acknowledgements_; }
  const std::optional<std::string>& headerText() const { return header_; }
  const std::optional<std::string>& footerText() const { return footer_; }

 private:
  void buildForm();
  std::vector<Acknowledgement> acknowledgements_;
  std::optional<std::string> header_;
  std::optional<std::string> footer_;
};

}  // namespace ui
