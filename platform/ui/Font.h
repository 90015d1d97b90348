#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ui {

// A face by name at a point size. Faces are the application's text faces ("OpenSans",
// "OpenSans-Light", "OpenSans-Semibold", "OpenSans-Bold", "OpenSans-Italic",
// "OpenSansLight-Italic"), the icon font "merchant-icons", and the system faces.
class Font {
 public:
  // None when the face is unknown or its file cannot be found.
  static std::optional<Font> named(const std::string& name, double size);
  // The system's text face (drawn with the regular text face here).
  static Font systemFont(double size);
  static Font boldSystemFont(double size);
  // The preferred font of a text style ("subheadline" 15, "body" 17, "headline" 17 bold, ...).
  static Font preferredFont(const std::string& textStyle);
  static bool isAvailable(const std::string& name);
  // Every face name that `named` knows.
  static std::vector<std::string> knownFaces();
  static constexpr const char* kIconFontName = "merchant-icons";

  const std::string& fontName() const { return name_; }
  double pointSize() const { return size_; }
  Font withSize(double size) const { return Font(name_, size); }
  bool isIconFont() const { return name_ == kIconFontName; }

  // Metrics in points, from the face itself.
  double ascender() const;
  double descender() const;  // negative
  double lineHeight() const;

  bool operator==(const Font& o) const { return name_ == o.name_ && size_ == o.size_; }

 private:
  Font(std::string name, double size) : name_(std::move(name)), size_(size) {}
  std::string name_;
  double size_ = 0;
};

std::ostream& operator<<(std::ostream& out, const Font& f);

}  // namespace ui
