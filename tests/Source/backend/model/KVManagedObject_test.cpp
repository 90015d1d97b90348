/*
 * Pins down the persistence rules shared by the model classes: finding or creating an object by
 * identifier, applying a dictionary under a policy, logging rejected values, saving, and turning
 * objects into local identifiers and back. Most tests persist one dictionary, persist a second one
 * for the same identifier and then look at what survived. Log lines collect in the fixture's lines
 * and are counted by substring, so tests that need an exact count clear them after their setup.
 * One test runs two ways of persisting side by side and requires identical results.
 */
#include "ModelTestSupport.h"

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVMessage.h"
#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVUser.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/backend/model/KVVoucherSearch.h"
#include "platform/store/Stack.h"

using store::Dictionary;
using store::Value;

using PersistTest = ModelTest;

TEST_F(PersistTest, PolicyZeroReplacesAndOtherPoliciesMerge) {
  KVDeal::persistManagedObjectWithDictionary(Dictionary{{"identifier", "d1"}, {"title", "Spa"}, {"unitsRedeemed", 3}}, true);
  // Only the identifier is given, so under policy 0 title and unitsRedeemed become empty, while
  // the object itself is reused and the count stays at one.
  auto replaced = KVDeal::persistManagedObjectWithDictionary(Dictionary{{"identifier", "d1"}}, true, 0);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(KVDeal::findAll().size(), 1u);
  EXPECT_EQ(replaced->title(), std::nullopt);
  EXPECT_EQ(replaced->unitsRedeemed(), std::nullopt);

  KVDeal::persistManagedObjectWithDictionary(Dictionary{{"identifier", "d1"}, {"title", "Spa"}}, true);
  auto merged = KVDeal::persistManagedObjectWithDictionary(Dictionary{{"identifier", "d1"}, {"status", "open"}}, true, 1);
  // Comparing pointers shows that both calls answered the very same object, not an equal copy.
  EXPECT_EQ(merged, replaced);
  EXPECT_EQ(merged->title(), "Spa");
  EXPECT_EQ(merged->status(), "open");
}

TEST_F(PersistTest, ValuesOfTheWrongClassAreLoggedAndIgnored) {
  auto deal = KVDeal::persistManagedObjectWithDictionary(
      Dictionary{{"identifier", "d"}, {"title", "Spa"}, {"unitsRedeemed", 2}}, true);
  // Drops the lines of the setup so that the counts below belong to the second call alone.
  lines.clear();
  KVDeal::persistManagedObjectWithDictionary(
      Dictionary{{"identifier", "d"}, {"title", 7}, {"unitsRedeemed", "9"}, {"status", "open"}}, true, 1);
  EXPECT_EQ(deal->title(), "Spa");
  EXPECT_EQ(deal->unitsRedeemedValue(), 2);
  EXPECT_EQ(deal->status(), "open");
  // One line each for the number given as title and the text given as unitsRedeemed; the valid
  // status in the same dictionary is still applied.
  EXPECT_EQ(linesContaining(kWrongClass), 2u);
  EXPECT_EQ(linesContaining("KVDeal.title"), 1u);

  // A JSON null is a value of another class: kept under both policies.
  for (int policy : {0, 1}) {
    KVDeal::persistManagedObjectWithDictionary(Dictionary{{"identifier", "d"}, {"title", nullptr}}, true, policy);
    EXPECT_EQ(deal->title(), "Spa") << policy;
  }
}

TEST_F(PersistTest, PersistingValuesDoesWhatPersistingTheirDictionaryDoes) {
  // The dictionary written out: of a name given twice the first value counts.
  auto dictionaryOf = [](const KVAttributeValues& values) {
    Dictionary dictionary;
    for (const auto& [name, value] : values) dictionary.emplace(name, value);
    return dictionary;
  };
  // What is stored first, then the values a mapping gives, under a policy: both ways must leave
  // the same objects with the same attributes and log the same lines.
  struct Case {
    const char* name;
    Dictionary before;
    KVAttributeValues given;
    int policy;
  };
  // A case passes when both ways agree, so its name describes the rule being exercised, not a
  // separate check. In the case without identifier, the stored voucher plus one new voucher per
  // round leave three.
  const Case cases[] = {
      {"a new object", {}, {{"identifier", "v1"}, {"mainCode", "A-1"}, {"amountSpent", 1250}, {"redeemable", true}}, 0},
      {"policy 0 clears what is not given",
       {{"identifier", "v1"}, {"mainCode", "A-1"}, {"status", "redeemed"}},
       {{"identifier", "v1"}, {"status", "redeemable"}},
       0},
      {"policy 1 keeps it",
       {{"identifier", "v1"}, {"mainCode", "A-1"}, {"status", "redeemed"}},
       {{"identifier", "v1"}, {"status", "redeemable"}},
       1},
      {"values of the wrong class are logged and ignored",
       {{"identifier", "v1"}, {"mainCode", "A-1"}},
       {{"identifier", "v1"}, {"mainCode", 7}, {"usageDate", "yesterday"}},
       0},
      {"a number names the object by its decimal text", {{"identifier", "42"}, {"mainCode", "A-1"}},
       {{"identifier", 42}, {"status", "open"}}, 1},
      {"of a name given twice the first counts", {}, {{"identifier", "v2"}, {"mainCode", "first"}, {"mainCode", "second"}}, 0},
      {"no identifier makes a new object", {{"mainCode", "A"}}, {{"mainCode", "B"}}, 0},
      {"a name that is no attribute is left out", {}, {{"identifier", "v3"}, {"nonsense", "x"}}, 0},
  };
  struct Outcome {
    std::vector<std::vector<std::string>> objects;  // every stored voucher's attributes
    std::vector<std::string> given;                 // the attributes of the object answered
    std::vector<std::string> lines;
  };
  // Renders attributes as "name=value" text, since the two runs use different stores and their
  // objects could not be compared by pointer.
  auto attributesOf = [](const store::ManagedObject& object) {
    std::vector<std::string> values;
    for (const auto& attribute : object.entity().attributes()) {
      values.push_back(attribute.name + "=" + object.primitiveValue(attribute.index).description());
    }
    return values;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = [&](bool asValues) {
      Outcome outcome;
      // Each run starts on a fresh store; otherwise the second way would find the vouchers left by
      // the first.
      KVModel::cleanUp();
      EXPECT_TRUE(KVModel::setUpInMemoryStore());
      if (!c.before.empty()) KVVoucher::persistManagedObjectWithDictionary(c.before, true);
      // Cleared after the setup, so the outcome holds only lines logged by the two rounds.
      lines.clear();
      // Twice: the second time finds what the first stored (or makes another without identifier).
      std::shared_ptr<KVVoucher> answered;
      for (int round = 0; round < 2; ++round) {
        // A fresh copy per round keeps the case data intact whatever persistValues does with its
        // argument.
        KVAttributeValues given = c.given;
        answered = asValues ? KVManagedObject::persistValues<KVVoucher>(given, c.policy)
                            : KVVoucher::persistManagedObjectWithDictionary(dictionaryOf(c.given), false, c.policy);
      }
      if (answered) outcome.given = attributesOf(*answered);
      // Objects are recorded in the order findAll gives them, so the comparison below also expects
      // that order to match between the runs.
      for (const auto& voucher : KVVoucher::findAll()) outcome.objects.push_back(attributesOf(*voucher));
      outcome.lines = lines;
      return outcome;
    };
    const Outcome dictionary = run(false);
    const Outcome values = run(true);
    // Without this, two runs that both answered nothing would compare equal and the case would
    // pass without testing anything.
    EXPECT_FALSE(dictionary.given.empty());
    EXPECT_EQ(values.given, dictionary.given);
    EXPECT_EQ(values.objects, dictionary.objects);
    EXPECT_EQ(values.lines, dictionary.lines);
  }
  // Empty values are left out as a cleaned dictionary leaves them out.
  KVAttributeValues kept;
  // A null and an empty string are dropped, but 0 is a real value and stays, leaving exactly one
  // entry.
  KVPutValue(kept, "status", Value());
  KVPutValue(kept, "mainCode", Value(std::string()));
  KVPutValue(kept, "voucherType", Value(0));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].first, "voucherType");
}

TEST_F(PersistTest, SecretValuesNeverReachTheLog) {
  // A number is the wrong class for token, which forces the log line; that line may name the
  // attribute but not show the value.
  KVUser::persistManagedObjectWithDictionary(Dictionary{{"identifier", "u"}, {"token", 123456789}}, true);
  ASSERT_EQ(linesContaining(kWrongClass), 1u);
  EXPECT_EQ(linesContaining("KVUser.token"), 1u);
  EXPECT_EQ(linesContaining("123456789"), 0u);
  KVUser::persistManagedObjectWithDictionary(Dictionary{{"identifier", "u"}, {"title", 5}, {"loginName", 42}}, true);
  // Lines are not cleared between the two calls. The count is still one because neither the
  // token's line nor the title's, with value 5, contains "42".
  EXPECT_EQ(linesContaining("42"), 1u);  // an ordinary attribute's value is shown
}

TEST_F(PersistTest, ANumericIdentifierFindsTheTextualOne) {
  // The number is stored as its decimal text "42" and the wrong class is logged once. Later
  // lookups by text then find the same voucher instead of creating a duplicate.
  auto created = KVVoucher::persistManagedObjectWithDictionary(Dictionary{{"identifier", 42}}, true);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->identifier(), "42");
  EXPECT_EQ(linesContaining("KVVoucher.identifier"), 1u);
  EXPECT_EQ(KVVoucher::persistManagedObjectWithDictionary(Dictionary{{"identifier", "42"}}, true), created);
  EXPECT_EQ(KVVoucher::fetchWithIdentifier("42"), created);
  // A missing identifier matches nothing, so it must not return some voucher that happens to lack
  // one.
  EXPECT_EQ(KVVoucher::fetchWithIdentifier(std::nullopt), nullptr);
  EXPECT_EQ(KVVoucher::fetchWithIdentifier("43"), nullptr);
}

TEST_F(PersistTest, TransformablesAreClearedWhenMissingUnderEveryPolicy) {
  auto message = KVMessage::persistManagedObjectWithDictionary(
      Dictionary{{"identifier", "m"}, {"subject", "Hi"}, {"tags", store::Array{"a", "b"}}}, true);
  EXPECT_EQ(message->tags(), Value(store::Array{"a", "b"}));
  // Policy 1 keeps the missing subject, but tags, a transformable attribute, is cleared even so;
  // callers that merge must pass such values again.
  KVMessage::persistManagedObjectWithDictionary(Dictionary{{"identifier", "m"}}, true, 1);
  EXPECT_EQ(message->tags(), std::nullopt);
  EXPECT_EQ(message->subject(), "Hi");
}

TEST_F(PersistTest, EntitiesWithoutIdentifierGetANewObjectEveryTime) {
  // KVVoucherSearch does not use the "identifier" entry for lookup, so an identical dictionary
  // still produces a second object.
  auto first = KVVoucherSearch::persistManagedObjectWithDictionary(Dictionary{{"code", "1"}, {"identifier", "x"}}, true);
  auto second = KVVoucherSearch::persistManagedObjectWithDictionary(Dictionary{{"code", "1"}, {"identifier", "x"}}, true);
  EXPECT_NE(first, second);
  EXPECT_EQ(KVVoucherSearch::findAll().size(), 2u);
  // An entity with an identifier attribute and a dictionary without one: new objects too.
  KVDeal::persistManagedObjectWithDictionary(Dictionary{{"title", "a"}}, true);
  KVDeal::persistManagedObjectWithDictionary(Dictionary{{"title", "a"}}, true);
  EXPECT_EQ(KVDeal::findAll().size(), 2u);
}

TEST_F(PersistTest, ANonDictionaryIsAnErrorAndNoDictionaryAnEmptyObject) {
  // Text and arrays are refused before anything is created, with one log line each.
  EXPECT_EQ(KVDeal::persistManagedObjectWithDictionary(Value("not a dictionary"), true), nullptr);
  EXPECT_EQ(KVDeal::persistManagedObjectWithDictionary(Value(store::Array{1}), true), nullptr);
  EXPECT_TRUE(KVDeal::findAll().empty());
  EXPECT_EQ(linesContaining("no dictionary"), 2u);
  // A null Value, unlike the wrong types above, is treated as an empty dictionary and yields an
  // object without attributes.
  auto empty = KVDeal::persistManagedObjectWithDictionary(Value(), true);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->title(), std::nullopt);
  // Without a store nothing crashes either.
  KVModel::cleanUp();
  EXPECT_EQ(KVDeal::persistManagedObjectWithDictionary(Dictionary{{"identifier", "d"}}, true), nullptr);
  EXPECT_TRUE(KVDeal::findAll().empty());
  EXPECT_EQ(KVDeal::fetchWithIdentifier("d"), nullptr);
}

TEST_F(PersistTest, UnsavedChangesAreVisibleAndSavedByPersistContext) {
  // Persisting with false leaves the object in the context only; fetches see it there, and
  // persistContext later writes it out.
  auto deal = KVDeal::persistManagedObjectWithDictionary(Dictionary{{"identifier", "d"}}, false);
  EXPECT_EQ(KVDeal::fetchWithIdentifier("d"), deal);
  EXPECT_TRUE(KVManagedObject::currentContext()->hasChanges());
  KVManagedObject::persistContext();
  EXPECT_FALSE(KVManagedObject::currentContext()->hasChanges());
  deal->deleteEntity();
  // The deletion takes effect for fetches at once, without a save in between.
  EXPECT_EQ(KVDeal::fetchWithIdentifier("d"), nullptr);
  KVDeal::createEntity();
  KVDeal::createEntity();
  // Also removes the two entities created just above, which were never saved.
  KVDeal::deleteAll();
  EXPECT_TRUE(KVDeal::findAll().empty());
}

TEST_F(PersistTest, LocalIdentifiersRoundTrip) {
  auto deal = KVDeal::persistManagedObjectWithDictionary(Dictionary{{"identifier", "d"}}, false);
  // Taken before the first save, which makes the comparison after persistContext meaningful: an
  // identifier handed out early must remain usable.
  const std::string local = deal->getLocalIdentifier();
  const auto components = KVManagedObject::localIdentifierComponents(local);
  ASSERT_EQ(components.size(), 2u);
  EXPECT_EQ(components[0], "KVDeal");
  // The format is the entity name, five colons and a second component that identifies the object.
  EXPECT_EQ(local, "KVDeal:::::" + components[1]);
  // Stable across the next save.
  KVManagedObject::persistContext();
  EXPECT_EQ(deal->getLocalIdentifier(), local);
  EXPECT_EQ(KVDeal::managedObjectWithLocalIdentifier(local), deal);
  // The base class accepts an identifier of whichever entity it names, while a concrete class
  // answers only for its own, as the KVVoucher calls below show.
  EXPECT_EQ(KVManagedObject::managedObjectWithLocalIdentifier(local), deal);
  EXPECT_EQ(KVDeal::managedObject(deal->objectID()), deal);
  EXPECT_EQ(KVDeal::managedObject(std::nullopt), nullptr);

  std::string error;
  EXPECT_EQ(KVVoucher::managedObjectWithLocalIdentifier(local, &error), nullptr);  // another entity
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(KVVoucher::managedObject(deal->objectID()), nullptr);
  deal->deleteEntity();
  // Emptied so that the next check proves the lookup of the deleted object wrote a message of its
  // own.
  error.clear();
  EXPECT_EQ(KVDeal::managedObjectWithLocalIdentifier(local, &error), nullptr);
  EXPECT_FALSE(error.empty());
  // The error argument is optional; malformed text simply answers null.
  EXPECT_EQ(KVDeal::managedObjectWithLocalIdentifier("garbage"), nullptr);
}

TEST_F(PersistTest, GeneratedClassesFollowTheModel) {
  EXPECT_EQ(KVDeal::entityName(), "KVDeal");
  // Attribute and relationship names are C strings, so their text is compared rather than their
  // addresses.
  EXPECT_STREQ(KVVoucherAttributes::mainCode(), "mainCode");
  EXPECT_STREQ(KVDealRelationships::options(), "options");
  EXPECT_EQ(KVDeal::identifierAttribute(), "identifier");
  EXPECT_EQ(KVConfiguration::identifierAttribute(), "identifier");
  // The scalar accessor is derived from redeemable, so observers of redeemableValue depend on that
  // key; a plain attribute such as mainCode has no such dependency.
  EXPECT_EQ(KVVoucher::keyPathsForValuesAffectingValueForKey("redeemableValue"),
            std::set<std::string>{"redeemable"});
  EXPECT_TRUE(KVVoucher::keyPathsForValuesAffectingValueForKey("mainCode").empty());
  auto context = KVManagedObject::currentContext();
  ASSERT_TRUE(KVVoucher::entityInManagedObjectContext(*context));
  auto voucher = KVVoucher::insertInManagedObjectContext(*context);
  ASSERT_TRUE(voucher);
  KVVoucherID id = voucher->objectID();
  // A freshly inserted object has a temporary ID because nothing has been saved yet.
  EXPECT_TRUE(id.isTemporaryID());

  // Scalar accessors: an empty attribute reads 0 / NO.
  EXPECT_EQ(voucher->amountSpentValue(), 0);
  EXPECT_FALSE(voucher->redeemableValue());
  // Writing through the scalar accessor fills the underlying optional attribute, which was empty
  // until then.
  voucher->setRedeemableValue(true);
  EXPECT_EQ(voucher->redeemable(), true);
  voucher->setPrimitiveAmountSpentValue(12);
  EXPECT_EQ(voucher->primitiveAmountSpentValue(), 12);

  // To-many sets keep the inverse.
  auto deal = KVDeal::createEntity();
  auto option = KVOption::createEntity();
  // Adding through the set also sets the option's deal, and clearing that deal below takes the
  // option out of the set again, so either side may be edited.
  deal->optionsSet().addObject(option);
  EXPECT_EQ(option->deal(), deal);
  EXPECT_EQ(deal->optionsSet().count(), 1u);
  option->setDeal(nullptr);
  EXPECT_TRUE(deal->options().empty());
  option->addVouchersObject(voucher);
  EXPECT_EQ(voucher->option(), option);
}
