/*
 * Exercises an in-memory object store: typed attributes, lookups by index or scan, two-sided
 * relationships, delete rules, sorting, object identities and teardown. Fixture tests get a new
 * store built from the same small model and work through the context of the thread they run on.
 * The store is reached through static calls on Stack, so a test that sets it up or cleans it up
 * again changes what its later calls see. A change made on an object must show at once in the
 * context's lookups and on the other side of its relationships, without a save.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/Stack.h"

using namespace store;

namespace {

// A small model: deal 1—n option 1—n voucher, a user with a to-one "login" merchant and its
// inverse, and a note entity without identifier attribute.
std::shared_ptr<Model> makeModel() {
  auto model = std::make_shared<Model>();
  EntityDescription deal("Deal");
  // A relationship takes its name, the destination entity, the name of its inverse and whether it
  // is to-many. Only the deal's options ask for a cascade; the option's vouchers leave the rule
  // out, and the deletion tests expect them to be nullified.
  deal.addAttribute("identifier", AttributeType::String)
      .addAttribute("title", AttributeType::String)
      .addAttribute("startDate", AttributeType::Date)
      .addAttribute("units", AttributeType::Integer64)
      .addAttribute("live", AttributeType::Boolean)
      .addAttribute("rating", AttributeType::Float)
      .addAttribute("tags", AttributeType::Transformable)
      .addRelationship("options", "Option", "deal", true, DeleteRule::Cascade)
      .setIdentifierAttribute("identifier");
  EntityDescription option("Option");
  option.addAttribute("identifier", AttributeType::String)
      .addRelationship("deal", "Deal", "options", false)
      .addRelationship("vouchers", "Voucher", "option", true)
      .setIdentifierAttribute("identifier");
  EntityDescription voucher("Voucher");
  voucher.addAttribute("identifier", AttributeType::String)
      .addAttribute("status", AttributeType::String)
      .addAttribute("code", AttributeType::String)
      .addIndex("code")
      .addRelationship("option", "Option", "vouchers", false)
      .setIdentifierAttribute("identifier");
  EntityDescription user("User");
  user.addAttribute("identifier", AttributeType::String)
      .addRelationship("login", "Merchant", "loginUser", false)
      .setIdentifierAttribute("identifier");
  EntityDescription merchant("Merchant");
  merchant.addAttribute("name", AttributeType::String)
      .addRelationship("loginUser", "User", "login", false);
  model->addEntity(std::move(deal));
  model->addEntity(std::move(option));
  model->addEntity(std::move(voucher));
  model->addEntity(std::move(user));
  model->addEntity(std::move(merchant));
  // finish gives an empty text on success. It runs after the last entity is added because Deal
  // names Option before Option is there, and inverses can only be matched with both sides present.
  // An ASSERT would not compile here, since the function returns a value.
  EXPECT_EQ(model->finish(), "");
  return model;
}

// Gives each test a store of its own and holds this thread's context for it. Tests that clean up
// the stack themselves still pass through TearDown, so resetting the context and cleaning up must
// both work a second time.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Stack::setUpInMemoryStore(makeModel()));
    context = Stack::contextForCurrentThread();
    ASSERT_TRUE(context);
  }
  void TearDown() override {
    // The fixture lets go of its context first, so that its own reference does not carry the
    // context past the store.
    context.reset();
    Stack::cleanUp();
  }
  // The result is dereferenced unchecked, so the name has to be an entity of makeModel.
  const EntityDescription& entity(const char* name) { return *context->entity(name); }
  // Fits only entities with an identifier attribute. Merchant has none, so tests insert it on the
  // context directly.
  std::shared_ptr<ManagedObject> make(const char* name, const char* identifier) {
    auto object = context->insert(name);
    object->setValueForAttribute("identifier", identifier);
    return object;
  }
  std::shared_ptr<Context> context;
};

TEST(StoreModelTest, RefusesARelationshipWithoutMatchingInverse) {
  Model model;
  EntityDescription a("A");
  a.addRelationship("b", "B", "a", false);
  EntityDescription b("B");
  // A's b expects its inverse to be called a, but this a names other as its own inverse, so the
  // two sides do not agree.
  b.addRelationship("a", "A", "other", false);
  model.addEntity(std::move(a));
  model.addEntity(std::move(b));
  EXPECT_NE(model.finish(), "");
  // A model that failed to finish must not become a store either.
  EXPECT_FALSE(Stack::setUpInMemoryStore(std::make_shared<Model>(std::move(model))));
}

TEST_F(StoreTest, AttributesKeepTheirTypeAndNumbersTakeTheAttributeWidth) {
  auto deal = context->insert("Deal");
  // The fraction is cut off, not rounded: 3.9 is read back as 3.
  deal->setValueForAttribute("units", 3.9);
  // Any nonzero number would do to show the conversion: 2 must come back as a true boolean, not as
  // the integer 2.
  deal->setValueForAttribute("live", 2);
  deal->setValueForAttribute("rating", 4.123456789);
  deal->setValueForAttribute("startDate", Date{100.0});
  deal->setValueForAttribute("tags", Array{"a", "b"});
  EXPECT_EQ(deal->valueForAttribute("units").kind(), Value::Kind::Integer);
  EXPECT_EQ(deal->valueForAttribute("units").integerValue(), 3);
  EXPECT_TRUE(deal->valueForAttribute("live").isBoolean());
  EXPECT_TRUE(deal->valueForAttribute("live").boolValue());
  EXPECT_FLOAT_EQ(static_cast<float>(deal->valueForAttribute("rating").doubleValue()), 4.1234567f);
  EXPECT_EQ(*deal->valueForAttribute("startDate").asDate(), Date{100.0});
  EXPECT_EQ(deal->valueForAttribute("tags"), Value(Array{"a", "b"}));
  // An attribute that was never set reads as null, while setting a name the entity does not have
  // reports false.
  EXPECT_TRUE(deal->valueForAttribute("title").isNull());
  EXPECT_FALSE(deal->setValueForAttribute("nothing", 1));
}

TEST_F(StoreTest, IdentifierLookupFollowsEveryChangeOfTheAttribute) {
  auto first = make("Voucher", "A");
  auto second = make("Voucher", "A");
  const auto& voucher = entity("Voucher");
  // Identifiers need not be unique. Both vouchers carry A, and the one inserted first is the
  // answer until it changes.
  EXPECT_EQ(context->findFirstByAttribute(voucher, "identifier", "A"), first);
  first->setValueForAttribute("identifier", "B");
  EXPECT_EQ(context->findFirstByAttribute(voucher, "identifier", "A"), second);
  EXPECT_EQ(context->findFirstByAttribute(voucher, "identifier", "B"), first);
  context->deleteObject(second);
  EXPECT_EQ(context->findFirstByAttribute(voucher, "identifier", "A"), nullptr);
  // Setting null has to take the object out of the lookup, or B would still lead to it.
  first->setValueForAttribute("identifier", Value());
  EXPECT_EQ(context->findFirstByAttribute(voucher, "identifier", "B"), nullptr);
  // Another attribute is found by scanning.
  first->setValueForAttribute("status", "open");
  EXPECT_EQ(context->findFirstByAttribute(voucher, "status", "open"), first);
}

TEST_F(StoreTest, TheSameTextSetAgainKeepsTheLookupsRight) {
  // Texts too long to be kept inside the value: the index refers to the stored text.
  const std::string first(40, 'a'), second(40, 'b');
  auto object = make("Voucher", first.c_str());
  auto other = make("Voucher", "other");
  const auto& voucher = entity("Voucher");
  // An equal text in a new string replaces the stored one. An index that went on referring to the
  // old characters would be left with freed memory, so the lookup afterwards must still work.
  object->setValueForAttribute("identifier", std::string(first));
  EXPECT_EQ(context->findFirstByAttribute(voucher, "identifier", first), object);
  object->setValueForAttribute("identifier", std::string(second));
  EXPECT_EQ(context->findFirstByAttribute(voucher, "identifier", first), nullptr);
  EXPECT_EQ(context->findFirstByAttribute(voucher, "identifier", second), object);
  // The text that object gave up is now taken by another voucher; deleting object must remove only
  // the entry for its present text.
  other->setValueForAttribute("identifier", std::string(first));
  EXPECT_EQ(context->findFirstByAttribute(voucher, "identifier", first), other);
  context->deleteObject(object);
  EXPECT_EQ(context->findFirstByAttribute(voucher, "identifier", second), nullptr);
  EXPECT_EQ(context->findFirstByAttribute(voucher, "identifier", first), other);
}

TEST_F(StoreTest, IdentifierLookupStaysFastForManyObjects) {
  // With 20000 vouchers, a scan for each lookup would visit about 10000 objects on average, some
  // 200 million in all. No time limit is checked, so a lost index shows only as a slow run.
  for (int i = 0; i < 20000; ++i) make("Voucher", std::to_string(i).c_str());
  const auto& voucher = entity("Voucher");
  for (int i = 0; i < 20000; ++i) {
    auto found = context->findFirstByAttribute(voucher, "identifier", std::to_string(i));
    ASSERT_TRUE(found);
    ASSERT_EQ(*found->valueForAttribute("identifier").asString(), std::to_string(i));
  }
}

TEST_F(StoreTest, IndexedLookupsAnswerAsAScanAndFollowEveryChange) {
  const auto& voucher = entity("Voucher");
  auto withCode = [&](const char* identifier, const Value& code, const char* status) {
    auto object = make("Voucher", identifier);
    object->setValueForAttribute("code", code);
    object->setValueForAttribute("status", status);
    return object;
  };
  auto v1 = withCode("v1", "C1", "open");
  auto v2 = withCode("v2", "C1", "used");
  auto v3 = withCode("v3", "C2", "open");
  auto v4 = withCode("v4", Value(), "open");
  // The lower-case c1 must not count as C1; equality tells case apart.
  withCode("v5", "c1", "open");
  // What every object read one by one answers.
  auto scan = [&](const Predicate& predicate) {
    std::vector<std::shared_ptr<ManagedObject>> found;
    for (const auto& object : context->findAll(voucher)) {
      if (predicate.evaluate(*object)) found.push_back(object);
    }
    return found;
  };
  // Runs the same predicates after each change and holds the store's answers against a plain scan,
  // so a stale index entry shows up as a difference.
  auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    // The conjunctions name the indexed attribute first in one row and second in the other. The
    // disjunction and the negation need objects from more than one index entry, so an answer taken
    // from C1's entry alone would be wrong.
    const Predicate predicates[] = {
        Predicate::equal("code", "C1"),
        Predicate::equal("code", "C1") && Predicate::equal("status", "used"),
        Predicate::equal("status", "open") && Predicate::equal("code", "C1"),
        Predicate::equal("code", "C3"),
        Predicate::equal("code", Value()),  // empty attributes are in no index
        Predicate::equal("code", 1),
        Predicate::equal("code", "C1") || Predicate::equal("code", "C2"),
        !Predicate::equal("code", "C1"),
    };
    for (const auto& predicate : predicates) {
      const auto expected = scan(predicate);
      // The lists are compared in order, so an indexed answer must come in the same sequence as
      // the scan's, and findFirst must give its front.
      EXPECT_EQ(context->findAll(voucher, predicate), expected);
      EXPECT_EQ(context->findFirst(voucher, predicate), expected.empty() ? nullptr : expected.front());
    }
    EXPECT_EQ(context->findAllByAttribute(voucher, "code", "C1"), scan(Predicate::equal("code", "C1")));
    const auto first = scan(Predicate::equal("code", "C1"));
    EXPECT_EQ(context->findFirstByAttribute(voucher, "code", "C1"), first.empty() ? nullptr : first.front());
  };
  check("as inserted");
  EXPECT_EQ(context->findAllByAttribute(voucher, "code", "C1"), (std::vector<std::shared_ptr<ManagedObject>>{v1, v2}));
  v1->setValueForAttribute("code", "C3");
  // v4 had no code and enters the index only now. C1 is then held by v2 and v4, and v2 is found
  // first.
  v4->setValueForAttribute("code", "C1");
  check("after changes");
  EXPECT_EQ(context->findFirstByAttribute(voucher, "code", "C1"), v2);
  context->deleteObject(v2);
  check("after a deletion");
  EXPECT_EQ(context->findFirstByAttribute(voucher, "code", "C1"), v4);
  // v3 was the only voucher with C2, so that entry must now yield nothing.
  v3->setValueForAttribute("code", Value());
  check("after emptying");
}

TEST_F(StoreTest, DeletingAnObjectWithManyRelatedObjectsUnlinksEachOfThem) {
  auto deal = make("Deal", "d");
  auto option = make("Option", "o");
  const auto& vouchers = *entity("Option").relationship("vouchers");
  deal->addToMany(*entity("Deal").relationship("options"), option);
  std::vector<std::shared_ptr<ManagedObject>> all;
  for (int i = 0; i < 5000; ++i) {
    all.push_back(make("Voucher", std::to_string(i).c_str()));
    option->addToMany(vouchers, all.back());
  }
  context->deleteObject(deal);  // cascades to the option, whose vouchers are nullified
  EXPECT_TRUE(option->isDeleted());
  // The test's own pointer keeps the deleted option readable, which lets its emptied set be
  // checked.
  EXPECT_TRUE(option->toMany(vouchers).empty());
  for (const auto& voucher : all) {
    // ASSERT stops at the first bad voucher, where EXPECT could print thousands of failures.
    ASSERT_FALSE(voucher->isDeleted());
    ASSERT_EQ(voucher->toOne("option"), nullptr);
  }
  EXPECT_EQ(context->count(entity("Voucher")), 5000u);
}

TEST_F(StoreTest, ToManyAndToOneKeepTheirInverses) {
  auto deal = make("Deal", "d1");
  auto other = make("Deal", "d2");
  auto option = make("Option", "o1");
  const auto& options = *entity("Deal").relationship("options");
  const auto& dealOfOption = *entity("Option").relationship("deal");

  deal->addToMany(options, option);
  EXPECT_EQ(option->toOne(dealOfOption), deal);
  // Moving the option to another deal takes it out of the first deal's set.
  option->setToOne(dealOfOption, other);
  EXPECT_TRUE(deal->toMany(options).empty());
  EXPECT_TRUE(other->toMany(options).contains(option.get()));
  // Removal from the to-many side must clear the option's to-one side as well.
  other->removeFromToMany(options, option.get());
  EXPECT_EQ(option->toOne(dealOfOption), nullptr);

  // One-to-one: taking the merchant for a second user clears the first user's side.
  auto user1 = make("User", "u1");
  auto user2 = make("User", "u2");
  auto merchant = context->insert("Merchant");
  EXPECT_TRUE(user1->setToOne("login", merchant));
  EXPECT_EQ(merchant->toOne("loginUser"), user1);
  EXPECT_TRUE(user2->setToOne("login", merchant));
  EXPECT_EQ(user1->toOne("login"), nullptr);
  EXPECT_EQ(merchant->toOne("loginUser"), user2);
  // A destination of the wrong entity is refused.
  user2->setToOne("login", deal);
  // The refused call leaves the earlier value in place and does not clear it.
  EXPECT_EQ(user2->toOne("login"), merchant);
}

TEST_F(StoreTest, LargeToManySetsStayConsistent) {
  auto option = make("Option", "o");
  const auto& vouchers = *entity("Option").relationship("vouchers");
  std::vector<std::shared_ptr<ManagedObject>> all;
  for (int i = 0; i < 100; ++i) {
    all.push_back(make("Voucher", std::to_string(i).c_str()));
    option->addToMany(vouchers, all.back());
    option->addToMany(vouchers, all.back());  // a second add changes nothing
  }
  EXPECT_EQ(option->toMany(vouchers).size(), 100u);
  // Clearing the to-one side of the 50 even-numbered vouchers must take them out of the option's
  // set, which leaves the odd ones.
  for (int i = 0; i < 100; i += 2) all[i]->setToOne("option", nullptr);
  EXPECT_EQ(option->toMany(vouchers).size(), 50u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(option->toMany(vouchers).contains(all[i].get()), i % 2 == 1);
}

TEST_F(StoreTest, DeletingNullifiesOrCascadesAsTheModelSays) {
  auto deal = make("Deal", "d");
  auto option = make("Option", "o");
  auto voucher = make("Voucher", "v");
  deal->addToMany(*entity("Deal").relationship("options"), option);
  option->addToMany(*entity("Option").relationship("vouchers"), voucher);

  context->deleteObject(deal);
  EXPECT_TRUE(deal->isDeleted());
  EXPECT_TRUE(option->isDeleted());  // cascade from the deal
  EXPECT_FALSE(voucher->isDeleted());  // nullify from the option
  EXPECT_EQ(voucher->toOne("option"), nullptr);
  EXPECT_EQ(context->count(entity("Deal")), 0u);
  EXPECT_EQ(context->count(entity("Option")), 0u);
  // A cascade or deletion must also clean the identifier index, not just the count.
  EXPECT_EQ(context->findFirstByAttribute(entity("Deal"), "identifier", "d"), nullptr);

  make("Voucher", "w");
  context->deleteAll(entity("Voucher"));
  EXPECT_TRUE(context->findAll(entity("Voucher")).empty());
  // The nullified v and the new w both go with deleteAll. The deal and the option went earlier, so
  // the context has nothing left registered.
  EXPECT_EQ(context->registeredObjectCount(), 0u);
}

TEST_F(StoreTest, PredicatesCompareTypedValues) {
  auto a = make("Deal", "a");
  a->setValueForAttribute("title", "Confirmed");
  a->setValueForAttribute("units", 5);
  a->setValueForAttribute("startDate", Date{10});
  auto b = make("Deal", "b");
  b->setValueForAttribute("title", "open");
  b->setValueForAttribute("units", 7);
  auto c = make("Deal", "c");  // no title, no units
  const auto& deal = entity("Deal");
  // Joins the identifiers of the matches in the order found, so "bc" means b and c, with b
  // inserted first.
  auto ids = [&](const Predicate& p) {
    std::string out;
    for (const auto& o : context->findAll(deal, p)) out += *o->valueForAttribute("identifier").asString();
    return out;
  };
  // Numbers compare across kinds: the stored integer 5 equals 5.0.
  EXPECT_EQ(ids(Predicate::equal("units", 5.0)), "a");
  EXPECT_EQ(ids(Predicate::equal("units", "5")), "");  // a text never equals a number
  EXPECT_EQ(ids(Predicate::greater("units", 5)), "b");
  // Comparing with null finds the deal whose title was never set.
  EXPECT_EQ(ids(Predicate::equal("title", Value())), "c");
  EXPECT_EQ(ids(Predicate::like("title", "confirmed", true)), "a");
  // Without the third argument, like tells upper case from lower case.
  EXPECT_EQ(ids(Predicate::like("title", "confirmed")), "");
  // The star stands for any run of characters, so C*d covers Confirmed.
  EXPECT_EQ(ids(Predicate::like("title", "C*d", false)), "a");
  // c has no title, so the like is false for it and the negation lets it in beside b.
  EXPECT_EQ(ids(!Predicate::like("title", "CONFIRMED", true)), "bc");
  EXPECT_EQ(ids(Predicate::greaterOrEqual("units", 5) && Predicate::less("units", 7)), "a");
  EXPECT_EQ(ids(Predicate::equal("identifier", "c") || Predicate::equal("title", "open")), "bc");
  // b and c have no start date, and a missing value is not greater than or equal to anything.
  EXPECT_EQ(ids(Predicate::greaterOrEqual("startDate", Date{10})), "a");
  // Quotes and OR are plain characters of the pattern. No title begins with an apostrophe, so
  // nothing matches.
  EXPECT_EQ(ids(Predicate::like("title", "'*' OR 1=1")), "");
  EXPECT_EQ(context->findFirst(deal, Predicate::equal("title", "open")), b);
}

TEST_F(StoreTest, SortingIsATotalOrderWithMissingValuesLast) {
  auto a = make("Deal", "a");
  a->setValueForAttribute("units", 2);
  auto b = make("Deal", "b");
  auto c = make("Deal", "c");
  c->setValueForAttribute("units", 1);
  auto d = make("Deal", "d");
  d->setValueForAttribute("units", 2);
  const auto& deal = entity("Deal");
  auto ids = [&](bool ascending) {
    std::string out;
    for (const auto& o : context->findAll(deal, Predicate(), {{"units", ascending}, {"identifier", true}})) {
      out += *o->valueForAttribute("identifier").asString();
    }
    return out;
  };
  // c has 1 unit, a and d tie at 2 and are put in order by identifier, and b has none and comes
  // last.
  EXPECT_EQ(ids(true), "cadb");
  // Descending swaps c behind a and d, yet b stays last: a missing value does not move with the
  // direction. The tie still follows the second key, which remains ascending.
  EXPECT_EQ(ids(false), "adcb");
}

TEST_F(StoreTest, IdentitiesBecomePermanentOnSaveAndTurnBackFromTheirURI) {
  auto deal = make("Deal", "d");
  // Kept as a value from before the save, so that the old identity can be compared with the new
  // one.
  ObjectID temporary = deal->objectID();
  EXPECT_TRUE(temporary.isTemporaryID());
  EXPECT_TRUE(context->hasChanges());
  EXPECT_TRUE(context->save());
  EXPECT_FALSE(context->hasChanges());
  ObjectID permanent = deal->objectID();
  EXPECT_FALSE(permanent.isTemporaryID());
  EXPECT_FALSE(temporary == permanent);

  // The way back from text gives an optional-like result, which has to be checked before it is
  // dereferenced.
  auto id = Stack::managedObjectIDForURIRepresentation(permanent.URIRepresentation());
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, permanent);
  EXPECT_EQ(context->existingObjectWithID(*id), deal);

  auto fresh = make("Option", "o");
  // A permanent identity can be had without a save.
  context->obtainPermanentIDs({fresh});
  EXPECT_FALSE(fresh->objectID().isTemporaryID());

  deal->setValueForAttribute("title", "changed");
  EXPECT_TRUE(context->hasChanges());
  context->deleteObject(deal);
  std::string error;
  // The deletion counts before any save: the identity no longer leads to an object, and the reason
  // goes into the text passed in. That argument may be left out, as in the call above.
  EXPECT_EQ(context->existingObjectWithID(*id, &error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST_F(StoreTest, ForeignAndMalformedURIsNameNoObject) {
  auto deal = make("Deal", "d");
  const std::string uri = deal->objectID().URIRepresentation();
  for (const std::string& bad : {std::string(""), std::string("x-mcstore://"), uri + "x",
                                std::string("x-mcstore://OTHER/Deal/p1"),
                                std::string("http://example.invalid/Deal/p1")}) {
    EXPECT_FALSE(Stack::managedObjectIDForURIRepresentation(bad)) << bad;
  }
  std::string unknownEntity = uri;
  // The 6 is the length of "/Deal/". Only the entity name changes, so the refusal comes from the
  // unknown entity and not from the rest of the URI.
  unknownEntity.replace(unknownEntity.find("/Deal/"), 6, "/Nope/");
  EXPECT_FALSE(Stack::managedObjectIDForURIRepresentation(unknownEntity));
  // A URI of a store that has since been torn down does not resolve in the new one.
  Stack::setUpInMemoryStore(makeModel());
  // Both stores have the same model, so the entity name alone cannot tell them apart; the URI has
  // to be tied to its store.
  EXPECT_FALSE(Stack::managedObjectIDForURIRepresentation(uri));
}

TEST_F(StoreTest, EachThreadHasItsOwnContext) {
  std::shared_ptr<Context> other;
  // The join comes before other is read, so the two threads never touch it at once. The shared
  // pointer keeps that context alive after its thread has ended.
  std::thread([&] { other = Stack::contextForCurrentThread(); }).join();
  ASSERT_TRUE(other);
  EXPECT_NE(other, context);
  EXPECT_EQ(Stack::contextForCurrentThread(), context);
}

TEST_F(StoreTest, ObjectsOutlivingTheStoreLoseTheirLinks) {
  auto deal = make("Deal", "d");
  auto option = make("Option", "o");
  option->setToOne("deal", deal);
  context.reset();
  Stack::cleanUp();
  // The test still holds the deal, so the link is empty because teardown cut it, not because the
  // deal is gone.
  EXPECT_EQ(option->toOne("deal"), nullptr);
  EXPECT_FALSE(Stack::contextForCurrentThread());
  // Writing to an object whose store is gone must not reach for the context it came from.
  deal->setValueForAttribute("title", "still fine");
}

}  // namespace
