// Every state of the demo's vouchers, by code and by name, on the tablet's redemption module: the
// screen says the state, and either takes the bill or leaves the merchant a way on.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/redemption/Redeem/MTRedeemCodeViewController.h"
#include "Source/redemption/Redeem/MTRedeemNameViewController.h"
#include "Source/redemption/Redeem/MTRedeemUserCell.h"
#include "Source/redemption/Redeem/MTVerifyEmailViewController.h"
#include "Source/redemption/Validated/MTValidatedCell.h"
#include "Source/redemption/Validated/MTValidatedViewController.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/uikit/MTPrimaryButton.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "tests/Source/redemption/RedeemScreensTestSupport.h"

namespace {

// Decides which child screen a case opens and how its voucher is reached: a code is looked up
// directly, a name goes through the list of customers first.
enum class WayIn { kCode, kName };

// One row of the table. The typed text also names the row's snapshot, so two rows with the same
// text would share a snapshot name.
struct StateCase {
  const char* what;
  bool emea;
  WayIn way;
  const char* typed;
  // What the screen says: "validated: <state> <redeemable|closed>" per voucher (sorted), "code: <inline
  // message>", or "alert: <title> / <message>".
  std::vector<std::string> told;
};

// Opens the redeem screen for a row and turns whatever it ends up showing into comparable lines of
// text.
class RedeemStatesTest : public RedeemScreensTest {
 protected:
  // Logged in on the case's back end (once each: the US cases come first).
  void openOn(const StateCase& c) {
    // Logging in on EMEA leaves onUS_ set, so a US case placed after an EMEA one would run without
    // a new US login. That is why the table keeps the US rows together at the top.
    if (c.emea && !onEMEA_) {
      logInLindenhof();
      onEMEA_ = true;
    } else if (!c.emea && !onUS_) {
      logInOwner();
      // Searching by name is switched on for the US login only; the table has no EMEA row that
      // goes in by name.
      configuration_->appUser()->merchantLogin()->setByNameEnabled(true);
      onUS_ = true;
    }
    // The mode has to be stored before openRedeem, because the test then expects the matching
    // child screen at once: 3 for the name screen, 2 for the code screen.
    KVBasicStore::setNilNumber(c.way == WayIn::kName ? 3 : 2, kLastRedemptionMode);
    openRedeem();
  }
  // Null whenever another kind of screen is on top, which is how told and answered tell the
  // look-up's outcomes apart.
  std::shared_ptr<MTValidatedViewController> validated() const {
    return std::dynamic_pointer_cast<MTValidatedViewController>(topScreen());
  }
  // What the merchant reads once the look-up has answered.
  std::vector<std::string> told() {
    std::vector<std::string> texts;
    // An alert is reported alone, whatever screen lies under it.
    if (auto alert = ui::Interaction::visibleAlert()) {
      texts.push_back("alert: " + alert->title() + " / " + alert->message().value_or(""));
      return texts;
    }
    if (auto screen = validated()) {
      ui::Interaction::layout();
      auto list = screen->collectionView();
      for (int i = 0; i < list->numberOfItems(0); ++i) {
        auto cell = std::dynamic_pointer_cast<MTValidatedCell>(list->cellForItem(ui::IndexPath::forItem(i, 0)));
        // A skipped cell makes the list shorter than expected, so the comparison fails instead of
        // passing over it.
        if (!cell) continue;
        // Both must hold: an enabled button without the bill fields, or the fields with a disabled
        // button, counts as closed.
        const bool takesBill = cell->actionButton()->isEnabled() && !cell->billViews()->isHidden();
        // The last word comes from the controls and the rest from the label. In "Expired, paid
        // value remains redeemable" the label reads "Expired, paid value remains".
        texts.push_back("validated: " + cell->statusLabel()->text() + (takesBill ? " redeemable" : " closed"));
      }
      // Sorted so that the order of the cells on screen does not matter to the expected lists.
      std::sort(texts.begin(), texts.end());
      return texts;
    }
    // With neither an alert nor a validated screen, only a visible inline message counts. If there
    // is none, the result is an empty list.
    if (auto code = child<MTRedeemCodeViewController>(); code && !code->errorLabel()->isHidden()) {
      texts.push_back("code: " + code->errorLabel()->text());
    }
    return texts;
  }
  // Checks in the same order as told. A validated screen that has come up without results is still
  // waiting, so told is not read too early.
  bool answered() {
    if (ui::Interaction::visibleAlert()) return true;
    if (auto screen = validated()) return !screen->results().empty();
    auto code = child<MTRedeemCodeViewController>();
    return code && !code->errorLabel()->isHidden();
  }
  // Each test starts with a fresh fixture and both flags false, so each logs in for itself.
  bool onUS_ = false;
  bool onEMEA_ = false;
};

TEST_P(RedeemStatesTest, EveryStateByCodeAndByNameSaysTheStateAndWhatCanBeDone) {
  // The same kind of state can end differently by way in: a refunded, cancelled or suspended US
  // voucher is refused inline on the code screen, but opened by name it appears as a closed
  // voucher.
  const StateCase cases[] = {
      {"redeemable", false, WayIn::kCode, "BDB-1001-REDM", {"validated: Valid redeemable"}},
      {"used", false, WayIn::kCode, "BDB-2001-USED", {"validated: Used closed"}},
      {"expired", false, WayIn::kCode, "BDB-3001-EXPD", {"validated: Expired closed"}},
      {"expired, value kept", false, WayIn::kCode, "BDB-3002-KEEP", {"validated: Expired, paid value remains redeemable"}},
      {"payment pending", false, WayIn::kCode, "BDB-5001-PEND", {"validated: Payment problem closed"}},
      {"refunded", false, WayIn::kCode, "BDB-4001-RFND",
       {"code: This voucher was refunded to the customer and cannot be redeemed."}},
      {"cancelled", false, WayIn::kCode, "BDB-5002-CNCL",
       {"code: This voucher's purchase was cancelled; it cannot be redeemed."}},
      {"suspended", false, WayIn::kCode, "BDB-6001-SUSP", {"code: This voucher is suspended."}},
      {"by name: three redeemable", false, WayIn::kName, "brooks",
       {"validated: Valid redeemable", "validated: Valid redeemable", "validated: Valid redeemable"}},
      {"by name: two addresses, one chosen", false, WayIn::kName, "lopez", {"validated: Valid redeemable"}},
      {"by name: expired", false, WayIn::kName, "souza", {"validated: Expired closed"}},
      {"by name: expired long ago", false, WayIn::kName, "kowalski", {"validated: Expired closed"}},
      {"by name: suspended", false, WayIn::kName, "murphy", {"validated: Suspended closed"}},
      {"by name: refunded", false, WayIn::kName, "brown", {"validated: Refunded closed"}},
      {"by name: cancelled", false, WayIn::kName, "rossi", {"validated: Cancelled closed"}},
      {"EMEA redeemable", true, WayIn::kCode, "LH3M8X2R", {"validated: Valid redeemable"}},
      {"EMEA used", true, WayIn::kCode, "LH5T1W6Y", {"validated: Used closed"}},
      {"EMEA expired", true, WayIn::kCode, "LH9B4N7C", {"validated: Expired closed"}},
      {"EMEA payment refused", true, WayIn::kCode, "LH2D6F8G", {"validated: Payment problem closed"}},
      {"EMEA waiting for payment", true, WayIn::kCode, "LH8H3J5K", {"validated: Payment problem closed"}},
      {"EMEA payment expired", true, WayIn::kCode, "LH4L7M1N", {"validated: Payment problem closed"}},
      {"EMEA payment refunded", true, WayIn::kCode, "LH6P2Q9R", {"validated: Payment problem closed"}},
      {"EMEA suspended", true, WayIn::kCode, "LH1S5T3V", {"code: This voucher is suspended."}},
  };
  for (const auto& c : cases) {
    // Names the row in any failure below, since all rows run inside one test. A failed ASSERT here
    // ends the remaining rows too, while the EXPECT on the told text lets them go on.
    SCOPED_TRACE(c.what);
    openOn(c);
    if (c.way == WayIn::kCode) {
      auto code = child<MTRedeemCodeViewController>();
      ASSERT_TRUE(code);
      ASSERT_TRUE(ui::Interaction::type(c.typed));
      ASSERT_TRUE(ui::Interaction::pressReturn());
    } else {
      auto name = child<MTRedeemNameViewController>();
      ASSERT_TRUE(name);
      ASSERT_TRUE(ui::Interaction::type(c.typed));
      ASSERT_TRUE(ui::Interaction::pressReturn());
      // The results are an optional: no value means the search is still out, an empty list means
      // nobody was found. The wait covers the first, the next line rules out the second.
      answer([&] { return name->results().has_value(); });
      ASSERT_FALSE(name->results()->empty());
      // The first customer is enough, as each name in the table is expected to find at least one.
      ASSERT_TRUE(ui::Interaction::tap(name->collectionView()->cellForItem(ui::IndexPath::forItem(0, 0))));
      settle();
      // A customer known by two addresses: the first address.
      if (auto emails = std::dynamic_pointer_cast<MTVerifyEmailViewController>(topScreen())) {
        ASSERT_TRUE(ui::Interaction::tap(emails->collectionView()->cellForItem(ui::IndexPath::forItem(0, 0))));
      }
    }
    ASSERT_TRUE(waitFor([&] { return answered(); })) << "nothing came to say: " << ::testing::PrintToString(told());
    // Lets late work finish, so that a message replaced or joined by another just after the first
    // answer is caught.
    settle();
    EXPECT_EQ(told(), c.told);
    // Taken before the alert is closed, so the picture shows what was compared.
    snapshot(std::string("state-") + c.typed);
    // Out again as the merchant does, for the next case.
    if (auto alert = ui::Interaction::visibleAlert()) {
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
      settle();
    }
    // The navigation controller is reached through container_, so the dismissal must come before
    // the reset. Both pointers are then dropped so that the next row starts from newly opened
    // screens.
    container_->navigationController()->dismiss(false);
    settle();
    container_.reset();
    presenter_.reset();
    settle();
  }
}

// A customer whose vouchers could not be looked up at all: the merchant hears why instead of an
// empty screen, and the alert's button leads back to the names.
TEST_P(RedeemStatesTest, ACustomerWhoseVouchersCannotBeLookedUpIsToldNotAnEmptyScreen) {
  // openOn reads only the market and the way in, so the other fields can stay empty.
  openOn({"", false, WayIn::kName, "", {}});
  auto name = child<MTRedeemNameViewController>();
  ASSERT_TRUE(name);
  ASSERT_TRUE(ui::Interaction::type("murphy"));
  ASSERT_TRUE(ui::Interaction::pressReturn());
  answer([&] { return name->results().has_value(); });
  ASSERT_FALSE(name->results()->empty());
  // Scripted after the names have been found and before the tap, so the failure strikes the
  // voucher look-up and not the search.
  sandbox().script("GET", "v2/merchant_vouchers", sandbox::Fault::withStatus(503));
  // Empties the record of requests, so the count below covers only what the tap sends.
  sandbox().clearRequests();
  ASSERT_TRUE(ui::Interaction::tap(name->collectionView()->cellForItem(ui::IndexPath::forItem(0, 0))));
  ASSERT_TRUE(waitFor([] { return ui::Interaction::visibleAlert() != nullptr; })) << "nothing said";
  settle();
  EXPECT_EQ(sandbox().requests("GET", "v2/merchant_vouchers").size(), 1u) << "one look-up for the one voucher";
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  // Fails only when title and message are both empty; either one alone is enough to tell the
  // merchant something.
  EXPECT_FALSE(alert->title().empty() && alert->message().value_or("").empty());
  snapshot("state-lookup-failed");
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
  settle();
  // The container itself is on top again, so no empty validated screen was left above it.
  EXPECT_EQ(topScreen(), container_) << "back on the names";
  EXPECT_TRUE(child<MTRedeemNameViewController>());
}

// Runs each test above once, for the tablet idiom.
INSTANTIATE_TEST_SUITE_P(Idioms, RedeemStatesTest, ::testing::Values(ui::UserInterfaceIdiom::Pad), idiomLabel);

}  // namespace
