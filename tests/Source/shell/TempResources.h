/*
 * Gives a test its own resources folder on disk and points the shared main bundle at it for the
 * object's lifetime. Files added later clear the bundle's caches, so the next lookup sees them.
 * The destructor resets the bundle before it deletes the folder, and with one main bundle, objects
 * should not overlap.
 */
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/foundation/Bundle.h"

// A resources folder of its own for one test; the main bundle reads from it until destroyed.
class TempResources {
 public:
  TempResources() {
    // The process id separates test processes running side by side, the counter separates objects
    // within one process.
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            ("mc-shell-res-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(root_);
    write("Info.plist", kInfo);
    foundation::Bundle::main().setResourcesRoot(root_);
  }
  ~TempResources() {
    foundation::Bundle::main().setResourcesRoot(std::nullopt);
    // The error code form does not throw on a file system error, which in a destructor would end
    // the program.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempResources(const TempResources&) = delete;
  TempResources& operator=(const TempResources&) = delete;

  const std::filesystem::path& root() const { return root_; }

  void write(const std::string& relative, const std::string& contents) {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes with this statement, so the file is complete before the caches
    // are cleared.
    std::ofstream(path, std::ios::binary) << contents;
    foundation::Bundle::main().clearCaches();
  }

  // "<lang>.lproj/Localizable.strings" with the given entries.
  void strings(const std::string& language, const std::map<std::string, std::string>& entries) {
    std::string text;
    for (const auto& [key, value] : entries) text += "\"" + key + "\" = \"" + value + "\";\n";
    write(language + ".lproj/Localizable.strings", text);
  }

  static constexpr const char* kInfo =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      "<key>CFBundleIdentifier</key><string>com.kolvane.merchant</string>"
      "<key>CFBundleShortVersionString</key><string>3.4.1</string>"
      "<key>CFBundleVersion</key><string>210</string></dict></plist>\n";

 private:
  std::filesystem::path root_;
};
