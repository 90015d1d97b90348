#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

// A content item that a screen supplies for a widget.
class KXSpoorixWidgetContentProtocol {
 public:
  virtual ~KXSpoorixWidgetContentProtocol() = default;
  virtual std::optional<std::string> widgetContentName() const = 0;
  virtual std::optional<foundation::Json> widgetContentDataDictionary() const = 0;
  virtual std::uint64_t widgetContentPosition() const = 0;
  virtual std::optional<std::string> widgetContentType() const = 0;
  // Optional: objects that do not answer it count as 0.
  virtual std::optional<std::uint64_t> widgetContentTypePosition() const { return std::nullopt; }
};

// A widget (a list or block that a screen shows).
class KXSpoorixWidgetProtocol {
 public:
  virtual ~KXSpoorixWidgetProtocol() = default;
  virtual std::string widgetName() const = 0;
};

// A page that can describe itself for a page view.
class KXSpoorixTrackeablePageProtocol {
 public:
  virtual ~KXSpoorixTrackeablePageProtocol() = default;
  virtual std::optional<std::string> pageTypeForTrackingInit() const = 0;
  virtual std::optional<std::string> pageURLForTrackingInit() const = 0;
};
