/*
 * Keeps process-wide maps of factories, one for storyboards with their scenes and segues, one for
 * nibs, and builds screens and views from them by name. performSegue joins the parts: it finds the
 * segue, builds the destination, picks a performer, lets the source prepare, then performs. Scenes
 * and segues must be registered before they are looked up.
 */
#include "platform/ui/Storyboard.h"

#include "platform/foundation/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

namespace ui {

namespace {
// Built on first use, so registrations made by static initializers elsewhere find a live map.
std::map<std::string, std::shared_ptr<Storyboard>>& boards() {
  static std::map<std::string, std::shared_ptr<Storyboard>> b;
  return b;
}
std::map<std::string, Nib::Factory>& nibs() {
  static std::map<std::string, Nib::Factory> n;
  return n;
}
std::shared_ptr<Storyboard> boardFor(const std::string& name) {
  auto& b = boards()[name];
  if (!b) b = std::make_shared<Storyboard>();
  return b;
}
}  // namespace

// A performer replaces the default. Otherwise the destination is pushed on the navigation
// controller around the source, or on the source if it is one itself, and presented only when
// there is neither.
void StoryboardSegue::perform() {
  if (performer_) {
    performer_(*this);
    return;
  }
  if (!source_ || !destination_) return;
  if (auto nav = source_->navigationController()) {
    nav->pushViewController(destination_, true);
  } else if (auto asNav = std::dynamic_pointer_cast<NavigationController>(source_)) {
    asNav->pushViewController(destination_, true);
  } else {
    source_->present(destination_, true);
  }
}

// Registering an identifier again replaces its factory, and the last scene marked initial wins.
void Storyboard::registerScene(const std::string& storyboard, const std::string& identifier, Factory factory,
                               bool initial) {
  auto b = boardFor(storyboard);
  b->name_ = storyboard;
  b->scenes_[identifier] = std::move(factory);
  if (initial) b->initial_ = identifier;
}

void Storyboard::registerSegue(const std::string& storyboard, const std::string& sourceScene,
                               const std::string& identifier, Segue segue) {
  auto b = boardFor(storyboard);
  b->name_ = storyboard;
  b->segues_[{sourceScene, identifier}] = std::move(segue);
}

// Nibs stay registered, and a storyboard someone still holds lives on.
void Storyboard::clearRegistry() { boards().clear(); }

std::shared_ptr<Storyboard> Storyboard::named(const std::string& name) {
  auto it = boards().find(name);
  if (it == boards().end()) return nullptr;
  return it->second;
}

std::shared_ptr<ViewController> Storyboard::instantiateViewController(const std::string& identifier) {
  auto it = scenes_.find(identifier);
  if (it == scenes_.end() || !it->second) {
    foundation::Log::error("Storyboard (", name_, ") doesn't contain a view controller with identifier '",
                           identifier, "'");
    return nullptr;
  }
  auto vc = it->second();
  // A factory that gives null ends here without a log line.
  if (!vc) return nullptr;
  // Comes before awakeFromNib, so the controller has been given its storyboard and identifier by
  // then.
  vc->setStoryboard(shared_from_this(), identifier);
  vc->awakeFromNib();
  return vc;
}

std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController() {
  if (initial_.empty()) {
    foundation::Log::error("Storyboard (", name_, ") has no initial view controller");
    return nullptr;
  }
  return instantiateViewController(initial_);
}

bool Storyboard::performSegue(const std::shared_ptr<ViewController>& source, const std::string& identifier,
                              const std::shared_ptr<void>& sender) {
  auto it = segues_.find({source->storyboardIdentifier(), identifier});
  // A segue of the scene itself wins over one registered for any scene.
  if (it == segues_.end()) it = segues_.find({"", identifier});
  if (it == segues_.end()) {
    foundation::Log::error(source->className(), " has no segue with identifier '", identifier, "'");
    return false;
  }
  // A refusal still answers true: false means only that no segue was found.
  if (!source->shouldPerformSegue(identifier, sender)) return true;
  const Segue& s = it->second;
  std::shared_ptr<ViewController> destination;
  // A segue without a scene name leaves the destination null for prepareForSegue and the
  // performer.
  if (!s.destinationScene.empty()) destination = instantiateViewController(s.destinationScene);
  StoryboardSegue::Performer performer = s.performer;
  if (!performer) {
    switch (s.kind) {
      case SegueKind::PresentModally:
        performer = [](StoryboardSegue& sg) { sg.sourceViewController()->present(sg.destinationViewController(), true); };
        break;
      case SegueKind::Push:
      case SegueKind::PushWithoutAnimation: {
        const bool animated = s.kind == SegueKind::Push;
        // Outside a navigation controller a push does nothing, whereas Show falls back to
        // presenting.
        performer = [animated](StoryboardSegue& sg) {
          if (auto nav = sg.sourceViewController()->navigationController()) {
            nav->pushViewController(sg.destinationViewController(), animated);
          }
        };
        break;
      }
      // Show, and Custom without a performer, stay empty here and take the default in
      // StoryboardSegue::perform.
      default:
        break;
    }
  }
  StoryboardSegue segue(identifier, source, destination, performer);
  // Runs before the transition, so the source can hand data to the destination before it is shown.
  source->prepareForSegue(segue, sender);
  segue.perform();
  return true;
}

void Nib::registerNib(const std::string& name, Factory factory) { nibs()[name] = std::move(factory); }

bool Nib::exists(const std::string& name) { return nibs().count(name) > 0; }

std::vector<std::shared_ptr<View>> Nib::instantiate(const std::string& name, const std::shared_ptr<void>& owner) {
  auto it = nibs().find(name);
  if (it == nibs().end() || !it->second) {
    foundation::Log::error("Could not load NIB named '", name, "'");
    return {};
  }
  return it->second(owner);
}

}  // namespace ui
