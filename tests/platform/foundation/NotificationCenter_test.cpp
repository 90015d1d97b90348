/*
 * Exercises a NotificationCenter by registering callbacks under string names, posting those names
 * and checking which callbacks ran, in what order and on which thread. A post hands its observers
 * a Notification carrying an optional typed object and a user-info map. Registrations end by
 * token, by owner, by owner and name, or when a weakly held owner is destroyed. The tests build
 * their own center, so no registrations pass from one to another.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queues.h"

using foundation::Notification;
using foundation::NotificationCenter;

TEST(NotificationCenterTest, ObserversRunInRegistrationOrderWithObjectAndUserInfo) {
  NotificationCenter center;
  std::vector<std::string> calls;
  int seenObject = 0;
  std::string seenStatus;
  center.addObserver("thing", [&](const Notification& n) {
    calls.push_back("first");
    if (auto* v = n.objectAs<int>()) seenObject = *v;
  });
  center.addObserver("other", [&](const Notification&) { calls.push_back("other"); });
  center.addObserver("thing", [&](const Notification& n) {
    calls.push_back("second");
    if (auto* s = n.userInfoValue<std::string>("status")) seenStatus = *s;
  });
  center.addObserver("thing", [&](const Notification&) { calls.push_back("third"); });

  center.post("thing", 7, {{"status", std::string("Saving")}});

  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(seenObject, 7);
  EXPECT_EQ(seenStatus, "Saving");
}

TEST(NotificationCenterTest, RemovedObserversGetNothing) {
  NotificationCenter center;
  int byToken = 0, ownerA = 0, ownerAOther = 0, ownerB = 0;
  int a = 0, b = 0;  // owners
  auto token = center.addObserver("n", [&](const Notification&) { ++byToken; });
  center.addObserver(&a, "n", [&](const Notification&) { ++ownerA; });
  center.addObserver(&a, "m", [&](const Notification&) { ++ownerAOther; });
  center.addObserver(&b, "n", [&](const Notification&) { ++ownerB; });

  center.removeObserver(token);
  // Ends just the pairing of this owner with "n"; its "m" registration still counts, which is why
  // ownerAOther reaches 1.
  center.removeObserver(&a, "n");
  center.post("n");
  center.post("m");
  EXPECT_EQ(byToken, 0);
  EXPECT_EQ(ownerA, 0);
  EXPECT_EQ(ownerAOther, 1);
  EXPECT_EQ(ownerB, 1);

  center.removeObserver(&a);
  center.removeObserver(&b);
  center.post("n");
  center.post("m");
  EXPECT_EQ(ownerAOther, 1);
  EXPECT_EQ(ownerB, 1);
  EXPECT_EQ(center.observerCount("n"), 0u);
}

TEST(NotificationCenterTest, ObserverRemovedDuringAPostIsNotCalledByThatPost) {
  NotificationCenter center;
  std::vector<std::string> calls;
  // Declared ahead of the first observer, whose lambda captures it by reference, and assigned
  // further down. It must hold the second observer's token before the post, or the removal inside
  // the callback would miss it.
  foundation::ObserverToken second;
  center.addObserver("n", [&](const Notification&) {
    calls.push_back("first");
    center.removeObserver(second);
    // Registered during the post: only later posts reach it.
    center.addObserver("n", [&](const Notification&) { calls.push_back("late"); });
  });
  second = center.addObserver("n", [&](const Notification&) { calls.push_back("second"); });
  center.post("n");
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
  // The first callback runs again and registers another late observer, but this post reaches just
  // the one added last time, so a single "late" follows the second "first".
  center.post("n");
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "late"}));
}

namespace {

struct Listener {
  int count = 0;
  void onThing(const Notification&) { ++count; }
};

}  // namespace

TEST(NotificationCenterTest, MemberObserversAndWeaklyHeldOwners) {
  NotificationCenter center;
  Listener plain;
  center.addObserver(&plain, "thing", &Listener::onThing);
  auto shared = std::make_shared<Listener>();
  center.addObserver(shared, "thing", &Listener::onThing);
  center.post("thing");
  EXPECT_EQ(plain.count, 1);
  EXPECT_EQ(shared->count, 1);

  std::weak_ptr<Listener> weak = shared;
  shared.reset();
  // Expiry here proves that the center kept no strong reference to the listener.
  EXPECT_TRUE(weak.expired());
  center.post("thing");  // the released owner is skipped, not called
  EXPECT_EQ(plain.count, 2);
  center.removeObserver(&plain);
}

TEST(NotificationCenterTest, DeliveryIsOnThePostingThread) {
  NotificationCenter center;
  std::thread::id seen;
  center.addObserver("bg", [&](const Notification&) { seen = std::this_thread::get_id(); });
  foundation::SerialQueue queue("test.poster");
  std::thread::id queueThread;
  // sync returns after the block has finished, so both thread ids are written before they are
  // compared.
  queue.sync([&] {
    queueThread = std::this_thread::get_id();
    center.post("bg");
  });
  EXPECT_EQ(seen, queueThread);
  EXPECT_NE(seen, std::this_thread::get_id());
}
