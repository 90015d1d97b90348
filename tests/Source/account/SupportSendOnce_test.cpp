/*
 * Sends one support message through the form and the mail composer on a phone and on a tablet,
 * pressing the mail's Send more than once, and counts the files left in the outbox. The form's own
 * button only opens the mail; the repeated presses go to the mail's Send. Each round empties the
 * outbox first and ends with the alert answered, the form gone and the presenter released, so the
 * next round starts from a bare root.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "Source/account/Support/KVSupportFormViewController.h"
#include "Source/account/Support/KVSupportMailComposeViewController.h"
#include "Source/account/Support/MTSupportFormPresenter.h"
#include "Source/account/Support/MTSupportFormViewController.h"
#include "Source/account/Support/MTWriteMessagePopupViewController.h"
#include "platform/ui/AlertController.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/shell/MTFeatureRouterProtocol.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/MTPrimaryButton.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/MailComposer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/NavigationController.h"
#include "tests/Source/account/AccountTestSupport.h"
#include "tests/Source/account/SupportFormTestSupport.h"
#include "tests/support/PressAgain.h"

// The support form hands its message on once per meant press of its send button: Return held on
// it and a double click write one mail.

namespace {

using support_form_test::outboxFiles;
using support_form_test::SupportFormFixture;

class SupportSendOnceTest : public SupportFormFixture {
 public:
  // Before each Return the run loop is advanced by 0.033 and drained, so work queued by one press
  // has run when the next arrives. A count of 4 covers 0.132 in all. What pressKey returns is
  // dropped, since the button may be gone by then.
  static void pressesApart(int count, unsigned modifiers) {
    for (int i = 0; i < count; ++i) {
      foundation::RunLoop::main().advance(0.033);
      foundation::RunLoop::main().drain();
      ui::Interaction::pressKey(ui::Key::Return, modifiers);
    }
  }
};

// The mail's Send, clicked twice or held down with Return (whole presses), on the phone's form and
// the tablet's pop-up: one mail in the outbox, then the sent alert.
TEST_F(SupportSendOnceTest, TheMailIsWrittenOncePerPressOfSend) {
  enum class Again { Click, KeyPresses };
  struct Case {
    const char* name;
    ui::UserInterfaceIdiom idiom;
    Again again;
  };
  const Case cases[] = {{"phone, double click", ui::UserInterfaceIdiom::Phone, Again::Click},
                        {"phone, Return held", ui::UserInterfaceIdiom::Phone, Again::KeyPresses},
                        {"tablet, double click", ui::UserInterfaceIdiom::Pad, Again::Click},
                        {"tablet, Return held", ui::UserInterfaceIdiom::Pad, Again::KeyPresses}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, mail from the round before would still be counted and the second round would
    // find two files.
    std::filesystem::remove_all(services::MailComposer::outboxDirectory());
    mailProgramAnswers(true);
    openForm(c.idiom);
    ASSERT_TRUE(ui::Interaction::type("The scanner stopped"));
    // Held as a plain Control because the two idioms reach their button differently: the phone
    // through the form itself, the tablet through its pop-up.
    std::shared_ptr<ui::Control> formSend;
    if (c.idiom == ui::UserInterfaceIdiom::Phone) {
      ASSERT_TRUE(std::dynamic_pointer_cast<ui::NavigationController>(root_->presentedViewController()));
      auto form = phoneForm();
      ASSERT_TRUE(form);
      formSend = form->sendEmailButton();
    } else {
      auto form = tabletForm();
      ASSERT_TRUE(form && form->popup());
      formSend = form->popup()->actionButton();
    }
    ASSERT_TRUE(ui::Interaction::tap(formSend));
    settle();
    auto mailSend = std::dynamic_pointer_cast<ui::Control>(ui::Interaction::find("mail_send"));
    ASSERT_TRUE(mailSend) << "the mail to send";
    if (c.again == Again::Click) {
      ASSERT_TRUE(ui::Interaction::tap(mailSend));
      foundation::RunLoop::main().advance(0.12);
      foundation::RunLoop::main().drain();
      // Unchecked on purpose: the first click may already have taken the button away. Only the
      // number of files in the outbox decides.
      ui::Interaction::tap(mailSend);
    } else {
      ASSERT_TRUE(feature_testing::tabOnto(mailSend, 20)) << "Tab reaches Send";
      // The first Return has to be accepted. With the four that follow, Send gets five presses and
      // may still write one file only.
      ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
      pressesApart(4, ui::KeyModifier::None);
    }
    settle();
    EXPECT_EQ(outboxFiles().size(), 1u);
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert) << "the sent alert";
    EXPECT_EQ(alert->title(), "Your message was sent");
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(0));
    settle();
    ASSERT_FALSE(root_->presentedViewController());
    presenter_.reset();
  }
}

}  // namespace
