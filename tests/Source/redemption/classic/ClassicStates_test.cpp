// Every state of the demo's vouchers, by code and by name, on the phone's redemption screens: the
// screen says the state, and either takes the bill or leaves the merchant a way on. And where the
// screens open on a machine without a camera.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/redemption/Classic/KVMultiRedemptionTableViewCell.h"
#include "Source/redemption/Classic/KVMultiRedemptionViewController.h"
#include "Source/redemption/Classic/KVTextRedemptionViewController.h"
#include "Source/redemption/Classic/KVValidatedViewController.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "platform/services/CameraAuthorization.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "tests/Source/redemption/classic/ClassicRedemptionTestSupport.h"

namespace {

struct PhoneStateCase {
  const char* what;
  bool emea;
  bool byName;
  const char* typed;
  // "alert: <title> / <message>", "result: <title> / <subtitle>", or per card (in list order)
  // "card: <status> <redeemable|closed>"; each the start of what is shown (dates follow).
  std::vector<std::string> told;
};

class ClassicStatesTest : public ClassicRedemptionTest {
 protected:
  std::vector<std::string> told() const {
    std::vector<std::string> texts;
    if (auto alert = ui::Interaction::visibleAlert()) {
      texts.push_back("alert: " + alert->title() + " / " + alert->message().value_or(""));
      return texts;
    }
    if (auto result = topAs<KVValidatedViewController>()) {
      texts.push_back("result: " + result->statusTitleLabel()->text() + " / " + result->statusSubtitleLabel()->text());
      return texts;
    }
    if (auto multi = topAs<KVMultiRedemptionViewController>()) {
      ui::Interaction::layout();
      for (int row = 0; row < multi->tableView()->numberOfRows(0); ++row) {
        auto cell = std::dynamic_pointer_cast<KVMultiRedemptionTableViewCell>(
            multi->tableView()->cellForRow(ui::IndexPath::forRow(row, 0)));
        if (!cell) continue;
        const std::string status = cell->statusTitleLabel()->text() + ": " + cell->statusLabel()->text();
        texts.push_back("card: " + status + (cell->actionButton()->isEnabled() ? " redeemable" : " closed"));
      }
    }
    return texts;
  }
  bool onUS_ = false;
  bool onEMEA_ = false;
};

TEST_P(ClassicStatesTest, EveryStateByCodeAndByNameSaysTheStateAndWhatCanBeDone) {
  const std::string payment = "result: Payment problem / There is a problem with the customer's payment for this voucher.";
  const std::string refunded =
      "alert: Invalid status / This voucher was refunded to the customer and cannot be redeemed.";
  const std::string cancelled = "alert: Invalid status / This voucher's purchase was cancelled; it cannot be redeemed.";
  const PhoneStateCase cases[] = {
      {"used", false, false, "BDB-2001-USED", {"result: Already used / This voucher was used on "}},
      {"expired", false, false, "BDB-3001-EXPD", {"result: Voucher expired / This voucher expired on "}},
      {"payment pending", false, false, "BDB-5001-PEND", {payment}},
      {"refunded", false, false, "BDB-4001-RFND", {refunded}},
      {"cancelled", false, false, "BDB-5002-CNCL", {cancelled}},
      {"by name: refunded", false, true, "brown", {refunded}},
      {"by name: cancelled", false, true, "rossi", {cancelled}},
      {"suspended", false, false, "BDB-6001-SUSP", {"alert: Invalid status / This voucher is suspended."}},
      {"by name: suspended", false, true, "murphy", {"alert: Invalid status / This voucher is suspended."}},
      {"by name: expired", false, true, "souza", {"result: Voucher expired / This voucher expired on "}},
      {"by name: expired long ago", false, true, "kowalski", {"result: Voucher expired / This voucher expired on "}},
      {"EMEA suspended", true, false, "LH1S5T3V", {"alert: Invalid status / This voucher is suspended."}},
      {"EMEA payment refunded", true, false, "LH6P2Q9R", {payment}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.emea && !onEMEA_) {
      logInLindenhof();
      onEMEA_ = true;
    } else if (!c.emea && !onUS_) {
      logInOwner();
      onUS_ = true;
    }
    navigation_->popToRootViewController(false);
    settle();
    setByName(!c.emea);
    auto text = openCodeEntry();
    ASSERT_TRUE(text);
    ASSERT_TRUE(ui::Interaction::type(c.typed));
    if (c.byName) {
      // The first name found, taken with the keys.
      answer([&] { return !text->searchActivityIndicator()->isAnimating(); });
      ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Down));
      ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    } else {
      ASSERT_TRUE(ui::Interaction::pressReturn());
    }
    answer([&] {
      auto multi = topAs<KVMultiRedemptionViewController>();
      return ui::Interaction::visibleAlert() || topAs<KVValidatedViewController>() ||
             (multi && multi->pendingValidations() == 0);
    });
    settle();
    const auto shown = told();
    ASSERT_EQ(shown.size(), c.told.size()) << ::testing::PrintToString(shown);
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].rfind(c.told[i], 0), 0u) << shown[i];
    snapshot(std::string("state-") + c.typed);
    // A few alerts at most: one that answering brings back again and again fails the case.
    for (int answered = 0; ui::Interaction::visibleAlert(); ++answered) {
      ASSERT_LT(answered, 10) << "an alert comes back however often it is answered";
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
      settle();
    }
  }
}

// Without a camera the screen opens where the code is typed: the first time (scanning was the
// last choice) it says once that there is no camera, and keeps the code from then on; the mode
// button still tells why scanning cannot be.
TEST_P(ClassicStatesTest, WithoutACameraItOpensOnTheCodeAndSaysSoOnce) {
  logInOwner();
  auto& camera = services::CameraAuthorization::shared();
  camera.setDeviceProbe([] { return false; });
  camera.setAccessProbe([] { return false; });
  openRedemption();
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), KVLocalizedString("redemption_scan_no_camera_title"));
  EXPECT_TRUE(container_->childIfTextRedemption()) << "the code screen is under the notice";
  snapshot("no-camera");
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
  settle();
  EXPECT_FALSE(ui::Interaction::visibleAlert());
  // Next time: the code at once, nothing said.
  navigation_->popToRootViewController(false);
  settle();
  openRedemption();
  EXPECT_FALSE(ui::Interaction::visibleAlert());
  EXPECT_TRUE(container_->childIfTextRedemption());
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(container_->modeButton()));
  settle();
  alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), KVLocalizedString("redemption_scan_no_camera_title"));
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
  settle();
  EXPECT_TRUE(container_->childIfTextRedemption());
}

INSTANTIATE_TEST_SUITE_P(Idioms, ClassicStatesTest, ::testing::Values(ui::UserInterfaceIdiom::Phone), classicIdiomLabel);

}  // namespace
