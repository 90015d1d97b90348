/*
 * Checks how impressions are collected and written. A test opens an impression, attaches widgets
 * to its id, adds contents under the widget ids and then closes the impression, which puts one
 * record into the test sink, where the assertions read it. Each id comes from the step before, so
 * the order of calls matters, and after closing neither id takes anything more. Two tests leave
 * this path: one hands content straight to the generator, the other adds the cells of a visible
 * table.
 */
#include <gtest/gtest.h>

#include "metrics/KXSpoorixVisibleContent.h"
#include "tests/metrics/MetricsTestSupport.h"

using foundation::Json;
using metrics_test::MetricsTest;

namespace {

class ImpressionsTest : public MetricsTest {
 protected:
  // The static KXSpoorix calls in the tests take no facade, so the facade is made first, and the
  // start call comes before any impression is created.
  void SetUp() override {
    MetricsTest::SetUp();
    makeFacade();
    KXSpoorix::startSpoorixWithAppName("ios-mobile-merchant", "3.4.1-210", "client-1", "mobile-merchant");
  }

  // The name is built from the position, so adding position 3 twice gives "item-3" both times and
  // the two can count as the same item.
  static void addAt(const std::string& widget, std::uint64_t position, std::uint64_t typePosition = 0) {
    KXSpoorix::addContentToWidgetID(widget, "item-" + std::to_string(position), std::nullopt, position, typePosition,
                                    std::string("deal"));
  }

  // The JSON expected for something added with addAt. Since addAt passes no content data,
  // contentData holds the count alone.
  static Json item(std::uint64_t position, int count, std::uint64_t typePosition = 0) {
    return Json{{"name", "item-" + std::to_string(position)},
                {"position", position},
                {"type", "deal"},
                {"typePosition", typePosition},
                {"contentData", {{"impressionCount", count}}}};
  }
};

TEST_F(ImpressionsTest, RepeatedContentsAreCountedAndTheRangeKept) {
  const auto impression = KXSpoorix::createImpression();
  ASSERT_TRUE(impression);
  const auto widget = KXSpoorix::addWidgetWithWidgetName("deal_list", *impression);
  ASSERT_TRUE(widget);
  // The second 3 adds no entry but raises the count of the first to 2. With the later (5, 1), four
  // items remain from five calls.
  for (std::uint64_t position : {3, 5, 3, 1}) addAt(*widget, position);
  // The same position with another type position is another item.
  addAt(*widget, 5, 1);

  KXSpoorix::closeImpressionWithID(impression);
  ASSERT_EQ(sink_->count(), 1u);
  const Json record = sink_->last();
  EXPECT_EQ(record["type"], "impression");
  EXPECT_EQ(record["event_name"], "spoorix");
  // Items stand in the order they were first added, not by position: 3, 5, 1, then 5 with type
  // position 1. The range is the lowest and highest position, 1 and 5.
  EXPECT_EQ(record["widgets"], Json::array({Json{{"name", "deal_list"},
                                                 {"firstElementShowed", 1},
                                                 {"lastElementShowed", 5},
                                                 {"content", {item(3, 2), item(5, 1), item(1, 1), item(5, 1, 1)}}}}));
}

TEST_F(ImpressionsTest, WidgetsInAttachingOrderAndEmptyWidgets) {
  const auto impression = KXSpoorix::createImpression();
  const auto a = KXSpoorix::addWidgetWithWidgetName("A", *impression);
  const auto b = KXSpoorix::addWidgetWithWidgetName("B", *impression);
  // Only the second widget gets content, so the order in the record can't come from which widget
  // was filled first.
  addAt(*b, 2);
  KXSpoorix::closeImpressionWithID(impression);
  const Json widgets = sink_->last()["widgets"];
  ASSERT_EQ(widgets.size(), 2u);
  // A widget without content is still written, with 0 for both ends of the range and an empty
  // array.
  EXPECT_EQ(widgets[0], Json::parse(R"({"name": "A", "firstElementShowed": 0, "lastElementShowed": 0, "content": []})"));
  EXPECT_EQ(widgets[1]["name"], "B");
  EXPECT_EQ(widgets[1]["content"], Json::array({item(2, 1)}));
}

TEST_F(ImpressionsTest, ClosedOrUnknownIdsWriteNothingMore) {
  const auto impression = KXSpoorix::createImpression();
  const auto widget = KXSpoorix::addWidgetWithWidgetName("A", *impression);
  KXSpoorix::closeImpressionWithID(impression);
  // The first close forgot the id, so this one finds nothing to write and the count stays at 1.
  KXSpoorix::closeImpressionWithID(impression);
  EXPECT_EQ(sink_->count(), 1u);
  EXPECT_EQ(KXSpoorix::addWidgetWithWidgetName("B", *impression), std::nullopt);
  addAt(*widget, 1);  // ignored
  // Closing removed the widget along with its impression, and the late add did not bring it back.
  EXPECT_TRUE(facade_->openImpressionsHelper()->widgets().empty());
}

TEST_F(ImpressionsTest, ClosingWithoutAnIdWritesTheBookkeepingAsALogRecord) {
  const auto impression = KXSpoorix::createImpression();
  // Without an id no impression is closed. A log record describing the helper's state is written
  // instead.
  KXSpoorix::closeImpressionWithID(std::nullopt);
  ASSERT_EQ(sink_->count(), 1u);
  const Json record = sink_->last();
  EXPECT_EQ(record["event_name"], "log-mobile");
  EXPECT_EQ(record["log_level"], "metrics-ios");
  EXPECT_EQ(record["file"], "KXOpenImpressionsHelper");
  EXPECT_EQ(record["method"], "removeImpressionsWithID:");
  // rfind with position 0 can only match at the start, so this is a prefix test. The rest of the
  // message is left open.
  EXPECT_EQ(record["log_message"].get<std::string>().rfind("impressionError:{", 0), 0u);
  // Nothing was forgotten.
  EXPECT_EQ(facade_->openImpressionsHelper()->impressions().count(*impression), 1u);
}

TEST_F(ImpressionsTest, ContentWithoutPositionIsDropped) {
  const auto impression = KXSpoorix::createImpression();
  const auto widget = KXSpoorix::addWidgetWithWidgetName("A", *impression);
  KXSpoorixDictionary content;
  content.setObject(std::string("x"), "name");
  // A reference into the helper's own map, so addContent below works on the live entry. at()
  // throws if the widget is not there.
  auto& stored = facade_->openImpressionsHelper()->widgets().at(*widget);
  KXSpoorixDictionary before = stored;
  // Straight to the generator: the facade always gives a position.
  KXSpoorixDependencyInjector injector({}, {}, {}, {});
  injector.widgetGenerator()->addContent(content, stored);
  EXPECT_EQ(stored, before);
}

// Plays both the cell and the content it carries: asked for "trackingContent" it returns itself,
// or null if built not to carry any. The returned pointer owns nothing, so the object must outlive
// its use.
class Content : public KXSpoorixWidgetContentProtocol, public KXSpoorixContentCarrier {
 public:
  explicit Content(std::uint64_t row, bool carries) : row_(row), carries_(carries) {}
  std::optional<std::string> widgetContentName() const override { return "row-" + std::to_string(row_); }
  std::optional<Json> widgetContentDataDictionary() const override { return std::nullopt; }
  std::uint64_t widgetContentPosition() const override { return row_; }
  std::optional<std::string> widgetContentType() const override { return std::string("cell"); }
  const KXSpoorixWidgetContentProtocol* spoorixContentForProperty(const std::string& name) const override {
    return carries_ && name == "trackingContent" ? this : nullptr;
  }

 private:
  std::uint64_t row_;
  bool carries_;
};

TEST_F(ImpressionsTest, VisibleCellsAreAddedInRowOrder) {
  const auto impression = KXSpoorix::createImpression();
  const auto widget = KXSpoorix::addWidgetWithWidgetName("table", *impression);
  // Owns the cells, while visible holds bare pointers to them. Growing this vector moves the
  // unique_ptrs but not the objects, so the pointers stay valid.
  std::vector<std::unique_ptr<Content>> cells;
  std::vector<KXSpoorixVisibleCell> visible;
  // The rows come shuffled and row 7 carries no content, so the expected result is 4, 5, 6, 8, 9.
  for (long row : {9, 4, 7, 5, 8, 6}) {
    cells.push_back(std::make_unique<Content>(row, row != 7));
    visible.push_back({row, cells.back().get()});
  }
  KXSpoorixCreateWidgetsContentForWhateverIsLoadedInWidget(*widget, visible, "trackingContent");
  KXSpoorix::closeImpressionWithID(impression);
  const Json record = sink_->last();
  std::vector<std::string> names;
  for (const auto& content : record["widgets"][0]["content"]) names.push_back(content["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"row-4", "row-5", "row-6", "row-8", "row-9"}));
}

}  // namespace
