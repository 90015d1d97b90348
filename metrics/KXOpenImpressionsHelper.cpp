/*
 * Three maps keep open impressions, widgets and the link between them, and the link list is what
 * lets one impression id take its widgets along on removal. Widgets are keyed by their own id
 * alone, so a widget attached to two impressions has one entry, which goes with the first
 * impression removed.
 */
#include "metrics/KXOpenImpressionsHelper.h"

#include "metrics/KXSplunk.h"

void KXOpenImpressionsHelper::addImpression(const KXSpoorixDictionary& impression,
                                            const std::string& impressionID) {
  // A repeated id replaces the record but keeps the widgets already attached.
  impressions_[impressionID] = impression;
}

void KXOpenImpressionsHelper::addWidget(const KXSpoorixDictionary& widget, const std::string& widgetID,
                                        const std::string& impressionID) {
  // The list is made on first use, so a widget may arrive before its impression.
  relation_[impressionID].push_back(widgetID);
  widgets_[widgetID] = widget;
}

void KXOpenImpressionsHelper::removeImpressionWithID(const std::optional<std::string>& impressionID) {
  if (!impressionID) {
    foundation::Json impressions = foundation::Json::object();
    for (const auto& [id, record] : impressions_) impressions[id] = record.unmutableCopy();
    foundation::Json widgets = foundation::Json::object();
    for (const auto& [id, widget] : widgets_) widgets[id] = widget.unmutableCopy();
    foundation::Json relations = foundation::Json::object();
    for (const auto& [id, list] : relation_) relations[id] = list;
    const foundation::Json state{{"impressions", impressions}, {"widgets", widgets}, {"relations", relations}};
    KXSplunk::recordLogWithMessage("impressionError:" + state.dump(), "metrics-ios",
                                   "KXOpenImpressionsHelper", "removeImpressionsWithID:");
    return;
  }
  auto related = relation_.find(*impressionID);
  if (related != relation_.end()) {
    // The widgets go first, because erasing the relation destroys the list being read here.
    for (const auto& widgetID : related->second) widgets_.erase(widgetID);
    relation_.erase(related);
  }
  impressions_.erase(*impressionID);
}
