/*
 * Builds content items for widgets. The object overload only reads the protocol's getters and
 * forwards to the overload with single values, so the key names are set in one place.
 */
#include "metrics/KXSpoorixWidgetContentGenerator.h"

KXSpoorixDictionary KXSpoorixWidgetContentGenerator::createWidgetContentWithContentName(
    const std::optional<std::string>& contentName, const std::optional<foundation::Json>& contentData,
    std::uint64_t contentPosition, std::uint64_t contentTypePosition,
    const std::optional<std::string>& contentType) {
  KXSpoorixDictionary content;
  content.setObject(contentName, "name");
  // Data that is not a JSON object, such as an array or a string, is left out and the rest is
  // still written.
  if (contentData && contentData->is_object()) content.setObject(*contentData, "data");
  content.setObject(foundation::Json(contentPosition), "position");
  content.setObject(contentType, "type");
  content.setObject(foundation::Json(contentTypePosition), "typePosition");
  return content;
}

KXSpoorixDictionary KXSpoorixWidgetContentGenerator::createWidgetContentWithContentObject(
    const KXSpoorixWidgetContentProtocol& contentObject) {
  return createWidgetContentWithContentName(
      contentObject.widgetContentName(), contentObject.widgetContentDataDictionary(),
      contentObject.widgetContentPosition(), contentObject.widgetContentTypePosition().value_or(0),
      contentObject.widgetContentType());
}
