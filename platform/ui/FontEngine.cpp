#include "platform/ui/FontEngine.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include <pthread.h>

#include "platform/foundation/Log.h"
#include "platform/ui/Font.h"
#include "platform/ui/Resources.h"

namespace ui::detail {

namespace {

constexpr FaceInfo kFaces[] = {
    {"OpenSans", "OpenSans-Regular.ttf", 400, false},
    {"OpenSans-Light", "OpenSans-Light.ttf", 300, false},
    {"OpenSans-Semibold", "OpenSans-Semibold.ttf", 600, false},
    {"OpenSans-Bold", "OpenSans-Bold.ttf", 700, false},
    {"OpenSans-Italic", "OpenSans-Italic.ttf", 400, true},
    {"OpenSansLight-Italic", "OpenSans-LightItalic.ttf", 300, true},
};


// Where Debian's fonts-open-sans puts the faces, and where fc-cache keeps what it read of them.
constexpr const char* kSystemFaceDir = "/usr/share/fonts/truetype/open-sans/";
constexpr const char* kSystemCacheDir = "/var/cache/fontconfig";
constexpr const char* kCacheRules = "<fontconfig><cachedir>/var/cache/fontconfig</cachedir></fontconfig>";

// The project's resources first, then the system's fonts (Debian's fonts-open-sans): their
// usual folder, else wherever the system's fontconfig knows the face (which costs reading the
// machine's whole font configuration, so only when the usual folder lacks it).
std::optional<std::string> locate(const FaceInfo& face) {
  const auto bundled = resourcesRoot() / "fonts" / face.fileName;
  if (std::filesystem::exists(bundled)) return bundled.string();
  const std::string usual = std::string(kSystemFaceDir) + face.fileName;
  if (std::filesystem::exists(usual)) return usual;
  FcInit();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Open Sans"));
  FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, os);
  std::optional<std::string> found;
  const int wantWeight = FcWeightFromOpenType(face.weight);
  for (int i = 0; set && i < set->nfont && !found; ++i) {
    FcChar8* file = nullptr;
    int weight = 0, slant = 0, width = FC_WIDTH_NORMAL;
    FcPatternGetString(set->fonts[i], FC_FILE, 0, &file);
    FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
    FcPatternGetInteger(set->fonts[i], FC_WIDTH, 0, &width);
    const bool italic = slant != FC_SLANT_ROMAN;
    if (file && weight == wantWeight && italic == face.italic && width == FC_WIDTH_NORMAL) {
      found = reinterpret_cast<const char*>(file);
    }
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pattern);
  return found;
}

// The face that draws what Open Sans lacks (stars, arrows, symbols): one fixed file from
// Debian's fonts-dejavu-core, so that fallback glyphs are the same on every machine.
constexpr const char* kFallbackDir = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kFallbackFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};

// Every family the config does not hold (an SVG's "Helvetica", "sans-serif") ends in Open Sans.
// The config has no other rules, so nothing of the machine's own setup takes part.
constexpr const char* kRules = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="pattern">
    <edit name="family" mode="append_last" binding="weak"><string>Open Sans</string></edit>
  </match>
</fontconfig>
)";

std::string xmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

bool loadRules(FcConfig* config, const std::string& rules) {
  return FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules.c_str()), FcTrue);
}

// Adds the faces' files to the config. Reading a file's faces means opening each face and
// listing every character it has; what fc-cache already read of a folder is used instead
// when it is current, and the folder's other files are kept out.
void addFaces(FcConfig* config, const std::vector<std::string>& faceFiles) {
  std::vector<std::string> folders;
  for (const auto& file : faceFiles) {
    const std::string folder = std::filesystem::path(file).parent_path().string();
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  std::vector<std::string> cached;
  // Held until the folders are added: fontconfig then finds each record already mapped instead
  // of mapping and checking it again.
  std::vector<FcCache*> held;
  if (std::filesystem::is_directory(kSystemCacheDir) && loadRules(config, kCacheRules)) {
    for (const auto& folder : folders) {
      // A folder whose name a glob would read otherwise is read file by file.
      if (folder.find_first_of("*?[]\\") != std::string::npos) continue;
      if (FcCache* cache = FcDirCacheLoad(reinterpret_cast<const FcChar8*>(folder.c_str()), config, nullptr)) {
        held.push_back(cache);
        cached.push_back(folder);
      }
    }
  }
  const auto isCached = [&cached](const std::string& folder) {
    return std::find(cached.begin(), cached.end(), folder) != cached.end();
  };
  if (!cached.empty()) {
    std::string rules = "<fontconfig><selectfont><acceptfont>";
    for (const auto& file : faceFiles) {
      if (isCached(std::filesystem::path(file).parent_path().string())) rules += "<glob>" + xmlEscaped(file) + "</glob>";
    }
    rules += "</acceptfont><rejectfont>";
    for (const auto& folder : cached) rules += "<glob>" + xmlEscaped(folder) + "/*</glob>";
    rules += "</rejectfont></selectfont></fontconfig>";
    if (!loadRules(config, rules)) {
      foundation::Log::warning("font selection rules not loaded");
      cached.clear();
    }
  }
  for (const auto& folder : folders) {
    if (isCached(folder)) {
      FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(folder.c_str()));
      continue;
    }
    for (const auto& file : faceFiles) {
      if (std::filesystem::path(file).parent_path().string() == folder) {
        FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()));
      }
    }
  }
  for (FcCache* cache : held) FcDirCacheUnload(cache);
}

// The faces' files, looked up once (no fontconfig needed unless a face is missing from its
// usual folder).
struct Catalogue {
  std::map<std::string, std::string> files;
  std::vector<std::string> faceFiles;  // in the faces' order
  std::vector<std::string> fallbackFiles;

  Catalogue() {
    for (const auto& face : kFaces) {
      if (auto file = locate(face)) {
        files[face.name] = *file;
        faceFiles.push_back(*file);
      } else {
        foundation::Log::warning("font face ", face.name, " not found");
      }
    }
    for (const char* name : kFallbackFiles) {
      const std::string file = std::string(kFallbackDir) + name;
      if (std::filesystem::exists(file)) {
        fallbackFiles.push_back(file);
      } else {
        foundation::Log::warning("fallback face ", file, " not found");
      }
    }
  }
};

const Catalogue& catalogue() {
  static const Catalogue c;
  return c;
}

thread_local PangoFontMap* tDefaultFontMap = nullptr;

// The engine being made on a thread of its own (prepareInBackground): shared() waits for it, so
// that the engine is only ever used by one thread at a time until it is made.
struct Preparing {
  std::atomic<bool> running{false};
  bool claimed = false;  // a thread started for it, or the engine being made or made
  std::mutex mutex;
  std::condition_variable done;
};

Preparing& preparing() {
  static Preparing* const p = new Preparing;  // never destroyed: a thread may outlive main's statics
  return *p;
}

}  // namespace

FontEngine& FontEngine::made() {
  // Built in static storage and never destroyed: Pango's own fontconfig threads may still be
  // reading the font map while the process's statics go, and tearing it down under them crashes.
  alignas(FontEngine) static unsigned char storage[sizeof(FontEngine)];
  static FontEngine* const engine = [] {
    {
      auto& p = preparing();
      std::lock_guard lock(p.mutex);
      p.claimed = true;
    }
    return ::new (static_cast<void*>(storage)) FontEngine();
  }();
  return *engine;
}

FontEngine& FontEngine::shared() {
  if (preparing().running.load(std::memory_order_acquire)) finishPreparing();
  FontEngine& engine = made();
  // Made on another thread, the engine is not yet this thread's default font map.
  engine.useOnThisThread();
  return engine;
}

void FontEngine::prepareInBackground() {
  auto& p = preparing();
  {
    std::lock_guard lock(p.mutex);
    // An engine in use already is never touched from another thread.
    if (p.claimed) return;
    p.claimed = true;
    p.running = true;
  }
  try {
    std::thread([&p] {
      pthread_setname_np(pthread_self(), "fonts");
      FontEngine& engine = made();
      // The first text shaped loads the face, its HarfBuzz font and Cairo's scaled font.
      if (PangoFontDescription* desc = engine.describe(kFaces[0].name, 17)) {
        PangoLayout* layout = pango_layout_new(engine.context());
        pango_layout_set_font_description(layout, desc);
        pango_layout_set_text(layout, "Aa", -1);
        int width = 0, height = 0;
        pango_layout_get_size(layout, &width, &height);
        g_object_unref(layout);
        pango_font_description_free(desc);
      }
      std::lock_guard lock(p.mutex);
      p.running = false;
      p.done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    std::lock_guard lock(p.mutex);
    p.running = false;  // made on first use instead
  }
}

void FontEngine::finishPreparing() {
  auto& p = preparing();
  std::unique_lock lock(p.mutex);
  p.done.wait(lock, [&p] { return !p.running; });
}

FontEngine::FontEngine() {
  // The machine's own configuration is never loaded: a private config is current before Pango
  // or librsvg asks for one. Pango's font map starts its fontconfig threads when it is made, and
  // its first look-up waits until they have run; made first, under an empty config, those threads
  // start while the faces are read. It then follows the current config, which is ours by the
  // time any text is laid out (telling it the config instead would restart its threads and wait
  // for them again).
  if (FcConfig* empty = FcConfigCreate()) {
    FcConfigSetCurrent(empty);
    FcConfigDestroy(empty);  // held as the current config until ours replaces it
  }
  fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  FcConfig* config = FcConfigCreate();
  std::vector<std::string> faceFiles = catalogue().faceFiles;
  faceFiles.insert(faceFiles.end(), catalogue().fallbackFiles.begin(), catalogue().fallbackFiles.end());
  addFaces(config, faceFiles);
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kRules), FcTrue)) {
    foundation::Log::warning("font rules not loaded");
  }
  // The process's fontconfig is this one too: librsvg lays out an SVG's text through the
  // default Pango font map (per thread), which then finds only the application's faces.
  FcConfigSetCurrent(config);
  config_ = config;  // our reference, handed back at exit
  pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap_), 72.0);
  context_ = pango_font_map_create_context(fontMap_);
  pango_cairo_context_set_resolution(context_, 72.0);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context_, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context_, FALSE);
  useOnThisThread();
}

void FontEngine::useOnThisThread() {
  // Pango's default font map is per thread.
  if (tDefaultFontMap == fontMap_) return;
  pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(fontMap_));
  tDefaultFontMap = fontMap_;
}

FontEngine::~FontEngine() {
  // Hand back our own references at exit. Cairo's and fontconfig's static data stay: fonts
  // that librsvg or a window surface still hold at this point would be freed under them
  // (cairo asserts on live fonts), and what stays is reachable, so leak checkers keep quiet.
  if (context_) g_object_unref(context_);
  if (fontMap_) {
    if (tDefaultFontMap == fontMap_) {
      pango_cairo_font_map_set_default(nullptr);
      tDefaultFontMap = nullptr;
    }
    pango_fc_font_map_shutdown(PANGO_FC_FONT_MAP(fontMap_));
    g_object_unref(fontMap_);
  }
  if (config_) FcConfigDestroy(static_cast<FcConfig*>(config_));
}

std::optional<std::string> FontEngine::fileOf(const std::string& faceName) {
  const auto& files = catalogue().files;
  auto it = files.find(faceName);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

const std::vector<std::string>& FontEngine::fallbackFiles() { return catalogue().fallbackFiles; }

std::vector<std::string> FontEngine::configuredFiles() const {
  std::vector<std::string> out;
  FcFontSet* set = FcConfigGetFonts(static_cast<FcConfig*>(config_), FcSetApplication);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file) {
      out.emplace_back(reinterpret_cast<const char*>(file));
    }
  }
  return out;
}

const FaceInfo* FontEngine::face(const std::string& faceName) {
  for (const auto& f : kFaces) {
    if (faceName == f.name) return &f;
  }
  return nullptr;
}

PangoFontDescription* FontEngine::describe(const std::string& faceName, double size) const {
  const FaceInfo* f = face(faceName);
  if (!f) return nullptr;
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, "Open Sans");
  pango_font_description_set_weight(desc, static_cast<PangoWeight>(f->weight));
  pango_font_description_set_style(desc, f->italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
  return desc;
}

std::string FontEngine::iconFontPath() {
  return (resourcesRoot() / "fonts" / "merchant-icons.svg").string();
}

bool FontEngine::iconFontAvailable() { return std::filesystem::exists(iconFontPath()); }

}  // namespace ui::detail
