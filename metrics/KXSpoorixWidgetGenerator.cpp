/*
 * Creates empty widget objects and merges content items into them. addContent identifies an item
 * by its position and type position together: a new pair is appended and widens the range of shown
 * elements, a known pair only has its impression count raised. All state lives in the widget
 * dictionary passed in.
 */
#include "metrics/KXSpoorixWidgetGenerator.h"

#include <cstdint>

#include "metrics/KXMetricsDebug.h"

namespace {

// Positions are compared as signed 32-bit values; a missing one counts as 0.
std::int32_t int32At(const KXSpoorixDictionary& dictionary, const std::string& key) {
  auto value = dictionary.objectForKey(key);
  // A value that is not a number counts as 0 too, so the conversion below is only tried on
  // numbers.
  if (!value || !value->is_number()) return 0;
  return static_cast<std::int32_t>(value->get<std::int64_t>());
}

std::int32_t int32Of(const foundation::Json& object, const std::string& key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return 0;
  return static_cast<std::int32_t>(it->get<std::int64_t>());
}

}  // namespace

KXSpoorixDictionary KXSpoorixWidgetGenerator::createWidgetWithName(const std::string& name) {
  KXSpoorixDictionary widget;
  widget.setObject(name, "name");
  // Placeholders: the first item added overwrites both bounds.
  widget.setObject(foundation::Json(0), "firstElementShowed");
  widget.setObject(foundation::Json(0), "lastElementShowed");
  widget.setObject(foundation::Json::array(), "content");
  return widget;
}

KXSpoorixDictionary KXSpoorixWidgetGenerator::createWidgetWithWidgetObject(
    const KXSpoorixWidgetProtocol& widgetObject) {
  return createWidgetWithName(widgetObject.widgetName());
}

void KXSpoorixWidgetGenerator::addContent(KXSpoorixDictionary content, KXSpoorixDictionary& widget) {
  // Without a position the item is dropped and the widget stays unchanged.
  if (!content.objectForKey("position")) {
    KXMetricsDebug::log(
        "KXSpoorix -> Warning: A widget content must provide a position, Set it to 0 if using this "
        "field does not make sense.");
    return;
  }
  const std::int32_t position = int32At(content, "position");
  const std::int32_t typePosition = int32At(content, "typePosition");

  foundation::Json list = widget.objectForKey("content").value_or(foundation::Json::array());
  if (!list.is_array()) list = foundation::Json::array();
  std::int32_t first = int32At(widget, "firstElementShowed");
  std::int32_t last = int32At(widget, "lastElementShowed");

  // The test is on the list and not on the bounds, since these start at 0: a first item at
  // position 3 must give 3 to 3, not 0 to 3. Adding position 5 then gives 3 to 5, and adding 1
  // gives 1 to 5.
  if (list.empty()) {
    first = position;
    last = position;
  } else {
    foundation::Json* match = nullptr;
    for (auto& item : list) {
      if (int32Of(item, "position") == position && int32Of(item, "typePosition") == typePosition) {
        // Points into list, so list must not grow before match is used.
        match = &item;
        break;
      }
    }
    if (position > last) last = position;
    if (position >= first) {
      if (match) {
        foundation::Json contentData = match->value("contentData", foundation::Json::object());
        if (!contentData.is_object()) contentData = foundation::Json::object();
        // The stored item keeps its other fields and only the count rises, from 1 to 2 on the
        // first repeat; a missing count is taken as 0.
        contentData["impressionCount"] = int32Of(contentData, "impressionCount") + 1;
        (*match)["contentData"] = std::move(contentData);
        // list is a local value, so the new count is lost unless it is written back. The bounds
        // need no write, as a known position already lies within them.
        widget.setObject(list, "content");
        return;
      }
    } else {
      first = position;
    }
  }

  // content was passed by value, so the caller's item does not gain this counter.
  content.setObject(foundation::Json{{"impressionCount", 1}}, "contentData");
  list.push_back(content.unmutableCopy());
  widget.setObject(foundation::Json(first), "firstElementShowed");
  widget.setObject(foundation::Json(last), "lastElementShowed");
  widget.setObject(list, "content");
  if (KXMetricsDebug::isEnabled()) {
    KXMetricsDebug::log("KXSpoorix -> Widget Content added to widget: " +
                        KXMetricsDebug::text(widget.objectForKey("name")) +
                        " -> First element:" + std::to_string(first) +
                        " - Last element:" + std::to_string(last) + " with contentID: " +
                        KXMetricsDebug::text(content.objectForKey("name")));
  }
}
