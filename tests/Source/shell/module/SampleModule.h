/*
 * Carries a greeting request from the view through presenter, interactor and data manager, and
 * brings the greeting or an error back the same way. The data manager answers within the call from
 * a script that the test fills, so the whole round trip is finished when eventViewReady returns. A
 * failure also carries an invocation that repeats the request, which the presenter runs on a
 * retry. The interactor's callbacks hold it weakly, so a pending answer or a stored error does not
 * keep the module alive.
 */
#pragma once

// A small module written the way every module of the application is: protocols, presenter,
// interactor, data manager, error and view controller, and its storyboard scene.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/KVError.h"
#include "Source/shell/module/MTDataManager.h"
#include "Source/shell/module/MTError.h"
#include "Source/shell/module/MTInteractor.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "Source/shell/module/MTPresenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace module_test {

// --- protocols
class MTSampleViewProtocol {
 public:
  virtual ~MTSampleViewProtocol() = default;
  virtual void showGreeting(const std::string& greeting) = 0;
  virtual void showError(const MTAbstractError& error) = 0;
};
class MTSamplePresenterProtocol {
 public:
  virtual ~MTSamplePresenterProtocol() = default;
  virtual void eventViewReady() = 0;
};
class MTSampleInteractorInputProtocol {
 public:
  virtual ~MTSampleInteractorInputProtocol() = default;
  virtual void requestGreeting() = 0;
};
class MTSampleInteractorOutputProtocol {
 public:
  virtual ~MTSampleInteractorOutputProtocol() = default;
  virtual void didReceiveGreeting(const std::string& greeting) = 0;
  // The error is built for this call, so the reference must not be kept after it returns.
  virtual void didFailGreeting(const MTAbstractError& error) = 0;
  // The interactor asks for this while building an error, so that the error knows who handles its
  // retry.
  virtual std::shared_ptr<MTErrorRecovererProtocol> errorRecoverer() = 0;
};
class MTSampleDataManagerInputProtocol {
 public:
  virtual ~MTSampleDataManagerInputProtocol() = default;
  // Answers the greeting or the failure, on the main queue.
  virtual void fetchGreeting(std::function<void(std::optional<std::string>, std::optional<KVError>)> completion) = 0;
};

// --- error
class MTSampleError : public MTError<MTSampleError> {
 public:
  static constexpr long kGreetingFailed = 321;
  // Wraps the underlying error and ties it to the object that recovers from it and the action to
  // repeat. The by-value arguments are moved on into the error.
  static MTSampleError greetingErrorWithError(std::shared_ptr<const foundation::DomainError> error,
                                              const std::shared_ptr<MTErrorRecovererProtocol>& recoverer,
                                              MTInvocation invocation) {
    return retryErrorWithCode(kGreetingFailed, std::move(error), recoverer, std::move(invocation), retryTexts(true));
  }
};

// --- data manager: answers from a script (one entry per request; a failure when it runs out)
class MTSampleDataManager : public MTDataManager<MTSampleError>, public MTSampleDataManagerInputProtocol {
 public:
  // With the script {"Hello", nullopt}, the first request answers "Hello", the second takes the
  // empty entry and fails with 7000, and the third fails the same way because the script has run
  // out. Exactly one of the two completion arguments is set.
  void fetchGreeting(std::function<void(std::optional<std::string>, std::optional<KVError>)> completion) override {
    ++requests;
    if (!script.empty()) {
      auto next = script.front();
      // The entry is removed before the completion runs, so a new request made from inside the
      // completion gets the next entry.
      script.erase(script.begin());
      if (next) {
        completion(next, std::nullopt);
        // Without this return the completion would run a second time, with the failure.
        return;
      }
    }
    completion(std::nullopt, KVError::errorWithCode(7000));
  }
  std::vector<std::optional<std::string>> script;
  // Counts failed requests too, and so shows whether a retry really reached the data manager.
  int requests = 0;
};

// --- interactor
class MTSampleInteractor : public MTInteractor<MTSampleInteractorOutputProtocol, MTSampleDataManagerInputProtocol>,
                           public MTSampleInteractorInputProtocol,
                           public std::enable_shared_from_this<MTSampleInteractor> {
 public:
  using DataManager = MTSampleDataManager;

  void requestGreeting() override {
    // Needs an interactor owned by a shared_ptr; otherwise the weak pointer is empty and the
    // answer is dropped.
    std::weak_ptr<MTSampleInteractor> weak = weak_from_this();
    dataManager()->fetchGreeting([weak](std::optional<std::string> greeting, std::optional<KVError> error) {
      auto self = weak.lock();
      // The answer is silently dropped if the interactor or its presenter has gone in the
      // meantime.
      auto presenter = self ? self->presenter() : nullptr;
      if (!presenter) return;
      // A greeting wins over an error. Without one the error is dereferenced below, so the data
      // manager must supply it.
      if (greeting) {
        presenter->didReceiveGreeting(*greeting);
        return;
      }
      // The same request once more, for the error's retry.
      MTInvocation again = [weak] {
        // The invocation may be stored with the error for a long time. Once the interactor is gone
        // it does nothing.
        if (auto interactor = weak.lock()) interactor->requestGreeting();
      };
      presenter->didFailGreeting(
          MTSampleError::greetingErrorWithError(error->shared(), presenter->errorRecoverer(), again));
    });
  }
};

// --- presenter
class MTSamplePresenter
    : public MTPresenter<MTSamplePresenter, MTSampleViewProtocol, MTSampleInteractorInputProtocol>,
      public MTSamplePresenterProtocol,
      public MTSampleInteractorOutputProtocol,
      public MTRetryRecovererProtocol {
 public:
  using Interactor = MTSampleInteractor;
  static std::optional<std::string> defaultStoryboardName() { return "MTSample"; }

  // Uses the interactor unchecked, so the presenter must have been built with its dependencies
  // first.
  void eventViewReady() override { interactor()->requestGreeting(); }
  void didReceiveGreeting(const std::string& greeting) override {
    // Without a view the greeting is dropped, not kept for later.
    if (auto v = view()) v->showGreeting(greeting);
  }
  void didFailGreeting(const MTAbstractError& error) override {
    if (auto v = view()) v->showError(error);
  }
  std::shared_ptr<MTErrorRecovererProtocol> errorRecoverer() override {
    // shared_from_this gives a pointer to a base class. It is cast to the full presenter first,
    // because the recoverer protocol is a different base. The presenter must be owned by a
    // shared_ptr.
    return std::static_pointer_cast<MTSamplePresenter>(shared_from_this());
  }
  // True means that the invocation was run, not that the request succeeded. With the script
  // {nullopt, "Hello"}, the first request shows an error and the retry returns true and shows the
  // greeting.
  bool eventRetry(const MTInvocation& invocation) override {
    if (!invocation) return false;
    invocation();
    return true;
  }
  bool shouldShowActionView() const override { return showActionView; }
  bool shouldHideActionView() const override { return hideActionView; }

  // Tests set these two flags to choose the presenter's answers about the action view; both
  // answers are no by default.
  bool showActionView = false;
  bool hideActionView = false;
};

// --- view
class MTSampleViewController : public MTModuleViewController<MTSamplePresenterProtocol>, public MTSampleViewProtocol {
 public:
  void showGreeting(const std::string& greeting) override { greetings.push_back(greeting); }
  // The qualified name selects the base controller's implementation; an unqualified call would
  // come back to this override forever.
  void showError(const MTAbstractError& error) override { MTAbstractViewController::showError(error); }
  // Keeps each greeting in order of arrival, repeats included, so a double delivery shows.
  std::vector<std::string> greetings;
};

// The module's storyboard: its view controller as the initial scene, or the view controller
// inside a navigation controller.
inline void registerSampleStoryboard(bool inNavigationController = false) {
  // Each call of the factory makes a new view controller. The flag is captured by value because
  // the factory is called after this function has returned.
  ui::Storyboard::registerScene(
      "MTSample", "MTSampleViewController",
      [inNavigationController]() -> std::shared_ptr<ui::ViewController> {
        auto view = std::make_shared<MTSampleViewController>();
        if (!inNavigationController) return view;
        return ui::NavigationController::withRoot(view);
      },
      true);
}

// Gives null when the interactor or the data manager is absent or of another type. The presenter
// itself must not be null.
inline std::shared_ptr<MTSampleDataManager> dataManagerOf(const std::shared_ptr<MTSamplePresenter>& presenter) {
  auto interactor = std::dynamic_pointer_cast<MTSampleInteractor>(presenter->interactor());
  return interactor ? std::dynamic_pointer_cast<MTSampleDataManager>(interactor->dataManager()) : nullptr;
}

}  // namespace module_test
