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
  // The engine is made on first use (the first text measured or drawn): it sets up fontconfig
  // and Pango. What follows up to context() only looks the faces' files up.
  static FontEngine& shared();
  // Makes the engine on a thread of its own and shapes a first text with it (fontconfig, Pango
  // and the regular face loaded), while the caller goes on; shared() waits for it. Once per
  // process, before other threads lay text out; nothing when the engine is made already.
  static void prepareInBackground();
  // Waits for what prepareInBackground() started (before the process ends).
  static void finishPreparing();
  // The file of a face, if it was found.
  static std::optional<std::string> fileOf(const std::string& faceName);
  static const FaceInfo* face(const std::string& faceName);
  static bool iconFontAvailable();
  static std::string iconFontPath();
  // The files of the face that draws characters the application's faces lack.
  static const std::vector<std::string>& fallbackFiles();

  PangoContext* context() { return context_; }
  // A description of the face at the size (points), or null for unknown faces.
  PangoFontDescription* describe(const std::string& faceName, double size) const;
  // The font files the engine's fontconfig holds (the faces' and the fallback's), in its order.
  std::vector<std::string> configuredFiles() const;
  // Makes the engine's font map this thread's default (librsvg lays SVG text out with it).
  void useOnThisThread();

  ~FontEngine();

 private:
  FontEngine();
  static FontEngine& made();
  PangoFontMap* fontMap_ = nullptr;
  PangoContext* context_ = nullptr;
  void* config_ = nullptr;  // the private FcConfig
};

}  // namespace ui::detail
