/*
 * Sorts the visible cells by row and hands each one's content to the widget through the KXSpoorix
 * facade, skipping cells without any.
 */
#include "metrics/KXSpoorixVisibleContent.h"

#include <algorithm>

#include "metrics/KXSpoorix.h"

void KXSpoorixCreateWidgetsContentForWhateverIsLoadedInWidget(const std::string& widgetID,
                                                              std::vector<KXSpoorixVisibleCell> visibleCells,
                                                              const std::string& propertyName) {
  // Works on the by-value copy, so the caller's order is untouched; cells with equal rows keep
  // their given order.
  std::stable_sort(visibleCells.begin(), visibleCells.end(),
                   [](const KXSpoorixVisibleCell& a, const KXSpoorixVisibleCell& b) { return a.row < b.row; });
  for (const auto& visible : visibleCells) {
    if (!visible.cell) continue;
    if (const auto* content = visible.cell->spoorixContentForProperty(propertyName)) {
      KXSpoorix::addContentToWidgetID(widgetID, *content);
    }
  }
}
