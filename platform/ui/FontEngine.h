#pragma once

#include <optional>
#include <string>
#include <vector>

#include <pango/pango.h>

namespace ui::detail {

// The one Pango font map of the toolkit: a private fontconfig with the application's faces and
// one fixed fallback face only; also the process's default, so SVG text uses the same faces.
struct FaceInfo {
  const char* name;
  const char* fileName;
  int weight;
  bool italic;
};

class FontEngine {
 public:
  static FontEngine& shared();
  PangoContext* context() { return context_; }
  // The file of a face, if it was found.
  std::optional<std::string> fileOf(const std::string& faceName) const;
  // A description of the face at the size (points), or null for unknown faces.
  PangoFontDescription* describe(const std::string& faceName, double size) const;
  const FaceInfo* face(const std::string& faceName) const;
  bool iconFontAvailable() const;
  std::string iconFontPath() const;
  // The files of the face that draws characters the application's faces lack.
  const std::vector<std::string>& fallbackFiles() const { return fallbackFiles_; }

  ~FontEngine();

 private:
  FontEngine();
  PangoFontMap* fontMap_ = nullptr;
  PangoContext* context_ = nullptr;
  void* config_ = nullptr;  // the private FcConfig
  std::vector<std::string> fallbackFiles_;
};

}  // namespace ui::detail
