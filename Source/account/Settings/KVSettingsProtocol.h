#pragma once

#include "platform/ui/Form.h"

// A settings page's model: a form that can write what the form edited.
class KVSettingsProtocol : public ui::Form {
 public:
  virtual void persist() = 0;

  // The shared look of the main and About pages: titles bold 13 pt dark grey, values regular
  // 13 pt medium grey; the field's own properties win.
  static ui::FormField styledDictionary(ui::FormField field);
  // A localisation key's text.
  static std::string localized(const std::string& key, const std::string& comment = {});
};
