#pragma once

// The support form presented over a shown root on the phone or the tablet, its mails written to
// an emptied outbox, its alerts shown over this window.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "Source/account/Support/KVSupportFormViewController.h"
#include "Source/account/Support/MTSupportFormPresenter.h"
#include "Source/account/Support/MTSupportFormViewController.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/shell/MTFeatureRouterProtocol.h"
#include "Source/uikit/Alert.h"
#include "platform/services/MailComposer.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/Source/account/AccountTestSupport.h"

namespace support_form_test {

// The mails written so far.
inline std::vector<std::filesystem::path> outboxFiles() {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(services::MailComposer::outboxDirectory(), ec)) {
    if (entry.path().extension() == ".eml") files.push_back(entry.path());
  }
  return files;
}

class SupportFormFixture : public account_screens_test::AccountScreensFixture {
 public:
  void SetUp() override {
    AccountScreensFixture::SetUp();
    MTSupportFormPresenter::registerModule();
    services::MailComposer::shared().reset();
    std::filesystem::remove_all(services::MailComposer::outboxDirectory());
    setCountry("US");
    root_ = std::make_shared<ui::ViewController>();
    show(root_);
    // Alerts show over this window's top screen, not over a router another test installed.
    Alert::setActiveModalViewControllerProvider([] {
      auto window = ui::Application::shared().keyWindow();
      return window ? window->topPresentedViewController() : nullptr;
    });
  }
  void TearDown() override {
    services::MailComposer::shared().reset();
    Alert::setActiveModalViewControllerProvider(
        [] { return MTFeatureRouterProtocol::sharedRouter().activeModalViewController(); });
    presenter_.reset();
    root_.reset();
    AccountScreensFixture::TearDown();
  }

  // The desktop's mail program, as the test has it answer: took the link or not. With `hold`, the
  // answer waits in `pendingHandoff_` for the test to give it.
  void mailProgramAnswers(bool takes, bool hold = false) {
    services::MailComposer::shared().setDesktopHandoff(
        [this, takes, hold](const std::string& url, services::MailComposer::HandoffEnded ended) {
          handedLinks_.push_back(url);
          if (hold) {
            pendingHandoff_ = std::move(ended);
          } else {
            ended(takes);
          }
        });
  }

  static void setCountry(const std::optional<std::string>& identifier) {
    configuration()->setAppCountry(identifier ? KVCountry::fetchWithIdentifier(*identifier) : nullptr);
  }

  void openForm(ui::UserInterfaceIdiom idiom, std::optional<std::string> merchantId = "123",
                std::optional<std::string> name = "Acme") {
    ui::Application::shared().setIdiom(idiom);
    presenter_ = MTSupportFormPresenter::presenterWithConfiguredDependencies();
    presenter_->presentViewFromViewController(root_, "Help needed", merchantId, name);
    settle();
  }

  // The phone's form, pushed in a navigation controller presented over the root.
  std::shared_ptr<KVSupportFormViewController> phoneForm() const {
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(root_->presentedViewController());
    return nav ? std::dynamic_pointer_cast<KVSupportFormViewController>(nav->viewControllers().front()) : nullptr;
  }
  // The tablet's form, a child of the root that shows a pop-up.
  std::shared_ptr<MTSupportFormViewController> tabletForm() const {
    for (const auto& child : root_->childViewControllers()) {
      if (auto form = std::dynamic_pointer_cast<MTSupportFormViewController>(child)) return form;
    }
    return nullptr;
  }

  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<MTSupportFormPresenter> presenter_;
  std::vector<std::string> handedLinks_;
  services::MailComposer::HandoffEnded pendingHandoff_;
};

}  // namespace support_form_test
