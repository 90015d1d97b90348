#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/Classic/KVBillAddView.h"
#include "Source/redemption/Classic/KVFlashModalViewController.h"
#include "Source/redemption/Classic/KVMultiRedemptionTableViewCell.h"
#include "Source/redemption/Classic/KVMultiRedemptionViewController.h"
#include "Source/redemption/Classic/KVTextRedemptionViewController.h"
#include "Source/redemption/Classic/KVValidatedBillUpdateViewController.h"
#include "Source/redemption/Classic/KVValidatedValidViewController.h"
#include "Source/shell/KVError.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "tests/Source/redemption/classic/ClassicRedemptionTestSupport.h"
#include "tests/support/UnsureOutcome.h"

// A redemption, or a bill and tip, whose answer leaves unknown what the back end did (a gateway's
// 502/503/504, perhaps after the back end acted): the merchant is never told it failed. The
// voucher's state settles it, and what they typed stays until the back end has answered.

namespace {

constexpr const char* kUnknownLookUp = "v2/merchant_vouchers";

std::string unknownRedemptionPath(const std::string& uuid) {
  return "v2/merchant_vouchers/vouchers/" + uuid + "/redemption";
}

class ClassicUnknownOutcomeTest : public ClassicRedemptionTest {
 protected:
  // The code typed on the code screen and "Check" (or the quick "Redeem") tapped.
  void enterCode(const std::string& code, bool quickRedeem) {
    navigation_->popToRootViewController(false);
    settle();
    auto text = openCodeEntry();
    ASSERT_TRUE(text);
    ASSERT_TRUE(ui::Interaction::type(code));
    ASSERT_TRUE(ui::Interaction::tap(quickRedeem ? text->quickRedeemButton() : text->validateButton()));
  }
  // "Redeem now" of the voucher, from its valid screen.
  void redeemNow(const std::string& code) {
    enterCode(code, false);
    answer([&] { return topAs<KVValidatedValidViewController>() != nullptr; });
    auto valid = topAs<KVValidatedValidViewController>();
    ASSERT_TRUE(valid);
    ASSERT_TRUE(ui::Interaction::tap(valid->primaryButton()));
  }
  // The first redeemable card of the customer Brooks, redeemed from its button.
  void redeemBrooksCard() {
    auto multi = openCustomerCards("brooks");
    ASSERT_TRUE(multi);
    auto card = firstRedeemableCard(multi);
    ASSERT_TRUE(card);
    ASSERT_TRUE(ui::Interaction::tap(card->actionButton()));
  }
  // Look-ups of a voucher's state after the last redemption sent.
  static std::size_t lookUpsAfterRedemption() {
    std::size_t count = 0;
    for (const auto& request : sandbox().requests()) {
      if (request.method == "POST" && request.path.find("/redemption") != std::string::npos) count = 0;
      if (request.method == "GET" && request.path == kUnknownLookUp) ++count;
    }
    return count;
  }
  // Runs until the redemption screen or an alert shows.
  void answerRedemption() {
    answer([&] {
      return (topAs<KVValidatedBillUpdateViewController>() != nullptr || ui::Interaction::visibleAlert() != nullptr) &&
             !KXProgressHUD::isVisible();
    });
  }
  // The bill the sandbox's record of the voucher holds (null when none).
  static foundation::Json storedBill(const std::string& uuid) {
    foundation::Json bill;
    sandbox().data().read([&](const foundation::Json& data) {
      for (const auto& voucher : data["vouchers"]) {
        if (voucher["uuid"] != uuid) continue;
        bill = voucher.value("redemption", foundation::Json::object()).value("totalBill", foundation::Json());
      }
    });
    return bill;
  }
  // What another device of the merchant stores as the voucher's bill and tip.
  static void storeElsewhere(const std::string& uuid, std::int64_t bill, std::int64_t tip) {
    sandbox().data().updateVoucher(uuid, [&](foundation::Json&, foundation::Json& voucher) {
      voucher["redemption"]["totalBill"] = bill;
      voucher["redemption"]["totalTip"] = tip;
    });
  }
  // Look-ups of the voucher since the last edit sent to the path (none before one).
  std::size_t lookUpsAfterEdit(const std::string& path) const {
    std::optional<std::size_t> count;
    for (const auto& request : sandbox().requests()) {
      if (request.method == "PUT" && request.path == path) count = 0;
      if (count && request.method == "GET" && request.path == kUnknownLookUp) ++*count;
    }
    return count.value_or(0);
  }
  // Look-ups of the voucher between the first edit sent to the path and the next.
  std::size_t lookUpsAfterFirstEdit(const std::string& path) const {
    std::size_t count = 0;
    std::size_t puts = 0;
    for (const auto& request : sandbox().requests()) {
      if (request.method == "PUT" && request.path == path && ++puts == 2) break;
      if (puts == 1 && request.method == "GET" && request.path == kUnknownLookUp) ++count;
    }
    return count;
  }
  std::size_t putsTo(const std::string& path) const {
    std::size_t puts = 0;
    for (const auto& request : requestsTo(path)) puts += request.method == "PUT";
    return puts;
  }
  // Runs until the edit is told (the flash or an alert); with `otherBill`, another device stores
  // that bill and a tip of 1 while the voucher's look-up after the edit is on its way.
  void answerEdit(const std::string& path, const std::optional<std::int64_t>& otherBill = std::nullopt,
                  const std::string& uuid = {}) {
    bool acted = !otherBill;
    answer([&] {
      if (!acted && lookUpsAfterEdit(path) > 0) {
        storeElsewhere(uuid, *otherBill, 1);
        acted = true;
      }
      return (topAs<KVFlashModalViewController>() != nullptr || ui::Interaction::visibleAlert() != nullptr) &&
             !KXProgressHUD::isVisible();
    });
    EXPECT_TRUE(acted) << "the other device acted during the look-up";
  }
  static std::string alertText() {
    auto alert = ui::Interaction::visibleAlert();
    return alert ? alert->alertTitle().value_or("") + " / " + alert->message().value_or("") : std::string("no alert");
  }
};

// Each way of redeeming, answered by a gateway after the back end made the redemption: one
// redemption sent, the state asked once, and the merchant sees it redeemed by them.
TEST_P(ClassicUnknownOutcomeTest, AGatewaysStatusAfterTheRedemptionShowsItRedeemed) {
  struct Case {
    const char* name;
    std::function<void()> redeem;
    int status;
  };
  const Case cases[] = {
      {"Redeem now", [&] { redeemNow("BDB-1001-REDM"); }, 504},
      {"quick Redeem", [&] { enterCode("BDB-1002-REDM", true); }, 502},
      {"customer's card", [&] { redeemBrooksCard(); }, 503},
  };
  logInOwner();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sandbox().clearFaults();
    for (const char* uuid : {"5a1f0c3e-0001-4b6e-8c1a-000001000101", "5a1f0c3e-0002-4b6e-8c1a-000001000102",
                             "5a1f0c3e-0051-4b6e-8c1a-000001000151", "5a1f0c3e-0052-4b6e-8c1a-000001000152",
                             "5a1f0c3e-0053-4b6e-8c1a-000001000153"}) {
      sandbox().script("POST", unknownRedemptionPath(uuid), sandbox::Fault::statusAfterHandling(c.status));
    }
    const std::size_t posts = redemptionRequests("POST");
    c.redeem();
    answerRedemption();
    EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << alertText();
    auto redeemed = topAs<KVValidatedBillUpdateViewController>();
    ASSERT_TRUE(redeemed);
    EXPECT_FALSE(redeemed->alreadyRedeemed()) << "the merchant's own redemption";
    EXPECT_EQ(redeemed->statusTitleLabel()->text(), KVLocalizedString("redemption_redeemed_kolvane_title"));
    EXPECT_EQ(redemptionRequests("POST") - posts, 1u);
    EXPECT_EQ(lookUpsAfterRedemption(), 1u) << "the voucher's state, asked once";
    snapshot(std::string("unknown-outcome-redeemed-") + std::to_string(c.status));
  }
}

// Neither the answer nor the state says: the merchant reads that the result is not known, and
// presses again; the record is looked up before anything is sent, and holds their first press:
// their redemption, never sent again.
TEST_P(ClassicUnknownOutcomeTest, ARedemptionNotKnownIsToldSoAndThePressAfterItIsChecked) {
  logInOwner();
  const std::string path = unknownRedemptionPath("5a1f0c3e-0003-4b6e-8c1a-000001000103");
  enterCode("BDB-1003-REDM", false);
  answer([&] { return topAs<KVValidatedValidViewController>() != nullptr; });
  auto valid = topAs<KVValidatedValidViewController>();
  ASSERT_TRUE(valid);
  sandbox().script("POST", path, sandbox::Fault::statusAfterHandling(504));
  sandbox().script("GET", kUnknownLookUp, sandbox::Fault::withStatus(503));
  ASSERT_TRUE(ui::Interaction::tap(valid->primaryButton()));
  answerRedemption();
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Result not known")) << alertText();
  EXPECT_EQ(alert->message(), KVError::defaultMessageForCode(KVError::kOutcomeUnknown));
  EXPECT_EQ(top(), valid) << "still on the voucher";
  snapshot("unknown-outcome-not-known");
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
  settle();
  // The state still cannot be had: not known again, never "redeemed before", nothing sent.
  sandbox().script("GET", kUnknownLookUp, sandbox::Fault::withStatus(503));
  ASSERT_TRUE(ui::Interaction::tap(valid->primaryButton()));
  answerRedemption();
  alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Result not known")) << alertText();
  EXPECT_EQ(top(), valid) << "still on the voucher";
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
  settle();
  ASSERT_TRUE(ui::Interaction::tap(valid->primaryButton()));
  answerRedemption();
  EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << alertText();
  auto redeemed = topAs<KVValidatedBillUpdateViewController>();
  ASSERT_TRUE(redeemed);
  EXPECT_FALSE(redeemed->alreadyRedeemed()) << "the record holds the merchant's first press";
  EXPECT_EQ(requestsTo(path).size(), 1u) << "each press after it looked the record up first";
}

// A redemption left not known, the screen closed and the same code checked again on a newly
// opened one, whose check reads the record before it is up to date (the voucher still
// redeemable): "Redeem now" looks the record up before anything is sent, and the record holding
// this device's redemption shows it redeemed by the merchant, with one redemption ever sent.
TEST_P(ClassicUnknownOutcomeTest, AfterANewScreenThePressLooksTheRecordUpFirst) {
  const TableVoucher table{false, "BDB-1002-REDM", "5a1f0c3e-0002-4b6e-8c1a-000001000102"};
  const std::string path = table.redemptionPath();
  logInOwner();
  enterCode(table.code, false);
  answer([&] { return topAs<KVValidatedValidViewController>() != nullptr; });
  auto valid = topAs<KVValidatedValidViewController>();
  ASSERT_TRUE(valid);
  sandbox().clearRequests();
  sandbox().script("POST", path, sandbox::Fault::statusAfterHandling(504));
  sandbox().script("GET", kUnknownLookUp, sandbox::Fault::withStatus(503));
  ASSERT_TRUE(ui::Interaction::tap(valid->primaryButton()));
  answerRedemption();
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Result not known")) << alertText();
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
  settle();

  sandbox().script("GET", kUnknownLookUp, sandbox::Fault::withStatus(200, table.staleLookUp()));
  redeemNow(table.code);
  if (HasFatalFailure()) return;
  answerRedemption();
  EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << alertText();
  auto redeemed = topAs<KVValidatedBillUpdateViewController>();
  ASSERT_TRUE(redeemed);
  EXPECT_FALSE(redeemed->alreadyRedeemed()) << "the merchant's own redemption";
  EXPECT_EQ(requestsTo(path).size(), 1u) << "looked up first, never sent again";
  EXPECT_EQ(lookUpsAfterRedemption(), 3u) << "the failed look-up, the check of the code, the look-up first";
}

// A gateway's 504 to a redemption that never reached the back end: the voucher's state says it
// was not redeemed, and the merchant reads just that (the same words as the redeem module's),
// stays on the voucher and redeems it with the next press.
TEST_P(ClassicUnknownOutcomeTest, AGatewaysStatusBeforeTheBackEndIsToldAsNotRedeemed) {
  const std::string uuid = "5a1f0c3e-0001-4b6e-8c1a-000001000101";
  const std::string path = unknownRedemptionPath(uuid);
  logInOwner();
  sandbox().clearRequests();
  sandbox().script("POST", path, sandbox::Fault::withStatus(504));
  redeemNow("BDB-1001-REDM");
  if (HasFatalFailure()) return;
  auto valid = topAs<KVValidatedValidViewController>();
  answerRedemption();
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle(), KVLocalizedString("redemption_not_redeemed_title")) << alertText();
  EXPECT_EQ(alert->message(), KVLocalizedString("redemption_not_redeemed_message")) << alertText();
  snapshot("not-redeemed");
  EXPECT_EQ(lookUpsAfterRedemption(), 1u);
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
  settle();
  ASSERT_EQ(topAs<KVValidatedValidViewController>(), valid) << "the voucher stays for the next press";
  ASSERT_TRUE(ui::Interaction::tap(valid->primaryButton()));
  answerRedemption();
  EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << alertText();
  auto update = topAs<KVValidatedBillUpdateViewController>();
  ASSERT_TRUE(update);
  EXPECT_FALSE(update->alreadyRedeemed()) << "the merchant's own redemption";
  EXPECT_EQ(requestsTo(path).size(), 2u);
}

// The bill and tip of a redeemed voucher, answered by a gateway or lost: the voucher's record
// settles it. The totals from before (503 before the back end) are told as not saved, in the same
// words as every screen that edits the totals; the totals sent (504 after the edit, an answer lost
// after it) are the update made; totals another device stored while the look-up was on its way are
// told as changed meanwhile, with what the record holds; a record that cannot be had either is
// told as not known. Whatever is not the update made keeps the typed amounts on the screen (the
// stored voucher holds the record's), and the next press sends them again and stores them.
TEST_P(ClassicUnknownOutcomeTest, ABillWhoseOutcomeIsUnknownKeepsItsAmounts) {
  enum class Told { kSaved, kNotSaved, kChanged, kNotKnown };
  struct Case {
    const char* code;
    const char* uuid;
    sandbox::Fault fault;
    bool lookUpFails;
    std::optional<std::int64_t> otherBill;  // stored by another device during the look-up
    Told told;
  };
  const Case cases[] = {
      {"BDB-1004-REDM", "5a1f0c3e-0004-4b6e-8c1a-000001000104", sandbox::Fault::withStatus(503), false, std::nullopt,
       Told::kNotSaved},
      {"BDB-1005-REDM", "5a1f0c3e-0005-4b6e-8c1a-000001000105", sandbox::Fault::statusAfterHandling(504), false,
       std::nullopt, Told::kSaved},
      {"BDB-1001-REDM", "5a1f0c3e-0001-4b6e-8c1a-000001000101", sandbox::Fault::dropAfterHandling(), false,
       std::nullopt, Told::kSaved},
      {"BDB-1003-REDM", "5a1f0c3e-0003-4b6e-8c1a-000001000103", sandbox::Fault::statusAfterHandling(504), false, 999,
       Told::kChanged},
      {"BDB-1002-REDM", "5a1f0c3e-0002-4b6e-8c1a-000001000102", sandbox::Fault::withStatus(503), true, std::nullopt,
       Told::kNotKnown},
  };
  logInOwner();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    enterCode(c.code, true);
    answerRedemption();
    auto update = topAs<KVValidatedBillUpdateViewController>();
    ASSERT_TRUE(update);
    ASSERT_TRUE(ui::Interaction::tap(update->billView()->totalBillView()));
    ASSERT_TRUE(ui::Interaction::type("1234"));
    ASSERT_TRUE(ui::Interaction::tap(update->billView()->tipBillView()));
    ASSERT_TRUE(ui::Interaction::type("200"));
    settle();
    const std::string path = unknownRedemptionPath(c.uuid);
    sandbox().script("PUT", path, c.fault);
    if (c.lookUpFails) sandbox().script("GET", kUnknownLookUp, sandbox::Fault::withStatus(503));
    // The look-up waits a little at the back end: time for the other device to act meanwhile.
    if (c.otherBill) sandbox().script("GET", kUnknownLookUp, sandbox::Fault::delay(0.5));
    ASSERT_TRUE(ui::Interaction::tap(update->primaryButton()));
    answerEdit(path, c.otherBill, c.uuid);
    EXPECT_EQ(putsTo(path), 1u);
    if (c.told == Told::kSaved) {
      EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << alertText();
      EXPECT_TRUE(topAs<KVFlashModalViewController>());
      EXPECT_EQ(storedBill(c.uuid), 1234);
      settle(2.5);
      continue;
    }
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert);
    if (c.told == Told::kNotSaved) {
      EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Not saved")) << alertText();
      EXPECT_EQ(alert->message(), KVLocalizedString("redemption_bill_not_saved_message")) << alertText();
      snapshot("bill-not-saved");
    } else if (c.told == Told::kChanged) {
      EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Changed meanwhile")) << alertText();
      EXPECT_EQ(alert->message(), KVLocalizedFormat("redemption_bill_changed_meanwhile_message", {"$9.99", "$0.01"}))
          << alertText();
      snapshot("bill-changed-meanwhile");
    } else {
      EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Result not known")) << alertText();
      EXPECT_EQ(alert->message(), KVError::defaultMessageForCode(KVError::kOutcomeUnknown)) << alertText();
      snapshot("unknown-outcome-bill");
    }
    EXPECT_NE(storedBill(c.uuid), 1234);
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
    settle();
    ASSERT_EQ(top(), update);
    EXPECT_EQ(update->billView()->totalBillAmountLabel()->text(), "$12.34");
    EXPECT_EQ(update->billView()->tipBillAmountLabel()->text(), "$2.00");
    ASSERT_TRUE(update->voucher());
    EXPECT_EQ(update->typedAmounts()->bill, 1234) << "typed, on the screen";
    EXPECT_NE(update->voucher()->amountSpent(), std::optional<std::int64_t>(1234)) << "not stored, not on the voucher";
    if (c.told == Told::kChanged) {
      EXPECT_EQ(update->voucher()->amountSpent(), std::optional<std::int64_t>(999)) << "the record's";
      EXPECT_EQ(update->voucher()->tipAmount(), std::optional<std::int64_t>(1));
    }
    // Sent again as typed, once.
    ASSERT_TRUE(ui::Interaction::tap(update->primaryButton()));
    answer([&] { return topAs<KVFlashModalViewController>() != nullptr && !KXProgressHUD::isVisible(); });
    const auto edits = requestsTo(path);
    ASSERT_FALSE(edits.empty());
    EXPECT_NE(edits.back().body.find("1234"), std::string::npos) << edits.back().body;
    EXPECT_EQ(putsTo(path), 2u);
    EXPECT_EQ(storedBill(c.uuid), 1234);
    settle(2.5);
  }
}

// An edit whose outcome stays not known is checked against the record before the next press
// sends anything: totals another device stored since are told as changed meanwhile and not sent
// over (the press after that sends them, knowingly); the totals sent are the update made, sent
// once; the totals from before are sent again; a record that still cannot be had is not known
// again, and nothing is sent until it can.
TEST_P(ClassicUnknownOutcomeTest, ThePressAfterABillNotKnownChecksTheRecordFirst) {
  enum class Found { kOthers, kSent, kEarlier, kNothingYet };
  struct Case {
    const char* code;
    const char* uuid;
    sandbox::Fault fault;
    Found found;
    std::size_t putsToSave;  // edits sent until the totals are stored
  };
  const Case cases[] = {
      {"BDB-1003-REDM", "5a1f0c3e-0003-4b6e-8c1a-000001000103", sandbox::Fault::statusAfterHandling(504), Found::kOthers,
       2},
      {"BDB-1005-REDM", "5a1f0c3e-0005-4b6e-8c1a-000001000105", sandbox::Fault::statusAfterHandling(504), Found::kSent,
       1},
      {"BDB-1004-REDM", "5a1f0c3e-0004-4b6e-8c1a-000001000104", sandbox::Fault::withStatus(503), Found::kEarlier, 2},
      {"BDB-1001-REDM", "5a1f0c3e-0001-4b6e-8c1a-000001000101", sandbox::Fault::statusAfterHandling(504),
       Found::kNothingYet, 1},
  };
  logInOwner();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    enterCode(c.code, true);
    answerRedemption();
    auto update = topAs<KVValidatedBillUpdateViewController>();
    ASSERT_TRUE(update);
    ASSERT_TRUE(ui::Interaction::tap(update->billView()->totalBillView()));
    ASSERT_TRUE(ui::Interaction::type("1234"));
    ASSERT_TRUE(ui::Interaction::tap(update->billView()->tipBillView()));
    ASSERT_TRUE(ui::Interaction::type("200"));
    settle();
    const std::string path = unknownRedemptionPath(c.uuid);
    sandbox().script("PUT", path, c.fault);
    sandbox().script("GET", kUnknownLookUp, sandbox::Fault::withStatus(503));
    ASSERT_TRUE(ui::Interaction::tap(update->primaryButton()));
    answerEdit(path);
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Result not known")) << alertText();
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
    settle();
    if (c.found == Found::kOthers) storeElsewhere(c.uuid, 999, 1);
    if (c.found == Found::kNothingYet) {
      sandbox().script("GET", kUnknownLookUp, sandbox::Fault::withStatus(503));
      ASSERT_TRUE(ui::Interaction::tap(update->primaryButton()));
      answerEdit(path);
      alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Result not known")) << alertText();
      EXPECT_EQ(putsTo(path), 1u) << "nothing sent while the record cannot be had";
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
      settle();
    }
    ASSERT_TRUE(ui::Interaction::tap(update->primaryButton()));
    answerEdit(path);
    EXPECT_EQ(lookUpsAfterFirstEdit(path), c.found == Found::kNothingYet ? 3u : 2u) << "the record, asked before sending";
    if (c.found == Found::kOthers) {
      alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Changed meanwhile")) << alertText();
      EXPECT_EQ(alert->message(), KVLocalizedFormat("redemption_bill_changed_meanwhile_message", {"$9.99", "$0.01"}))
          << alertText();
      EXPECT_EQ(putsTo(path), 1u) << "nothing sent over the other device's totals";
      EXPECT_EQ(storedBill(c.uuid), 999);
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
      settle();
      ASSERT_EQ(top(), update);
      EXPECT_EQ(update->billView()->totalBillAmountLabel()->text(), "$12.34");
      EXPECT_EQ(update->voucher()->amountSpent(), std::optional<std::int64_t>(999)) << "the record's";
      // Told, the merchant sends theirs over it.
      ASSERT_TRUE(ui::Interaction::tap(update->primaryButton()));
      answerEdit(path);
    }
    EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << alertText();
    EXPECT_TRUE(topAs<KVFlashModalViewController>());
    EXPECT_EQ(putsTo(path), c.putsToSave);
    EXPECT_EQ(storedBill(c.uuid), 1234);
    settle(2.5);
  }
}

// "Redeem now" whose answer cannot tell, settled by the record as it holds the redemption: another
// counter's (redeemed while this press's 504 never reached the back end) reads as a voucher redeemed
// before, as the back end's refusal of a used voucher reads, never as this press's; a record not up
// to date yet reads "Not redeemed", and the next press looks the record up first and finds the
// merchant's own redemption, one at the back end; the merchant's own redemption answered 504 is theirs. A
// record that cannot say whose (a location text other devices store too; EMEA, whose record holds
// a date alone) is told as it holds the redemption, then shown redeemed.
// The merchant's own redemption is never told as another's when the back end's answers disagree
// on the time (the read that found the voucher not redeemed, or the look-up, or both, dated ahead
// of the clock that stamps the record, or in 2100) or this machine's wall clock steps between the
// press and the look-up. A record that names no device is another counter's only when dated
// before the press by more than the back end's clocks may disagree. This device's redemption a
// day before is never this press's, also when the look-up's Date is wrong in the past.
TEST_P(ClassicUnknownOutcomeTest, RedeemNowWhoseAnswerCannotTellIsToldAsTheRecordHoldsIt) {
  for (const auto& c : redemptionTableAcrossClocks()) {
    SCOPED_TRACE(c.name);
    runBackEndClockFromDevice(c.backEndClock);
    if (c.voucher.emea) {
      logInLindenhof();
    } else {
      logInOwner();
    }
    redeemableAgain(c.voucher);
    scriptRead(c);
    // The EMEA code screen's one button looks the voucher up.
    enterCode(c.voucher.code, c.voucher.emea);
    answer([&] { return topAs<KVValidatedValidViewController>() != nullptr; });
    auto valid = topAs<KVValidatedValidViewController>();
    ASSERT_TRUE(valid);
    untilThePress(c);
    sandbox().clearRequests();
    scriptFirstPress(c);
    ASSERT_TRUE(ui::Interaction::tap(valid->primaryButton()));
    afterThePress(c);
    const auto otherAt = whileLookUpPending(c);
    answerRedemption();
    if (c.press == TablePress::kStaleThenOwn) {
      auto alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->alertTitle(), KVLocalizedString("redemption_not_redeemed_title")) << alertText();
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
      settle();
      ASSERT_EQ(top(), valid) << "the voucher stays for the next press";
      ASSERT_TRUE(ui::Interaction::tap(valid->primaryButton()));
      answerRedemption();
    }
    // The press after a stale "Not redeemed" looks the record up first: one redemption sent.
    const auto posts = sandbox().requests("POST", c.voucher.redemptionPath());
    ASSERT_EQ(posts.size(), 1u);
    const auto held = redemptionHeld(c.voucher);
    EXPECT_TRUE(held.held) << "one redemption at the back end";
    EXPECT_EQ(held.location, c.press == TablePress::kAnotherCounter
                                 ? std::string(c.voucher.emea ? "other counter" : "merchant-ios-OTHER-COUNTER")
                                 : locationSent(c.voucher, posts[0]));
    const std::string snapshotName = std::string("redeem-now-table-") + (c.voucher.emea ? "emea-" : "us-") +
                                     std::to_string(static_cast<int>(c.press));
    auto update = topAs<KVValidatedBillUpdateViewController>();
    switch (c.told) {
      case TableTold::kRedeemed:
        EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << alertText();
        ASSERT_TRUE(update);
        EXPECT_FALSE(update->alreadyRedeemed()) << "the merchant's own redemption";
        EXPECT_EQ(update->statusTitleLabel()->text(), KVLocalizedString("redemption_redeemed_kolvane_title"));
        break;
      case TableTold::kAlreadyRedeemed:
        ASSERT_TRUE(otherAt);
        if (c.voucher.emea) {
          // As the EMEA back end's answer for a used voucher reads: an alert, on the voucher.
          auto alert = ui::Interaction::visibleAlert();
          ASSERT_TRUE(alert);
          snapshot(snapshotName);
          EXPECT_EQ(alert->alertTitle(), KVLocalizedString("redemption_redeemed_elsewhere_title"));
          EXPECT_EQ(alert->message(), KVLocalizedFormat("redemption_redeemed_elsewhere_date_message",
                                                        {NSDateAddon::localeDateTimeString(*otherAt)}));
          ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
          settle();
          EXPECT_EQ(top(), valid) << "never this press's redemption";
          break;
        }
        // As the refusal of a used voucher reads: its time and channel, and the bill to add to it.
        EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << alertText();
        ASSERT_TRUE(update);
        snapshot(snapshotName);
        EXPECT_TRUE(update->alreadyRedeemed()) << "never this press's redemption";
        EXPECT_EQ(update->statusTitleLabel()->text(),
                  KVLocalizedFormat("voucher_voucher_already_redeemed_with_action",
                                    {NSDateAddon::localeDateString(*otherAt),
                                     KVLocalizedString("redemption_by_merchant_app")}));
        break;
      case TableTold::kUnclear: {
        auto alert = ui::Interaction::visibleAlert();
        ASSERT_TRUE(alert);
        ASSERT_TRUE(held.at);
        snapshot(snapshotName);
        EXPECT_EQ(alert->alertTitle(), KVLocalizedString("redemption_record_unclear_title"));
        EXPECT_EQ(alert->message(), unclearMessage(c, *held.at));
        EXPECT_EQ(top(), valid) << "not told as a plain success";
        ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
        settle();
        EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << alertText();
        // Redeemed, but never titled as this press's redemption.
        if (c.voucher.emea) {
          auto flash = topAs<KVFlashModalViewController>();
          ASSERT_TRUE(flash) << "read, then shown redeemed";
          EXPECT_EQ(flash->message(), KVLocalizedString("redemption_record_unclear_title"));
        } else {
          update = topAs<KVValidatedBillUpdateViewController>();
          ASSERT_TRUE(update) << "read, then shown redeemed";
          EXPECT_EQ(update->record(), KVValidatedBillUpdateViewController::Record::kUnclear);
          EXPECT_EQ(update->statusTitleLabel()->text(), KVLocalizedString("redemption_record_unclear_title"));
        }
        break;
      }
    }
    EXPECT_EQ(sandbox().requests("POST", c.voucher.redemptionPath()).size(), posts.size()) << "nothing sent again";
    KVBasicStore::setNilString(std::optional<std::string>(), kRedemptionLocation);
    sandbox().clearFaults();
    settle(2.5);
  }
}

// "Redeem now" whose answer cannot tell, with the required update up from just after the press:
// the record's look-up waits at the door for as long as the block holds, however far past the
// check's deadline, and the merchant is told nothing meanwhile. Once the block is lifted the
// look-up goes, once, and the record decides: the redemption there is the merchant's own; not
// there, "Not redeemed", and the next press sends it.
TEST_P(ClassicUnknownOutcomeTest, RedeemNowUnderABlockIsToldAsTheRecordHoldsItAfterTheLift) {
  const TableVoucher vouchers[] = {{false, "BDB-1001-REDM", "5a1f0c3e-0001-4b6e-8c1a-000001000101"},
                                   {false, "BDB-1002-REDM", "5a1f0c3e-0002-4b6e-8c1a-000001000102"},
                                   {false, "BDB-1003-REDM", "5a1f0c3e-0003-4b6e-8c1a-000001000103"}};
  ASSERT_GE(std::size(vouchers), std::size(feature_testing::kHeldLookUpCases));
  logInOwner();
  for (std::size_t i = 0; i < std::size(feature_testing::kHeldLookUpCases); ++i) {
    const auto& c = feature_testing::kHeldLookUpCases[i];
    const TableVoucher& voucher = vouchers[i];
    SCOPED_TRACE(c.name);
    const std::string path = voucher.redemptionPath();
    const auto posts = [&] { return sandbox().requests("POST", path).size(); };
    const auto lookUps = [&] { return recordLookUps(voucher.code); };
    enterCode(voucher.code, false);
    answer([&] { return topAs<KVValidatedValidViewController>() != nullptr; });
    auto valid = topAs<KVValidatedValidViewController>();
    ASSERT_TRUE(valid);
    sandbox().clearRequests();
    sandbox().script("POST", path, c.fault);
    ASSERT_TRUE(ui::Interaction::tap(valid->primaryButton()));
    holdABlockOverTheLookUp(c.heldSeconds, [&] { return posts() == 1; }, lookUps, [&] { return top() == valid; });
    if (HasFatalFailure()) return;
    liftTheBlock();
    if (HasFatalFailure()) return;
    answer([&] {
      return lookUps() == 1 && !KXProgressHUD::isVisible() &&
             (topAs<KVValidatedBillUpdateViewController>() != nullptr || ui::Interaction::visibleAlert() != nullptr);
    });
    EXPECT_EQ(posts(), 1u);
    EXPECT_EQ(lookUps(), 1u) << "looked up once, after the lift";
    if (c.done) {
      EXPECT_FALSE(ui::Interaction::visibleAlert()) << alertText();
      auto redeemed = topAs<KVValidatedBillUpdateViewController>();
      EXPECT_TRUE(redeemed) << "shown redeemed";
      if (redeemed) {
        EXPECT_FALSE(redeemed->alreadyRedeemed()) << "the merchant's own redemption";
        EXPECT_EQ(redeemed->statusTitleLabel()->text(), KVLocalizedString("redemption_redeemed_kolvane_title"));
      }
    } else {
      auto alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->alertTitle(), KVLocalizedString("redemption_not_redeemed_title")) << alertText();
      EXPECT_TRUE(top() == valid) << "the voucher stays for the next press";
      EXPECT_FALSE(redemptionHeld(voucher).held) << "redeemed at the back end";
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
      settle();
      ASSERT_EQ(top(), valid);
      ASSERT_TRUE(ui::Interaction::tap(valid->primaryButton()));
      answerRedemption();
      EXPECT_FALSE(ui::Interaction::visibleAlert()) << alertText();
      auto redeemed = topAs<KVValidatedBillUpdateViewController>();
      ASSERT_TRUE(redeemed);
      EXPECT_FALSE(redeemed->alreadyRedeemed()) << "the merchant's own redemption";
      EXPECT_EQ(posts(), 2u) << "sent by the next press";
    }
    EXPECT_TRUE(redemptionHeld(voucher).held) << "one redemption at the back end";
    // An alert a wrong answer left goes before the next case.
    for (int left = 0; left < 3 && ui::Interaction::visibleAlert(); ++left) {
      ui::Interaction::chooseAlertAction(std::size_t{0});
      settle();
    }
    sandbox().clearFaults();
  }
}

// "Done" with a bill and tip whose answer cannot tell, with the required update up from just
// after the press: the record's look-up waits at the door for as long as the block holds, and
// nothing is told meanwhile. Once the block is lifted the look-up goes, once, and the record
// decides: the totals sent there, the update made; the totals from before, "Not saved", the typed
// amounts kept, and the next press sends them.
TEST_P(ClassicUnknownOutcomeTest, ABillUnderABlockIsToldAsTheRecordHoldsItAfterTheLift) {
  const TableVoucher vouchers[] = {{false, "BDB-1003-REDM", "5a1f0c3e-0003-4b6e-8c1a-000001000103"},
                                   {false, "BDB-1004-REDM", "5a1f0c3e-0004-4b6e-8c1a-000001000104"},
                                   {false, "BDB-1005-REDM", "5a1f0c3e-0005-4b6e-8c1a-000001000105"}};
  ASSERT_GE(std::size(vouchers), std::size(feature_testing::kHeldLookUpCases));
  logInOwner();
  for (std::size_t i = 0; i < std::size(feature_testing::kHeldLookUpCases); ++i) {
    const auto& c = feature_testing::kHeldLookUpCases[i];
    const TableVoucher& voucher = vouchers[i];
    SCOPED_TRACE(c.name);
    const std::string path = voucher.redemptionPath();
    const auto lookUps = [&] { return recordLookUps(voucher.code); };
    enterCode(voucher.code, true);
    answerRedemption();
    auto update = topAs<KVValidatedBillUpdateViewController>();
    ASSERT_TRUE(update);
    ASSERT_TRUE(ui::Interaction::tap(update->billView()->totalBillView()));
    ASSERT_TRUE(ui::Interaction::type("1234"));
    ASSERT_TRUE(ui::Interaction::tap(update->billView()->tipBillView()));
    ASSERT_TRUE(ui::Interaction::type("200"));
    settle();
    sandbox().clearRequests();
    sandbox().script("PUT", path, c.fault);
    ASSERT_TRUE(ui::Interaction::tap(update->primaryButton()));
    holdABlockOverTheLookUp(c.heldSeconds, [&] { return putsTo(path) == 1; }, lookUps, [&] { return top() == update; });
    if (HasFatalFailure()) return;
    liftTheBlock();
    if (HasFatalFailure()) return;
    answer([&] {
      return lookUps() == 1 && !KXProgressHUD::isVisible() &&
             (topAs<KVFlashModalViewController>() != nullptr || ui::Interaction::visibleAlert() != nullptr);
    });
    EXPECT_EQ(putsTo(path), 1u);
    EXPECT_EQ(lookUps(), 1u) << "looked up once, after the lift";
    if (c.done) {
      EXPECT_FALSE(ui::Interaction::visibleAlert()) << alertText();
      EXPECT_TRUE(topAs<KVFlashModalViewController>()) << "the update told as made";
    } else {
      auto alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Not saved")) << alertText();
      EXPECT_EQ(alert->message(), KVLocalizedString("redemption_bill_not_saved_message")) << alertText();
      EXPECT_NE(storedBill(voucher.uuid), 1234) << "saved at the back end";
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
      settle();
      ASSERT_EQ(top(), update);
      EXPECT_EQ(update->billView()->totalBillAmountLabel()->text(), "$12.34") << "the typed bill stays";
      EXPECT_EQ(update->billView()->tipBillAmountLabel()->text(), "$2.00");
      ASSERT_TRUE(ui::Interaction::tap(update->primaryButton()));
      answerEdit(path);
      EXPECT_FALSE(ui::Interaction::visibleAlert()) << alertText();
      EXPECT_TRUE(topAs<KVFlashModalViewController>());
      EXPECT_EQ(putsTo(path), 2u) << "sent by the next press";
    }
    EXPECT_EQ(storedBill(voucher.uuid), 1234);
    for (int left = 0; left < 3 && ui::Interaction::visibleAlert(); ++left) {
      ui::Interaction::chooseAlertAction(std::size_t{0});
      settle();
    }
    sandbox().clearFaults();
    settle(2.5);
  }
}

INSTANTIATE_TEST_SUITE_P(Idioms, ClassicUnknownOutcomeTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), classicIdiomLabel);

}  // namespace
