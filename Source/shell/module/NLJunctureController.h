#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/DomainError.h"

namespace ui {
class StoryboardSegue;
class ViewController;
}  // namespace ui

// The preparations of a screen's segues: per segue identifier an action that receives the
// destination before it is shown (the first screen of a destination navigation controller).
// An action stays registered until it is removed or replaced, and runs on every segue of its
// identifier.
class NLJunctureController {
 public:
  // Exactly one of the two is set.
  using PreparationBlock = std::function<void(const std::shared_ptr<ui::ViewController>& viewController,
                                              const std::optional<foundation::DomainError>& error)>;

  static std::shared_ptr<NLJunctureController> junctureController() {
    return std::make_shared<NLJunctureController>();
  }

  void addPreparationForIdentifier(const std::string& identifier, PreparationBlock block);
  // Stores the action and asks the source to perform the segue with the sender.
  void addPreparationAndPerformSegueWithIdentifier(const std::string& identifier,
                                                   const std::shared_ptr<ui::ViewController>& sourceViewController,
                                                   const std::shared_ptr<void>& sender, PreparationBlock block);
  void removePreparationForIdentifier(const std::string& identifier);
  void removeAllPreparations();
  void prepareForSegue(const ui::StoryboardSegue* segue);
  void prepareForIndentifer(const std::string& identifier, const std::shared_ptr<ui::ViewController>& viewController);

  const std::map<std::string, PreparationBlock>& preparationsTable() const { return preparations_; }
  void setPreparationsTable(std::map<std::string, PreparationBlock> table) { preparations_ = std::move(table); }

 private:
  std::map<std::string, PreparationBlock> preparations_;
};
