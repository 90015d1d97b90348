#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "metrics/KXSpoorixDictionary.h"

// Bookkeeping of the impressions that are open: their records, their widgets, and which widgets
// belong to which impression (in the order of attaching). Main thread only.
class KXOpenImpressionsHelper {
 public:
  void addImpression(const KXSpoorixDictionary& impression, const std::string& impressionID);
  void addWidget(const KXSpoorixDictionary& widget, const std::string& widgetID,
                 const std::string& impressionID);
  // Forgets the impression, its widgets and its list. With no id, nothing is removed and a
  // log record describing the bookkeeping is written instead.
  void removeImpressionWithID(const std::optional<std::string>& impressionID);

  std::map<std::string, KXSpoorixDictionary>& impressions() { return impressions_; }
  std::map<std::string, KXSpoorixDictionary>& widgets() { return widgets_; }
  std::map<std::string, std::vector<std::string>>& relation() { return relation_; }

 private:
  std::map<std::string, KXSpoorixDictionary> impressions_;
  std::map<std::string, KXSpoorixDictionary> widgets_;
  std::map<std::string, std::vector<std::string>> relation_;
};
