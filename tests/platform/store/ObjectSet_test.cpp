#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectSet.h"

namespace {

using store::ManagedObject;
using store::ObjectSet;

// The set against a plain reference through random insertions and removals, small (a scan) and
// large (the index, grown and emptied again), so that every probe and every shift is exercised.
TEST(ObjectSetTest, AgreesWithAReferenceSetThroughInsertionsAndRemovals) {
  for (const std::size_t pool : {8u, 40u, 3000u}) {
    SCOPED_TRACE(pool);
    std::vector<std::shared_ptr<ManagedObject>> objects;
    for (std::size_t i = 0; i < pool; ++i) objects.push_back(std::make_shared<ManagedObject>());
    ObjectSet set;
    std::set<const ManagedObject*> reference;
    std::mt19937 random(static_cast<unsigned>(pool));
    for (int step = 0; step < 20000; ++step) {
      const auto& object = objects[random() % pool];
      // Mostly insertions first, then mostly removals, so that the set fills up and drains.
      const bool insert = (random() % 100) < (step < 10000 ? 70u : 30u);
      if (insert) {
        EXPECT_EQ(set.insert(object), reference.insert(object.get()).second);
      } else {
        EXPECT_EQ(set.erase(object.get()), reference.erase(object.get()) == 1);
      }
      if (step % 97 == 0) {
        ASSERT_EQ(set.size(), reference.size());
        for (const auto& candidate : objects) {
          const bool member = reference.count(candidate.get()) == 1;
          ASSERT_EQ(set.contains(candidate.get()), member);
          ASSERT_EQ(set.find(candidate.get()), member ? candidate : nullptr);
        }
        std::set<const ManagedObject*> listed;
        for (const auto& member : set) listed.insert(member.get());
        ASSERT_EQ(listed, reference);
      }
    }
    EXPECT_FALSE(set.insert(nullptr));
    EXPECT_FALSE(set.erase(nullptr));
    EXPECT_FALSE(set.contains(nullptr));
    set.clear();
    EXPECT_TRUE(set.empty());
    EXPECT_FALSE(set.contains(objects[0].get()));
    EXPECT_TRUE(set.insert(objects[0]));
    EXPECT_TRUE(set.contains(objects[0].get()));
  }
}

}  // namespace
