// The support form on both idioms: the send button's enabling, the mail's recipient, subject and
// body, the outbox file, cancel, the sent alert, and the ways the form cannot go on.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Source/account/Support/KVSupportFormViewController.h"
#include "Source/account/Support/KVSupportMailComposeViewController.h"
#include "Source/account/Support/MTSupportFormPresenter.h"
#include "Source/account/Support/MTSupportFormViewController.h"
#include "Source/account/Support/UIDeviceSupportInfo.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/NSBundleRedemption.h"
#include "Source/shell/MTFeatureRouterProtocol.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/MTPrimaryButton.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/SystemInfo.h"
#include "platform/foundation/Uuid.h"
#include "platform/services/MailComposer.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Label.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextView.h"
#include "tests/Source/account/AccountTestSupport.h"
#include "tests/Source/account/SupportFormTestSupport.h"

namespace {

using support_form_test::outboxFiles;
using support_form_test::SupportFormFixture;
using Idiom = ui::UserInterfaceIdiom;
using services::MailComposeResult;
using services::MailComposer;

// Drives the support form from typed text to its outcome, on the phone and on the tablet. The path
// is the same on both: openForm presents the form over the fixture's root, typing goes to the
// focused text view, the form's send button opens the mail composer, and the composer's send
// writes an .eml file to the outbox and asks the desktop's mail program, whose answer picks the
// closing alert. The idiom, the country, the outbox folder and the shared MailComposer outlive a
// single form, so tests that loop have to clear up between passes. settle() stands between an
// action and the checks that depend on it. The last test skips the screens and checks the text
// MailComposer builds.
constexpr const char* kMessageIntro = "\n\n---\nPlease keep the lines below: they help us answer you.\n";

// Binary mode keeps the mail's CRLF line ends as written, since the checks search for them. A file
// that cannot be opened gives an empty string, on which the searches for expected text fail.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SupportFormTest : public SupportFormFixture {
 public:
  void SetUp() override {
    SupportFormFixture::SetUp();
    // The distribution the message names, as the machine's os-release file says it.
    osRelease_ = std::filesystem::temp_directory_path() / ("support-os-release-" + foundation::Uuid::random().string());
    // The temporary stream closes at the end of the statement, so the file is complete before
    // SystemInfo is pointed at it. The message is expected to quote PRETTY_NAME, not NAME with
    // VERSION_ID.
    std::ofstream(osRelease_) << "NAME=\"Testix GNU/Linux\"\nVERSION_ID=\"7\"\nPRETTY_NAME=\"Testix GNU/Linux 7 (tern)\"\n";
    foundation::SystemInfo::setOsReleasePathForTesting(osRelease_);
  }
  void TearDown() override {
    // The path override goes first, so that SystemInfo is not left pointing at a deleted file.
    foundation::SystemInfo::setOsReleasePathForTesting({});
    std::filesystem::remove(osRelease_);
    SupportFormFixture::TearDown();
  }
  // The phone passes its navigation controller and the tablet its pop-up, because that is where
  // each form presents the composer. The result is null when nothing is presented or when
  // something else is, such as an alert.
  static std::shared_ptr<KVSupportMailComposeViewController> composerOver(const std::shared_ptr<ui::ViewController>& vc) {
    return vc ? std::dynamic_pointer_cast<KVSupportMailComposeViewController>(vc->presentedViewController()) : nullptr;
  }

  // Builds the whole expected body, so a changed, added or reordered line in the message fails the
  // exact comparisons. `merchantLine` brings its own line end or is empty: body("Hi", "") goes
  // straight from "Linux Merchant App" to "Language: " with no blank line between them.
  static std::string body(const std::string& typed, const std::string& merchantLine) {
    const auto languages = foundation::Locale::preferredLanguages();
    return typed + kMessageIntro + "Linux Merchant App\n" + merchantLine + "Language: " +
           (languages.empty() ? std::string() : languages.front()) + "\nApp Version: " +
           NSBundleRedemption::humanVersion() + "\nDevice ID: " + foundation::Uuid::vendorIdentifier() +
           "\nDevice type: " + UIDeviceSupportInfo::hardwareMachine() + "\nOS version: Testix GNU/Linux 7 (tern)\n";
  }

 private:
  // Carries a random UUID in its name, so runs sharing the temporary folder do not overwrite each
  // other's file.
  std::filesystem::path osRelease_;
};

// The identifier decides whether the merchant is named at all. A name only adds to it: 123 with
// Acme gives "Acme/123", 123 alone gives "123", and Acme alone gives nothing. An empty identifier
// counts as a missing one.
TEST_F(SupportFormTest, TheSubjectAndBodyNameTheMerchantAsFarAsItIsKnown) {
  struct Case {
    std::optional<std::string> id;
    std::optional<std::string> name;
    std::string subject;
    std::string merchantLine;
  } cases[] = {
      {"123", "Acme", "Help (Acme/123)", "Merchant: Acme/123\n"},
      {"123", std::nullopt, "Help (123)", "Merchant: 123\n"},
      {std::nullopt, "Acme", "Help", ""},
      {std::nullopt, std::nullopt, "Help", ""},
      {"", "Acme", "Help", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subject + " / " + c.merchantLine);
    auto composer = KVSupportMailComposeViewController::supportMailComposeViewControllerSubject(
        "Help", c.id, c.name, std::string("Hi"), {});
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->message().to, "merchant-support-us@example.invalid");
    EXPECT_EQ(composer->message().subject, c.subject);
    EXPECT_EQ(composer->message().body, body("Hi", c.merchantLine));
  }
  // No typed text: the body starts with the message's fixed text.
  auto bare = KVSupportMailComposeViewController::supportMailComposeViewControllerSubject("Help", std::nullopt,
                                                                                         std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bare);
  // rfind at position 0 returns 0 only if the body begins with the intro, so even one stray
  // character in front of it fails.
  EXPECT_EQ(bare->message().body.rfind(kMessageIntro, 0), 0u);
  // The country decides the address.
  setCountry("DE");
  auto de = KVSupportMailComposeViewController::supportMailComposeViewControllerSubject("Help", std::nullopt,
                                                                                       std::nullopt, std::nullopt, {});
  ASSERT_TRUE(de);
  EXPECT_EQ(de->message().to, "merchant-support-de@example.invalid");
}

TEST_F(SupportFormTest, ThePhoneFormSendsTheTextAsTypedAndClosesWithTheSentAlert) {
  // Without `hold` the mail program's answer comes inside the handoff call itself, so the form has
  // its result by the time settle() returns.
  mailProgramAnswers(true);
  openForm(Idiom::Phone);
  auto form = phoneForm();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->navigationItem()->title(), "Contact support");
  auto send = form->sendEmailButton();
  EXPECT_FALSE(send->isEnabled());
  // The text view has the focus from the start, which is why the typing below needs no tap first.
  EXPECT_EQ(ui::Application::shared().firstResponder(), form->infoTextView());
  // White space alone does not count as a message, so the button stays off until a visible
  // character arrives.
  ASSERT_TRUE(ui::Interaction::type(" \n  "));
  EXPECT_FALSE(send->isEnabled());
  ASSERT_TRUE(ui::Interaction::type("The scanner "));
  EXPECT_TRUE(send->isEnabled());
  render("support_form_phone");
  ASSERT_TRUE(ui::Interaction::tap(send));
  settle();
  auto composer = composerOver(form->navigationController());
  ASSERT_TRUE(composer);
  EXPECT_EQ(composer->message().subject, "Help needed (Acme/123)");
  // Both pieces of typing are in the body, with the spaces and the line break around them kept.
  // The tablet's pop-up differs here: it trims.
  EXPECT_EQ(composer->message().body, body(" \n  The scanner ", "Merchant: Acme/123\n"));
  render("mail_composer_phone");
  ASSERT_TRUE(ui::Interaction::tap(ui::Interaction::find("mail_send")));
  settle();
  const auto files = outboxFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string eml = readFile(files.front());
  EXPECT_NE(eml.find("To: merchant-support-us@example.invalid\r\n"), std::string::npos);
  EXPECT_NE(eml.find("Subject: Help needed (Acme/123)\r\n"), std::string::npos);
  EXPECT_NE(eml.find("Content-Type: text/plain; charset=utf-8\r\n"), std::string::npos);
  // The body is built with bare line feeds and the file has CRLF, so finding the line between two
  // CRLFs also checks that conversion.
  EXPECT_NE(eml.find("\r\nMerchant: Acme/123\r\n"), std::string::npos);
  EXPECT_NE(eml.find("\r\nDevice type: "), std::string::npos);
  // The system it runs on, not the phone's.
  EXPECT_NE(eml.find("\r\nLinux Merchant App\r\n"), std::string::npos);
  EXPECT_NE(eml.find("\r\nOS version: Testix GNU/Linux 7 (tern)\r\n"), std::string::npos);
  EXPECT_EQ(eml.find("iPhone"), std::string::npos);
  // The form is gone and the sent alert shows.
  auto alert = std::dynamic_pointer_cast<ui::AlertController>(root_->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Your message was sent");
  // phoneForm() looks for a navigation controller presented by the root. The root now presents the
  // alert instead, so the result is null.
  EXPECT_FALSE(phoneForm());
}

TEST_F(SupportFormTest, TheTabletPopupHandsOnTheTrimmedMessageAndACancelledMailClosesQuietly) {
  openForm(Idiom::Pad, "123", std::nullopt);
  auto form = tabletForm();
  ASSERT_TRUE(form);
  auto popup = form->popup();
  ASSERT_TRUE(popup);
  EXPECT_FALSE(popup->actionButton()->isEnabled());
  EXPECT_FALSE(popup->placeholderLabel()->isHidden());
  ASSERT_TRUE(ui::Interaction::type("\t \n"));
  EXPECT_FALSE(popup->actionButton()->isEnabled());
  ASSERT_TRUE(ui::Interaction::type("  Payment missing  "));
  EXPECT_TRUE(popup->actionButton()->isEnabled());
  EXPECT_TRUE(popup->placeholderLabel()->isHidden());
  render("support_form_tablet");
  ASSERT_TRUE(ui::Interaction::tap(popup->actionButton()));
  settle();
  auto composer = composerOver(popup);
  ASSERT_TRUE(composer);
  EXPECT_EQ(composer->message().subject, "Help needed (123)");
  // The text view holds "\t \n  Payment missing  " by now; the white space at both ends goes and
  // the space between the words stays.
  EXPECT_EQ(composer->message().body, body("Payment missing", "Merchant: 123\n"));
  render("mail_composer_tablet");
  ASSERT_TRUE(ui::Interaction::tap(ui::Interaction::find("mail_cancel")));
  settle();
  EXPECT_TRUE(outboxFiles().empty());
  EXPECT_FALSE(tabletForm());
  // Cancelling leaves no alert either: nothing at all is presented over the root.
  EXPECT_FALSE(root_->presentedViewController());
  EXPECT_FALSE(ui::Interaction::find("write_message_text"));
}

// The form says the message was sent only when the desktop's mail program took it; otherwise it
// says that none did and where the message is saved. Nothing is said while the mail program is
// still being asked, and Send cannot be pressed again meanwhile.
TEST_F(SupportFormTest, TheFormSaysSentOnlyWhenAMailProgramTookTheMessage) {
  struct Case {
    Idiom idiom;
    bool taken;
  } cases[] = {{Idiom::Phone, true}, {Idiom::Phone, false}, {Idiom::Pad, true}, {Idiom::Pad, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.idiom == Idiom::Pad ? "tablet, " : "phone, ") + (c.taken ? "taken" : "not taken"));
    // Each pass counts exactly one file, so the mail left by the pass before has to go first.
    std::filesystem::remove_all(MailComposer::outboxDirectory());
    handedLinks_.clear();
    // Holding the answer opens the gap between asking the mail program and hearing from it, which
    // is the state the checks after the composer's send look at.
    mailProgramAnswers(c.taken, /*hold=*/true);
    openForm(c.idiom);
    ASSERT_TRUE(ui::Interaction::type("The scanner stopped"));
    auto formSend = c.idiom == Idiom::Pad ? ui::Interaction::find("write_message_action") : ui::Interaction::find("support_send");
    ASSERT_TRUE(ui::Interaction::tap(formSend));
    settle();
    auto mailSend = std::dynamic_pointer_cast<ui::Control>(ui::Interaction::find("mail_send"));
    ASSERT_TRUE(mailSend);
    ASSERT_TRUE(ui::Interaction::tap(mailSend));
    settle(3);
    // Asked, not yet answered: the composer waits, says nothing, and takes no second send.
    ASSERT_TRUE(pendingHandoff_);
    EXPECT_EQ(handedLinks_.size(), 1u);
    EXPECT_FALSE(ui::Interaction::visibleAlert());
    EXPECT_FALSE(mailSend->isEnabled());
    // The tap's own result is ignored. What counts is that there is still a single file afterwards
    // and that no second alert or handoff is started by it.
    ui::Interaction::tap(mailSend);
    settle();
    ASSERT_EQ(outboxFiles().size(), 1u);
    // The callback is taken out and the member emptied before the answer is given, so the next
    // pass finds a pending answer only if its own send left one.
    auto answer = std::move(pendingHandoff_);
    pendingHandoff_ = {};
    answer(c.taken);
    settle();
    const auto files = outboxFiles();
    // The file is written before the mail program is asked and stays whatever the answer, which is
    // what lets the alert name its path in the refused case.
    ASSERT_EQ(files.size(), 1u);
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert);
    if (c.taken) {
      EXPECT_EQ(alert->title(), "Your message was sent");
      EXPECT_EQ(alert->message(), std::nullopt);
    } else {
      EXPECT_EQ(alert->title(), "Your message was not sent");
      EXPECT_EQ(alert->message(), "No mail program took it. It is saved in " + files.front().string() + ".");
    }
    render(std::string("mail_result_") + (c.idiom == Idiom::Pad ? "tablet_" : "phone_") + (c.taken ? "sent" : "saved"));
    EXPECT_FALSE(tabletForm());
    EXPECT_FALSE(phoneForm());
    // The root can present the next pass's form only once this alert is gone.
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("Dismiss"));
    settle();
    EXPECT_FALSE(root_->presentedViewController());
    presenter_.reset();
  }
}

TEST_F(SupportFormTest, CancelClosesTheFormOnBothIdioms) {
  for (auto idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Pad ? "tablet" : "phone");
    openForm(idiom);
    // Checked before the tap, as the checks for a missing form below would also pass if it had
    // never opened.
    ASSERT_TRUE(idiom == Idiom::Pad ? static_cast<bool>(tabletForm()) : static_cast<bool>(phoneForm()));
    ASSERT_TRUE(ui::Interaction::tap(ui::Interaction::find(idiom == Idiom::Pad ? "write_message_cancel" : "support_cancel")));
    settle();
    EXPECT_FALSE(tabletForm());
    EXPECT_FALSE(phoneForm());
    EXPECT_FALSE(root_->presentedViewController());
  }
  EXPECT_TRUE(outboxFiles().empty());
}

// Escape on the phone's form does what its "Dismiss" does, unless a message is typed: that stays.
TEST_F(SupportFormTest, EscapeDismissesThePhoneFormUnlessAMessageIsTyped) {
  openForm(Idiom::Phone);
  auto form = phoneForm();
  ASSERT_TRUE(form);
  ASSERT_TRUE(ui::Interaction::type("The scanner"));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Escape));
  settle();
  // Compares the controller itself, so a form that closed and was opened anew would not pass.
  EXPECT_EQ(phoneForm(), form) << "the typed message stays";
  // "The scanner" is 11 characters, so 11 presses empty the field and the next Escape finds
  // nothing to keep.
  for (int i = 0; i < 11; ++i) ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Backspace));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Escape));
  settle();
  EXPECT_FALSE(phoneForm());
  EXPECT_FALSE(root_->presentedViewController());
  EXPECT_TRUE(outboxFiles().empty());
}

// Escape on the tablet's form (a pop-up over the screen) does what its cancel does, unless a
// message is typed: that stays.
TEST_F(SupportFormTest, EscapeCancelsTheTabletFormUnlessAMessageIsTyped) {
  openForm(Idiom::Pad);
  auto form = tabletForm();
  ASSERT_TRUE(form && form->popup());
  ASSERT_TRUE(ui::Interaction::typeKeys("The scanner"));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Escape));
  settle();
  EXPECT_EQ(tabletForm(), form) << "the typed message stays";
  EXPECT_EQ(form->popup()->messageTextView()->text(), "The scanner");
  // Deletes all 11 characters of "The scanner"; one left over would make the form stay again.
  ASSERT_TRUE(ui::Interaction::deleteBackward(11));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Escape));
  settle();
  EXPECT_FALSE(tabletForm());
  EXPECT_FALSE(root_->presentedViewController());
  EXPECT_TRUE(outboxFiles().empty());
}

// A click on the dimmed screen beside the tablet's form goes as Escape: a typed message stays, an
// empty form goes as its cancel takes it, nothing sent.
TEST_F(SupportFormTest, AClickBesideTheTabletFormKeepsATypedMessageAndClosesAnEmptyOne) {
  openForm(Idiom::Pad);
  auto form = tabletForm();
  ASSERT_TRUE(form && form->popup());
  // The point has to lie outside the pop-up, on the dimmed area. If the pop-up's layout grows to
  // cover it, the taps below no longer test what they are meant to.
  const ui::Point beside{6, 6};
  ASSERT_TRUE(ui::Interaction::typeKeys("The scanner"));
  ASSERT_TRUE(ui::Interaction::tapAt(beside));
  settle();
  EXPECT_EQ(tabletForm(), form) << "the typed message stays";
  EXPECT_EQ(form->popup()->messageTextView()->text(), "The scanner");
  ASSERT_TRUE(ui::Interaction::deleteBackward(11));
  ASSERT_TRUE(ui::Interaction::tapAt(beside));
  settle();
  EXPECT_FALSE(tabletForm());
  EXPECT_FALSE(root_->presentedViewController());
  EXPECT_TRUE(outboxFiles().empty());
  EXPECT_TRUE(handedLinks_.empty());
}

// What the merchant types in the message is drawn as text, in the text colour, not in the light
// grey of the tablet's placeholder (which it replaces) or a grey close to it.
TEST_F(SupportFormTest, TheTypedMessageIsDrawnInTheTextColourOnBothIdioms) {
  for (const auto idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Pad ? "tablet" : "phone");
    openForm(idiom);
    std::shared_ptr<ui::TextView> message;
    if (idiom == Idiom::Pad) {
      ASSERT_TRUE(tabletForm() && tabletForm()->popup());
      message = tabletForm()->popup()->messageTextView();
      // Pins the placeholder's grey, so the typed text's colour below is compared with a known
      // different one.
      EXPECT_EQ(tabletForm()->popup()->placeholderLabel()->textColor(), UIColorMerchant::MTLightGrayColor());
    } else {
      ASSERT_TRUE(phoneForm());
      message = phoneForm()->infoTextView();
    }
    ASSERT_TRUE(message);
    ASSERT_TRUE(ui::Interaction::typeKeys("The scanner reads nothing"));
    EXPECT_EQ(message->text(), "The scanner reads nothing");
    EXPECT_EQ(message->textColor(), UIColorMerchant::MTDarkGrayColor()) << "typed, not a placeholder";
    render(idiom == Idiom::Pad ? "support_typed_tablet" : "support_typed_phone");
    // The two ways out differ on purpose. The tablet's cancel closes the form even with text in
    // it, while Escape on the phone keeps a typed message, so its 25 characters are deleted first.
    if (idiom == Idiom::Pad) {
      ASSERT_TRUE(ui::Interaction::tap(ui::Interaction::find("write_message_cancel")));
    } else {
      ASSERT_TRUE(ui::Interaction::deleteBackward(25));
      ASSERT_TRUE(ui::Interaction::pressEscape());
    }
    settle();
    EXPECT_FALSE(phoneForm());
    EXPECT_FALSE(tabletForm());
  }
}

TEST_F(SupportFormTest, WithoutMailTheAlertShowsTheSupportAddressAndNoFormOpens) {
  // Set before openForm, because the choice between form and alert is made when the presenter is
  // asked to present.
  MailComposer::shared().setCanSendMailOverride(false);
  for (auto idiom : {Idiom::Phone, Idiom::Pad}) {
    openForm(idiom);
    EXPECT_FALSE(tabletForm());
    EXPECT_FALSE(phoneForm());
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(root_->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Contact support");
    EXPECT_EQ(alert->message(), "merchant-support-us@example.invalid");
    // Frees the root for the second idiom, whose alert is looked up in the same place.
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("Dismiss"));
    settle();
  }
}

TEST_F(SupportFormTest, WithoutASupportAddressSendingExplainsAndTheFormStays) {
  openForm(Idiom::Phone);
  // The country is cleared only after the form has opened with one, which shows that the address
  // is looked up when the mail is sent, not when the form appears.
  setCountry(std::nullopt);
  ASSERT_TRUE(ui::Interaction::type("Hello"));
  ASSERT_TRUE(ui::Interaction::tap(phoneForm()->sendEmailButton()));
  settle();
  auto form = phoneForm();
  ASSERT_TRUE(form);
  // The alert is presented by the form's navigation controller, not by the root, so the form
  // remains underneath with its text.
  auto alert = std::dynamic_pointer_cast<ui::AlertController>(form->navigationController()->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "No support address");
  EXPECT_EQ(alert->message(), "Choose your country first, so that your message reaches the right support team.");
}

TEST_F(SupportFormTest, AMailThatCannotBeWrittenLeavesTheFormOpen) {
  // A file where the outbox folder should be.
  std::filesystem::create_directories(MailComposer::outboxDirectory().parent_path());
  // The fixture's SetUp has removed the folder, so its path is free for a plain file. With that
  // file in the way the folder cannot be created and the mail has nowhere to go.
  std::ofstream(MailComposer::outboxDirectory()) << "x";
  // Reports mail as available, so that the form opens and the failure comes at the writing step.
  MailComposer::shared().setCanSendMailOverride(true);
  openForm(Idiom::Phone);
  ASSERT_TRUE(ui::Interaction::type("Hello"));
  ASSERT_TRUE(ui::Interaction::tap(phoneForm()->sendEmailButton()));
  settle();
  ASSERT_TRUE(ui::Interaction::tap(ui::Interaction::find("mail_send")));
  settle();
  auto form = phoneForm();
  ASSERT_TRUE(form);
  // The composer has closed and no alert took its place; the user is back at the form.
  EXPECT_FALSE(form->navigationController()->presentedViewController());
  // Gives the path back, so that the outbox folder can be made there again.
  std::filesystem::remove(MailComposer::outboxDirectory());
}

// The form moves by the change in the keyboard's height: 216 to 260 raises it by 44. When the
// begin and end heights are equal it moves by the full end height, as in the middle case, where
// 216 to 216 raises it by 216.
TEST_F(SupportFormTest, ThePhoneFormRisesByTheKeyboardsHeight) {
  openForm(Idiom::Phone);
  auto form = phoneForm();
  ASSERT_TRUE(form);
  const double base = form->bottomConstant();
  struct Case {
    double begin;
    double end;
    double raise;
  } cases[] = {{0, 216, 216}, {216, 216, 216}, {216, 260, 44}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    foundation::Notification show{ui::kKeyboardWillShowNotification, {}, {}};
    show.userInfo[ui::kKeyboardFrameBeginUserInfoKey] = ui::Rect(0, 400, 375, c.begin);
    show.userInfo[ui::kKeyboardFrameEndUserInfoKey] = ui::Rect(0, 400, 375, c.end);
    // Read anew in each pass, because the raises add up: the three cases together lift the form by
    // 216 + 216 + 44 = 476.
    const double before = form->bottomConstant();
    foundation::NotificationCenter::defaultCenter().post(show);
    EXPECT_EQ(form->bottomConstant(), before + c.raise);
  }
  foundation::Notification hide{ui::kKeyboardWillHideNotification, {}, {}};
  hide.userInfo[ui::kKeyboardFrameEndUserInfoKey] = ui::Rect(0, 667, 375, 216);
  foundation::NotificationCenter::defaultCenter().post(hide);
  // Hiding takes off the height of the frame it is given, 216, so the constant goes from base +
  // 476 to base + 260.
  EXPECT_EQ(form->bottomConstant(), base + 216 + 216 + 44 - 216);
}

// A one-line title gets one line height plus 10. The second title repeats a word 60 times, which
// would need more than three lines, and is held at three line heights plus 10.
TEST_F(SupportFormTest, ThePopupTitleTakesAtMostThreeLinesPlusTen) {
  ui::Application::shared().setIdiom(Idiom::Pad);
  struct Case {
    std::string title;
    double lines;
  } cases[] = {{"Contact support", 1},
               {[] { std::string t; for (int i = 0; i < 60; ++i) t += "support "; return t; }(), 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    auto popup = MTWriteMessagePopupViewController::initWithTitle(c.title, "placeholder", "Dismiss", "Send");
    popup->presentAsSubviewFromViewController(root_, false);
    // The appearance calls are made by hand here, and settle() follows them, so the title's height
    // is read after the pop-up has appeared and been laid out.
    popup->beginAppearanceTransition(true, false);
    popup->endAppearanceTransition();
    settle();
    // Taken from the title's own font, so a different font size does not break the expected
    // heights.
    const double line = popup->titleTextView()->font().lineHeight();
    EXPECT_DOUBLE_EQ(popup->titleHeightConstant(), line * c.lines + 10);
    EXPECT_DOUBLE_EQ(popup->titleTextView()->frame().size.height, line * c.lines + 10);
    popup->dismissSubview(false);
  }
}

// Needs no fixture, as the message id and the date are passed in and the results depend on the
// arguments alone. Line breaks in the address and the subject are dropped, so the text after them
// stays within its own header line.
TEST(MailComposerTest, TheMessageFileCannotGainHeadersAndEncodesItsSubject) {
  const auto text = MailComposer::rfc5322({"a@example.invalid\r\nBcc: x@example.invalid", "Hallo\nBcc: y", "Zeile\nzwei"},
                                          "id@host", "Sat, 12 Dec 2026 21:00:00 +0000");
  EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos);
  EXPECT_NE(text.find("To: a@example.invalidBcc: x@example.invalid\r\n"), std::string::npos);
  // The blank line ends the headers. In the body a line break is kept, turned from LF into CRLF,
  // and the last line gets a CRLF of its own.
  EXPECT_NE(text.find("\r\n\r\nZeile\r\nzwei\r\n"), std::string::npos);
  const auto utf8 = MailComposer::rfc5322({"a@example.invalid", "Caf\xC3\xA9", ""}, "id@host", "d");
  // A subject with bytes outside ASCII becomes an encoded word: the five UTF-8 bytes of "Café"
  // give Q2Fmw6k= in Base64. A plain ASCII subject, as in the phone test, is written as it is.
  EXPECT_NE(utf8.find("Subject: =?UTF-8?B?Q2Fmw6k=?=\r\n"), std::string::npos);
  // A space becomes %20, not a plus sign, and the ampersand in the body becomes %26, since a bare
  // one would end the body and begin another field.
  EXPECT_EQ(MailComposer::mailtoURL({"a@example.invalid", "Hi there", "x&y"}),
            "mailto:a%40example.invalid?subject=Hi%20there&body=x%26y");
}

}  // namespace
