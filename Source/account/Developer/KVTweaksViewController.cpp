/*
 * Presents the tweak list over a plain white container screen and closes both when the user is
 * done. The container presents the list when it appears; the list's Done button calls back through
 * a handler, which sets the container's done_, dismisses the list and then closes the container.
 * The callbacks hold weak pointers, so they keep neither screen alive. Two alerts for the result
 * of an action stand apart from this path.
 */
#include "Source/account/Developer/KVTweaksViewController.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTExperimentTweaks.h"
#include "Source/shell/MTTweaks.h"
#include "Source/uikit/Alert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace {

constexpr const char* kTweakNotLocalized = "no need for localization";
std::string fixed(const std::string& key) { return KVLocalizationManager::sharedInstance().localizedStringForKey(key, kTweakNotLocalized); }

// The tweaks and what the lookups answer for them.
class TweakForm : public ui::Form {
 public:
  std::vector<ui::FormField> fields() override {
    std::vector<ui::FormField> out;
    for (const auto& name : MTTweakListViewController::knownTweaks()) {
      ui::FormField field;
      field.key = name;
      field.type = ui::FormFieldType::Label;
      field.title = name;
      // The list is still empty only for the first tweak, so the header is set once.
      if (out.empty()) field.header = fixed("Tweaks");
      out.push_back(field);
    }
    return out;
  }
  std::optional<std::string> fieldDescription(const std::string& key) override {
    // This one key is answered by the experiment lookup, the other by the plain one. A name added
    // to knownTweaks goes to the plain lookup unless this test is extended.
    const bool on = key == "mx-app-example" ? MTExperimentTweaks::isTweakEnabledForExperiment(key)
                                            : MTTweaks::isTweakEnabled(key);
    return on ? "On" : "Off";
  }
};

}  // namespace

const std::vector<std::string>& MTTweakListViewController::knownTweaks() {
  // Built on first use and kept for the process, so the returned reference stays valid. The order
  // here is the order of the rows.
  static const std::vector<std::string> names = {"cap-from-deal", "mx-app-example"};
  return names;
}

MTTweakListViewController::MTTweakListViewController() : ui::FormViewController(std::make_shared<TweakForm>()) {}

void MTTweakListViewController::viewDidLoad() {
  ui::FormViewController::viewDidLoad();
  setTitle(fixed("Tweaks"));
  // The button belongs to this screen's navigation item, so a strong pointer in its handler would
  // keep the screen alive in a cycle.
  std::weak_ptr<MTTweakListViewController> weak = sharedAs<MTTweakListViewController>();
  navigationItem()->setRightBarButtonItem(
      ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Done, [weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->pressDone();
      }));
}

void MTTweakListViewController::pressDone() {
  if (done_) done_(*this);
}

void KVTweaksViewController::loadView() {
  auto root = std::make_shared<ui::View>(ui::Application::shared().screenBounds());
  root->setBackgroundColor(ui::Color::white());
  setView(root);
}

void KVTweaksViewController::viewDidAppear(bool animated) {
  KVViewController::viewDidAppear(animated);
  if (done_) return;
  auto tweaks = std::make_shared<MTTweakListViewController>();
  std::weak_ptr<KVTweaksViewController> weak = sharedAs<KVTweaksViewController>();
  tweaks->setDoneHandler([weak](MTTweakListViewController& screen) {
    if (auto self = weak.lock()) self->tweakViewControllerPressedDone(screen);
  });
  auto navigation = ui::NavigationController::withRoot(tweaks);
  navigation->setModalPresentationStyle(ui::ModalPresentationStyle::CurrentContext);
  present(navigation, false);
}

void KVTweaksViewController::tweakViewControllerPressedDone(MTTweakListViewController&) {
  // Must be set before the dismissal: the container can appear again once the list has gone, and
  // viewDidAppear would then present a new list.
  done_ = true;
  std::weak_ptr<KVTweaksViewController> weak = sharedAs<KVTweaksViewController>();
  auto closeTweaks = [weak] {
    auto self = weak.lock();
    if (!self) return;
    // Inside a navigation controller it is that controller which has to be dismissed, otherwise
    // the screen itself. If the chosen one was not presented, nothing is dismissed.
    std::shared_ptr<ui::ViewController> shown = self->navigationController();
    if (!shown) shown = self;
    if (shown->presentingViewController()) shown->dismiss(true);
  };
  if (auto presented = presentedViewController()) {
    // The container closes only from the completion of the first dismissal, so the two do not
    // overlap. The first is not animated, and the user sees a single closing movement.
    presented->dismiss(false, closeTweaks);
  } else {
    closeTweaks();
  }
}

void KVTweaksViewController::setupActionTweaks() {
  resetKeyChainTweak();
  resetKeyWelcomeTweak();
}

void KVTweaksViewController::showAlert() {
  Alert::showAlertWithTitle(fixed("Action executed"), fixed("Action successfully executed"), fixed("Dismiss"));
}

void KVTweaksViewController::showAlertAppKill() {
  // The handler ignores both of its arguments, so a further button in this list would need a check
  // before the application is ended.
  Alert::showAlertWithTitle(fixed("Action executed"), fixed("Action successfully executed, but app kill is needed"),
                            fixed("Dismiss"), {}, std::vector<std::string>{fixed("Kill app now")},
                            [](long, const std::string&) {
                              // The application ends through its own object, after the alert has gone.
                              foundation::RunLoop::main().postAfter(1.0, [] { ui::Application::shared().terminate(); });
                            });
}
