#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class ViewController;
class View;

// A segue: identifier, source and destination. `perform` runs its kind (push when the source
// is in a navigation controller, else present), or a custom performer.
class StoryboardSegue {
 public:
  using Performer = std::function<void(StoryboardSegue&)>;
  StoryboardSegue(std::string identifier, std::shared_ptr<ViewController> source,
                  std::shared_ptr<ViewController> destination, Performer performer = {})
      : identifier_(std::move(identifier)), source_(std::move(source)), destination_(std::move(destination)),
        performer_(std::move(performer)) {}
  virtual ~StoryboardSegue() = default;
  const std::string& identifier() const { return identifier_; }
  std::shared_ptr<ViewController> sourceViewController() const { return source_; }
  std::shared_ptr<ViewController> destinationViewController() const { return destination_; }
  virtual void perform();

 private:
  std::string identifier_;
  std::shared_ptr<ViewController> source_;
  std::shared_ptr<ViewController> destination_;
  Performer performer_;
};

enum class SegueKind { Show, Push, PushWithoutAnimation, PresentModally, Custom };

// A storyboard is a registry of scene factories by identifier, with segues by (scene,
// identifier). Scenes are built in code and registered once, usually at start.
class Storyboard : public std::enable_shared_from_this<Storyboard> {
 public:
  using Factory = std::function<std::shared_ptr<ViewController>()>;
  struct Segue {
    std::string destinationScene;
    SegueKind kind = SegueKind::Show;
    StoryboardSegue::Performer performer;  // for Custom
  };

  // Registration (the storyboard is made on first registration).
  static void registerScene(const std::string& storyboard, const std::string& identifier, Factory factory,
                            bool initial = false);
  // A segue from a scene ("" = from any scene of the storyboard) to another scene.
  static void registerSegue(const std::string& storyboard, const std::string& sourceScene,
                            const std::string& identifier, Segue segue);
  // Forgets every storyboard (tests).
  static void clearRegistry();

  // The storyboard by name; none when nothing is registered under it.
  static std::shared_ptr<Storyboard> named(const std::string& name);
  const std::string& name() const { return name_; }
  // The initial scene; none (and a log line) when there is none.
  std::shared_ptr<ViewController> instantiateInitialViewController();
  // The scene by identifier; none (and a log line) when there is none.
  std::shared_ptr<ViewController> instantiateViewController(const std::string& identifier);
  bool hasScene(const std::string& identifier) const { return scenes_.count(identifier) > 0; }

  // Looks up and performs a segue from `source`; false when the storyboard has none.
  bool performSegue(const std::shared_ptr<ViewController>& source, const std::string& identifier,
                    const std::shared_ptr<void>& sender);

 private:
  std::string name_;
  std::map<std::string, Factory> scenes_;
  std::string initial_;
  std::map<std::pair<std::string, std::string>, Segue> segues_;
};

// Nibs: named factories of top-level objects (views), built in code.
class Nib {
 public:
  using Factory = std::function<std::vector<std::shared_ptr<View>>(const std::shared_ptr<void>& owner)>;
  static void registerNib(const std::string& name, Factory factory);
  static bool exists(const std::string& name);
  // The top-level views of the nib; empty when there is no such nib.
  static std::vector<std::shared_ptr<View>> instantiate(const std::string& name,
                                                        const std::shared_ptr<void>& owner = nullptr);
};

}  // namespace ui
