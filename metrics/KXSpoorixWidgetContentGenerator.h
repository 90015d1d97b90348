/*
 * Declares the stateless builder of content items, either from single values or from an object
 * that implements the content protocol.
 */
#pragma once

#include "metrics/KXSpoorixGeneratorProtocols.h"

// Builds content objects: {"name", "data", "position", "type", "typePosition"}.
class KXSpoorixWidgetContentGenerator : public KXSpoorixWidgetContentGeneratorProtocol {
 public:
  // Both positions are plain integers here, so a caller without a type position has to choose a
  // number itself.
  KXSpoorixDictionary createWidgetContentWithContentName(const std::optional<std::string>& contentName,
                                                         const std::optional<foundation::Json>& contentData,
                                                         std::uint64_t contentPosition,
                                                         std::uint64_t contentTypePosition,
                                                         const std::optional<std::string>& contentType) override;
  KXSpoorixDictionary createWidgetContentWithContentObject(
      const KXSpoorixWidgetContentProtocol& contentObject) override;
};
