/*
 * Drives the code screen of the older redemption flow with simulated typing and taps, and checks
 * what the back end was asked, which names are offered, which events are tracked and which screen
 * follows. Each test logs in and opens the screen through openCodeScreen, types, and waits for the
 * answers before it reads anything. searches() works from the sandbox's request log, while rows()
 * works from the field's completions, so a test can tell a word that was asked from a name that is
 * shown. Superseded requests may reach the log late, so only some checks compare the whole log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/Classic/KVMultiRedemptionTableViewCell.h"
#include "Source/redemption/Classic/KVMultiRedemptionViewController.h"
#include "Source/redemption/Classic/KVTextRedemptionViewController.h"
#include "Source/redemption/Classic/KVValidatedBillUpdateViewController.h"
#include "Source/redemption/Classic/KVValidatedValidViewController.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/MTListOfActionsCollectionViewCell.h"
#include "Source/uikit/MTListOfActionsViewController.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "tests/Source/redemption/classic/ClassicRedemptionTestSupport.h"

namespace {

constexpr const char* kNameSearchPath = "v2/merchants/10001/vouchers/search";
// The voucher code travels in the query as redemption_code, and requestsTo compares paths without
// their query, so this one path matches the look-ups of every code.
constexpr const char* kNameLookUp = "v2/merchant_vouchers";

class ClassicNameSearchTest : public ClassicRedemptionTest {
 protected:
  // The login comes first because setByName writes to the logged-in user's merchant login. The
  // flag and the stored mode are then in place before the container is created. A missing text
  // screen is recorded as a failure and returned as null, so callers assert on the result before
  // using it.
  std::shared_ptr<KVTextRedemptionViewController> openCodeScreen(bool byName) {
    logInOwner();
    setByName(byName);
    setMode(KVRedemptionContainerViewController::kCodeMode);
    openRedemption();
    auto text = container_ ? container_->childIfTextRedemption() : nullptr;
    EXPECT_TRUE(text);
    return text;
  }
  std::vector<std::string> searches() const { return searchedWords(kNameSearchPath); }
  // Types and waits until every search it started has answered.
  void typeAndWait(const std::shared_ptr<KVTextRedemptionViewController>& text, const std::string& typed) {
    // An ASSERT here leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(ui::Interaction::type(typed));
    // The wait follows the spinner and not a number of requests, since a superseded search may
    // never arrive to be counted.
    answer([&] { return !text->searchActivityIndicator()->isAnimating(); });
  }
  std::vector<std::string> rows(const std::shared_ptr<KVTextRedemptionViewController>& text) const {
    std::vector<std::string> names;
    // No completions at all and an empty list both come back as an empty vector, so an empty
    // result doesn't tell the two apart.
    for (const auto& pair : text->securityCodeTextField()->completions().value_or(std::vector<KVNamePair>{})) {
      names.push_back(pair.oneLineName());
    }
    return names;
  }
};

TEST_P(ClassicNameSearchTest, WithoutByNameTypingNeverSearches) {
  auto text = openCodeScreen(false);
  ASSERT_TRUE(text);
  // Five letters are well past the three that start a search in the next test, so the silence
  // comes from the switched-off flag and not from a short text.
  ASSERT_TRUE(ui::Interaction::type("lopez"));
  settle();
  EXPECT_TRUE(searches().empty());
  EXPECT_FALSE(text->byName());
  EXPECT_EQ(text->securityCodeTextField()->placeholder(), KVLocalizedString("redemption_enter_code"));
}

TEST_P(ClassicNameSearchTest, CodesAndNamesAreToldApartAndWordsAreAskedInOrder) {
  auto text = openCodeScreen(true);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->securityCodeTextField()->placeholder(), KVLocalizedString("redemption_enter_code_or_name"));
  // Two letters: nothing. The third: one search.
  ASSERT_TRUE(ui::Interaction::type("lo"));
  settle();
  EXPECT_TRUE(searches().empty());
  // Typing adds to what the field holds, so the text is now "lop" and the single search carries
  // all three letters.
  typeAndWait(text, "p");
  EXPECT_EQ(searches(), std::vector<std::string>{"lop"});
  EXPECT_EQ(rows(text), std::vector<std::string>{"Maria Lopez"});
  EXPECT_TRUE(text->quickRedeemButton()->isHidden()) << "the names replace the code views";
  snapshot("name-completions");

  // A digit makes it a code: the code views and no list.
  ASSERT_TRUE(ui::Interaction::type("1"));
  settle();
  EXPECT_FALSE(text->byName());
  EXPECT_FALSE(text->quickRedeemButton()->isHidden());
  EXPECT_TRUE(rows(text).empty());
  EXPECT_EQ(searches().size(), 1u);

  // A first name, a blank and one letter asks nothing; three letters ask word by word.
  text->resetCodeTextField();
  typeAndWait(text, "maria l");
  // The log already holds "lop" from the first part and whatever "maria l" has asked, so later
  // checks look only past this point.
  const auto before = searches();
  ASSERT_TRUE(ui::Interaction::type("o"));
  settle();
  // A search superseded while "maria" was typed may still reach the stand-in now: a word asked
  // before, never a new one.
  const auto afterO = searches();
  // The log must not have shrunk, or the iterator below would start beyond its end.
  ASSERT_GE(afterO.size(), before.size());
  for (auto word = afterO.begin() + static_cast<long>(before.size()); word != afterO.end(); ++word) {
    EXPECT_NE(std::find(before.begin(), before.end(), *word), before.end())
        << "a last word of two letters asks nothing, but \"" << *word << "\" was asked";
  }
  typeAndWait(text, "p");
  // The words of the newest search; a superseded one may reach the stand-in after them.
  const auto asked = searches();
  // Both words of "maria lop" are asked, which makes at least two new entries. A late, superseded
  // word could also count towards the two, so the loop below looks for each word by itself.
  ASSERT_GE(asked.size(), before.size() + 2);
  // Both words may already stand in the older part of the log, "lop" from the very first search.
  // Only the part after it proves that they were asked again.
  const std::vector<std::string> since(asked.begin() + static_cast<long>(before.size()), asked.end());
  for (const char* word : {"maria", "lop"}) {
    EXPECT_NE(std::find(since.begin(), since.end(), word), since.end()) << word;
  }
  EXPECT_EQ(rows(text), std::vector<std::string>{"Maria Lopez"});
}

TEST_P(ClassicNameSearchTest, FullNameWithoutMatchShowsTheNotFoundText) {
  auto text = openCodeScreen(true);
  ASSERT_TRUE(text);
  // Both words have three letters, so the last one is long enough to be asked.
  typeAndWait(text, "zoe zyx");
  EXPECT_TRUE(rows(text).empty());
  EXPECT_FALSE(text->byNameErrorLabel()->isHidden());
  // The message quotes the whole typed text, not the word that found nothing, followed by a blank
  // line and the reason.
  EXPECT_EQ(text->byNameErrorLabel()->text(),
            KVLocalizedFormat("redemption_name_not_found", {std::string("zoe zyx")}) + "\n\n" +
                KVLocalizedString("redemption_name_not_found_reason"));
  EXPECT_TRUE(text->quickRedeemButton()->isHidden());
  // Exactly one result is tracked, although two words were asked for this text.
  EXPECT_EQ(labels("RBN_RESULT"), std::vector<std::string>{"NO_NAMES"});
  snapshot("name-not-found");
}

TEST_P(ClassicNameSearchTest, ClearingANameSendsOneDropOffWithTheLongestLength) {
  auto text = openCodeScreen(true);
  ASSERT_TRUE(text);
  typeAndWait(text, "brooksy");
  text->securityCodeTextField()->clear();
  settle();
  // The value 7 is the length of "brooksy".
  EXPECT_EQ(events("RBN_DROP_OFF"), (std::vector<TrackedEvent>{{"REDEMPTION", "RBN_DROP_OFF", std::string("CLEAR"), 7}}));
  // With the watermark back at 0, the second clear below has no length left to report.
  EXPECT_EQ(text->searchTermLengthWatermark(), 0u);
  text->securityCodeTextField()->clear();
  settle();
  EXPECT_EQ(events("RBN_DROP_OFF").size(), 1u) << "clearing again sends nothing";
  // Deleting a name down to nothing is the same drop-off.
  typeAndWait(text, "lope");
  // The text shrinks through "lop", "lo" and "l" to nothing. The event still reports 4, the
  // longest length reached, and not the length before the last deletion.
  ASSERT_TRUE(ui::Interaction::deleteBackward(4));
  settle();
  ASSERT_EQ(events("RBN_DROP_OFF").size(), 2u);
  EXPECT_EQ(events("RBN_DROP_OFF").back().value, 4);
}

TEST_P(ClassicNameSearchTest, ANewerTextCancelsTheOlderSearchWhoseAnswerIsDropped) {
  auto text = openCodeScreen(true);
  ASSERT_TRUE(text);
  // Typed faster than the answers come: each change cancels the search before it.
  ASSERT_TRUE(ui::Interaction::type("bro"));
  ASSERT_TRUE(ui::Interaction::type("o"));
  ASSERT_TRUE(ui::Interaction::type("ks"));
  // Cancelled requests may never reach the back end, or reach it after the newest (each on a
  // connection of its own); the newest answers.
  answer([&] { return !text->searchActivityIndicator()->isAnimating(); });
  EXPECT_THAT(searches(), testing::Contains("brooks"));
  EXPECT_EQ(rows(text), std::vector<std::string>{"Daniel Brooks"});
  EXPECT_EQ(text->securityCodeTextField()->text(), "brooks");
  EXPECT_TRUE(labels("RBN_RESULT").empty()) << "no search ended without names";
}

TEST_P(ClassicNameSearchTest, SeveralEmailsAskWhichCustomerThenValidateThatVoucher) {
  auto text = openCodeScreen(true);
  ASSERT_TRUE(text);
  typeAndWait(text, "lopez");
  ASSERT_EQ(rows(text), std::vector<std::string>{"Maria Lopez"});
  auto table = text->securityCodeTextField()->tableView();
  ASSERT_TRUE(table);
  table->tapRow(ui::IndexPath::forRow(0, 0));
  settle();
  // One tap counts as one attempt, even though the customer is still to be chosen.
  EXPECT_EQ(labels("RBN_ATTEMPT").size(), 1u);
  EXPECT_EQ(labels("RBN_RESULT"), std::vector<std::string>{"DUPLICATE_NAME"});
  auto chooser = topAs<MTListOfActionsViewController>();
  ASSERT_TRUE(chooser);
  EXPECT_EQ(chooser->title(), KVLocalizedString("redemption_redemption_title"));
  EXPECT_EQ(chooser->subtitleLabel()->text(), KVLocalizedString("redemption_name_multiple_emails"));
  ASSERT_EQ(chooser->elements().size(), 2u);
  // Strictly less also proves that the two entries differ.
  EXPECT_LT(chooser->elements()[0], chooser->elements()[1]) << "sorted";
  snapshot("email-chooser");
  const std::string first = chooser->elements()[0];
  // A search superseded while "lopez" was typed may still reach the stand-in: searches not counted.
  const auto lookUpsAndOthers = [this] { return clientRequestCount() - requestsTo(kNameSearchPath).size(); };
  // A late search raises both the total and the number subtracted from it, so this difference
  // moves only with other requests.
  const std::size_t before = lookUpsAndOthers();
  ASSERT_EQ(chooser->collectionView()->numberOfItems(0), 2);
  chooser->collectionView()->tapItem(ui::IndexPath::forItem(0, 0));
  settle();
  ASSERT_EQ(labels("BY_NAME_DUPLICATION_CLICK").size(), 1u);
  EXPECT_EQ(text->vouchersByName().size(), 1u) << "that customer's voucher";
  answer([&] { return topAs<KVValidatedValidViewController>() != nullptr; });
  // Choosing the customer costs exactly one further request, the look-up of that single voucher.
  EXPECT_EQ(lookUpsAndOthers(), before + 1);
  const auto lookUps = requestsTo(kNameLookUp);
  ASSERT_FALSE(lookUps.empty());
  std::string code;
  // The code is read back from the recorded request, so the check below ties the voucher on screen
  // to what was really asked.
  for (const auto& [key, value] : lookUps.back().query) {
    if (key == "redemption_code") code = value;
  }
  auto valid = topAs<KVValidatedValidViewController>();
  ASSERT_TRUE(valid);
  ASSERT_TRUE(valid->voucher());
  EXPECT_EQ(valid->voucher()->mainCode(), code);
  // Either code will do, so the test doesn't depend on which customer's address sorts first.
  EXPECT_TRUE(code == "BDB-1001-REDM" || code == "BDB-1002-REDM") << code;
}

TEST_P(ClassicNameSearchTest, SeveralVouchersAreListedOnceAllAnsweredAndRedeemedRowByRow) {
  auto text = openCodeScreen(true);
  ASSERT_TRUE(text);
  typeAndWait(text, "brooks");
  ASSERT_EQ(rows(text), std::vector<std::string>{"Daniel Brooks"});
  // The first of the three look-ups fails.
  sandbox().script("GET", kNameLookUp, sandbox::Fault::withStatus(503));
  // The fault is scripted after the name search and before this tap, because the tap starts the
  // look-ups. One of the three takes the 503 and the other two succeed, hence two rows and two
  // vouchers below.
  text->securityCodeTextField()->tableView()->tapRow(ui::IndexPath::forRow(0, 0));
  settle();
  EXPECT_EQ(labels("RBN_RESULT"), std::vector<std::string>{"MULTIPLE_DEALS"});
  auto multi = topAs<KVMultiRedemptionViewController>();
  ASSERT_TRUE(multi);
  EXPECT_EQ(multi->title(), KVLocalizedString("redemption_redeem"));
  // A failed validation has to leave the pending count too, or this wait would not end.
  answer([&] { return multi->pendingValidations() == 0; });
  EXPECT_EQ(requestsTo(kNameLookUp).size(), 3u);
  EXPECT_EQ(multi->tableView()->numberOfRows(0), 2);
  EXPECT_EQ(multi->vouchers().size(), 2u);
  ASSERT_TRUE(ui::Interaction::visibleAlert()) << "one error for the failed validation";
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
  settle();
  EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << "only one";
  // Showing the screen again sends nothing more.
  multi->viewWillAppear(false);
  // The appearance calls are made by hand, as when the user returns to this screen, and must not
  // start the validations again.
  multi->viewDidAppear(false);
  settle();
  EXPECT_EQ(requestsTo(kNameLookUp).size(), 3u);
  EXPECT_EQ(multi->vouchers().size(), 2u);
  snapshot("several-vouchers");

  auto cell = std::dynamic_pointer_cast<KVMultiRedemptionTableViewCell>(multi->tableView()->cellForRow(ui::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->actionButton()->isEnabled());
  EXPECT_EQ(cell->statusLabel()->text(), KVLocalizedString("voucher_voucher_status_valid"));
  // Kept before the tap, so that the next screen can be shown to hold this very voucher object and
  // not an equal one.
  const auto voucher = cell->voucher();
  ASSERT_TRUE(voucher);
  ASSERT_TRUE(ui::Interaction::tap(cell->actionButton()));
  answer([&] { return topAs<KVValidatedBillUpdateViewController>() != nullptr; });
  auto update = topAs<KVValidatedBillUpdateViewController>();
  EXPECT_EQ(update->voucher(), voucher);
  // The voucher is redeemed by now, but by this tap. The flag is false because it wasn't redeemed
  // beforehand.
  EXPECT_FALSE(update->alreadyRedeemed());
  EXPECT_TRUE(voucher->isRedeemed());
}

// Runs every test above once as a phone and once as a tablet.
INSTANTIATE_TEST_SUITE_P(Idioms, ClassicNameSearchTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), classicIdiomLabel);

}  // namespace
