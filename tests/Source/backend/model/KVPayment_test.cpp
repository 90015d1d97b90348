/*
 * Exercises payment objects built from dictionaries: how a raw status string becomes validity
 * flags and a display text, and how the parts of a statement are stored under a local identifier.
 * Each object goes through persistManagedObjectWithDictionary into the in-memory store that
 * ModelTest sets up. The status test is driven by a table, while the other one follows a deal
 * payment through a second persist and a link to an option payment.
 */
#include "ModelTestSupport.h"

#include "Source/backend/model/KVDealPayment.h"
#include "Source/backend/model/KVMerchantPayment.h"
#include "Source/backend/model/KVOptionPayment.h"

using store::Dictionary;
using store::Value;

using PaymentTest = ModelTest;

TEST_F(PaymentTest, StatusGroupsAndDisplayKeys) {
  struct Case { std::optional<const char*> status; bool valid, invalid, details; const char* key, *shown; };
  // Matching is exact: "cleared" is valid, while "Cleared" lands in neither group, just like an
  // unknown or absent status. Those rows still get the voided text, so the text alone can't tell
  // them from a payment that really is "voided".
  const Case cases[] = {
      {"cleared", true, false, true, "payments_status_processed", "Processed"},
      {"sent_to_bank", true, false, true, "payments_status_processed", "Processed"},
      {"not_started", true, false, false, "payments_status_processing", "Processing"},
      {"sent_to_bank_gateway", true, false, false, "payments_status_sent_to_bank", "Sent To Bank"},
      {"error", false, true, false, "payments_status_processing_error", "Processing Error"},
      {"back_office_error", false, true, false, "payments_status_processing_error", "Processing Error"},
      {"rejected_by_bank_gateway", false, true, false, "payments_status_processing_error", "Processing Error"},
      {"voided", false, true, false, "payments_status_voided", "Voided"},
      {"Cleared", false, false, false, "payments_status_voided", "Voided"},
      {"something", false, false, false, "payments_status_voided", "Voided"},
      {std::nullopt, false, false, false, "payments_status_voided", "Voided"},
  };
  for (const auto& c : cases) {
    Dictionary values{{"identifier", "p"}};
    // Without a status the key is left out altogether, so the last row covers an absent value and
    // not an empty string.
    if (c.status) values["status"] = *c.status;
    auto payment = KVMerchantPayment::persistManagedObjectWithDictionary(Value(values), false);
    const std::string name = c.status ? *c.status : "none";
    EXPECT_EQ(payment->isValid(), c.valid) << name;
    EXPECT_EQ(payment->isInvalid(), c.invalid) << name;
    EXPECT_EQ(payment->shouldBeDisplayed(), c.valid || c.invalid) << name;
    EXPECT_EQ(payment->shouldHaveDetails(), c.details) << name;
    EXPECT_EQ(payment->statusTextKey(), c.key) << name;
    EXPECT_EQ(payment->formatedStatus(), c.shown) << name;
  }
}

TEST_F(PaymentTest, StatementPartsAreKeyedByTheirLocalIdentifier) {
  EXPECT_EQ(KVDealPayment::identifierAttribute(), "localIdentifier");
  EXPECT_EQ(KVOptionPayment::identifierAttribute(), "localIdentifier");
  auto a = KVDealPayment::persistManagedObjectWithDictionary(Dictionary{{"localIdentifier", "S1deal"}, {"title", "A"}}, false);
  auto b = KVDealPayment::persistManagedObjectWithDictionary(Dictionary{{"localIdentifier", "S2deal"}, {"title", "A"}}, false);
  // Persisting S1deal a second time must find the stored object, not make another, even though
  // this dictionary has no title.
  auto again = KVDealPayment::persistManagedObjectWithDictionary(Dictionary{{"localIdentifier", "S1deal"}}, false, 1);
  EXPECT_NE(a, b);
  EXPECT_EQ(a, again);
  EXPECT_EQ(KVDealPayment::fetchWithIdentifier("S2deal"), b);
  auto option = KVOptionPayment::persistManagedObjectWithDictionary(Dictionary{{"localIdentifier", "S1dealP1"}}, false);
  a->addOptionPaymentsObject(option);
  // Adding the option on the deal side also fills in the inverse link.
  EXPECT_EQ(option->dealPayment(), a);
}
