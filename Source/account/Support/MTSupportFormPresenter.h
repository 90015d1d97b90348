#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Source/account/Support/MTSupportFormInteractor.h"
#include "Source/account/Support/MTSupportFormViewProtocol.h"
#include "Source/shell/module/MTPresenter.h"
#include "Source/shell/router/MTRouterModules.h"
#include "platform/services/MailComposer.h"

// The support form: the tablet's write-message pop-up or the phone's form, then the mail
// composer addressed to the application country's support. A mail that finishes without error
// closes the form (with a "sent" alert when a mail program took it, or one that says where it was
// saved when only the outbox holds it); an error leaves the form open.
class MTSupportFormPresenter
    : public MTPresenter<MTSupportFormPresenter, MTSupportFormViewProtocol, MTSupportFormInteractorInputProtocol>,
      public MTSupportFormPresenterProtocol,
      public MTSupportFormInteractorOutputProtocol {
 public:
  using Interactor = MTSupportFormInteractor;

  // Registers the module with the router under its class name.
  static void registerModule();

  // MTSupportFormPresenterProtocol
  void presentViewFromViewController(const std::shared_ptr<ui::ViewController>& from, const std::string& subject,
                                     const std::optional<std::string>& merchantId,
                                     const std::optional<std::string>& merchantName) override;
  using MTAbstractPresenter::presentViewFromViewController;

  void eventCancelSupport();
  void eventSendSupportText(const std::optional<std::string>& text);
  // What the composer reports when it closes.
  void mailFinished(services::MailComposeResult result, const std::optional<foundation::DomainError>& error,
                    const std::optional<std::filesystem::path>& savedFile = std::nullopt);

  const std::string& subject() const { return subject_; }
  const std::optional<std::string>& merchantId() const { return merchantId_; }
  const std::optional<std::string>& merchantName() const { return merchantName_; }

 private:
  std::string subject_;
  std::optional<std::string> merchantId_;
  std::optional<std::string> merchantName_;
};
