#pragma once

#include "metrics/KXSpoorixGeneratorProtocols.h"

// Builds widget objects and merges content items into them, counting repeated items.
class KXSpoorixWidgetGenerator : public KXSpoorixWidgetGeneratorProtocol {
 public:
  KXSpoorixDictionary createWidgetWithName(const std::string& name) override;
  KXSpoorixDictionary createWidgetWithWidgetObject(const KXSpoorixWidgetProtocol& widgetObject) override;
  void addContent(KXSpoorixDictionary content, KXSpoorixDictionary& widget) override;
};
