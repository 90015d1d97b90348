#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/UISteps.h"
#include "platform/ui/Application.h"

// The command line of the application.
struct AppOptions {
  std::optional<std::string> settingsDirectory;
  std::optional<ui::UserInterfaceIdiom> idiom;
  std::optional<std::string> serverURL;
  std::optional<std::string> caFile;
  std::optional<std::string> statusHost;
  std::optional<std::string> trackingHost;
  std::optional<std::string> logHost;
  std::optional<std::string> webHost;
  std::optional<double> runSeconds;
  std::optional<std::string> screenshot;
  std::optional<double> screenshotScale;
  std::optional<std::string> cameraImages;
  // --date: the clock starts there (seconds since 1970, UTC) and runs on.
  std::optional<std::int64_t> clockStart;
  bool headless = false;
  bool demo = false;
  bool signedOut = false;
  bool moduleLauncher = false;
  // What a person does once the application has started, in order (--step, repeatable).
  std::vector<UIStep> steps;
  bool help = false;
  bool version = false;
  // `merchant-app LINK`: the one argument that is neither an option nor an option's value.
  std::optional<std::string> link;

  // Options first: an option that takes a value takes the next argument (or the text after
  // "="), whatever it looks like; what is left is the link. Nothing and an error text when the
  // command line is not understood.
  static std::optional<AppOptions> parse(const std::vector<std::string>& arguments, std::string& error);
  static std::string usage(const std::string& program);
  // What a command line that was not understood prints: the reason first, then where the options
  // are told (not the whole usage, which would scroll the reason away).
  static std::string misuse(const std::string& error);
  // "yyyy-MM-dd" (its midday, UTC) or "yyyy-MM-ddTHH:mm:ssZ" as seconds since 1970; nothing for
  // any other text or a day that does not exist.
  static std::optional<std::int64_t> parseDate(const std::string& text);
};
