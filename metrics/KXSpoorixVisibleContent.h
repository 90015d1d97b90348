#pragma once

#include <string>
#include <vector>

#include "metrics/KXSpoorixWidgetProtocols.h"

// A cell of a table or collection view that can hand over the value of a named property, when it
// has one conforming to the content protocol.
class KXSpoorixContentCarrier {
 public:
  virtual ~KXSpoorixContentCarrier() = default;
  virtual const KXSpoorixWidgetContentProtocol* spoorixContentForProperty(const std::string& propertyName) const = 0;
};

// The visible rows (table) or items (collection) of a list view, as the list views' Spoorix
// helpers see them: the row of each visible cell and the cell (null when it carries nothing).
struct KXSpoorixVisibleCell {
  long row = 0;
  const KXSpoorixContentCarrier* cell = nullptr;
};

// What the table and collection view helpers do: for the visible cells in ascending row order,
// adds to the widget the named property's value of every cell that has one.
void KXSpoorixCreateWidgetsContentForWhateverIsLoadedInWidget(const std::string& widgetID,
                                                              std::vector<KXSpoorixVisibleCell> visibleCells,
                                                              const std::string& propertyName);
