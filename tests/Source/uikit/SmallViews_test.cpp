/*
 * Checks a set of small view helpers: a loading view built from a nib, geometry functions, a table
 * header, a bar that slides away on scrolling, array-backed table data sources, pinning
 * constraints and text styles. The tests are independent of one another and share the fixture for
 * its root view and idiom. Nibs are registered globally by name, so a test that swaps one has to
 * put it back.
 */
#include <gmock/gmock.h>

#include "Source/uikit/KVExposableView.h"
#include "Source/uikit/KVTableHeaderView.h"
#include "Source/uikit/KVTableViewArrayDatasource.h"
#include "Source/uikit/LoadingView.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UITextViewStyle.h"
#include "Source/uikit/UIViewAutoLayout.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Storyboard.h"
#include "UIKitTestSupport.h"

namespace uikit_testing {
namespace {

class SmallViewsTest : public UIKitTest {};

TEST_P(SmallViewsTest, LoadingViewAnimatesItsIndicator) {
  auto loading = LoadingView::loadingView();
  ASSERT_TRUE(loading);
  EXPECT_EQ(loading->backgroundColor(), UIColorMerchant::MTBackgroundGrayColor());
  EXPECT_EQ(loading->statusLabel()->text(), "Loading...");
  EXPECT_EQ(loading->statusLabel()->font().fontName(), "OpenSans-Light");
  EXPECT_EQ(loading->statusLabel()->font().pointSize(), 30);
  EXPECT_EQ(loading->statusLabel()->textColor(), UIColorMerchant::MTMediumGrayColor());
  root->view()->addSubview(loading);
  loading->startAnimating();
  EXPECT_TRUE(loading->activityIndicator()->isAnimating());
  EXPECT_FALSE(loading->activityIndicator()->isHidden());
  loading->stopAnimating();
  EXPECT_FALSE(loading->activityIndicator()->isAnimating());
  // Stopping also hides the indicator, and starting has to show it again.
  EXPECT_TRUE(loading->activityIndicator()->isHidden());
}

TEST_P(SmallViewsTest, LoadingViewIsNoneWhenTheNibHoldsSomethingElse) {
  LoadingView::loadingView();  // registers the real nib once
  // The replacement nib yields a plain view. loadingView must notice that the type is wrong and
  // return nothing instead of handing it out as a LoadingView.
  ui::Nib::registerNib("LoadingView", [](const std::shared_ptr<void>&) {
    return std::vector<std::shared_ptr<ui::View>>{std::make_shared<ui::View>()};
  });
  EXPECT_FALSE(LoadingView::loadingView());
  // An empty nib must give nothing as well, so the first element may not be read unchecked.
  ui::Nib::registerNib("LoadingView", [](const std::shared_ptr<void>&) { return std::vector<std::shared_ptr<ui::View>>{}; });
  EXPECT_FALSE(LoadingView::loadingView());
  // The automatic registration happens once only and would not undo the replacement. This explicit
  // call restores the real nib for the tests that follow.
  LoadingView::registerNib();
  EXPECT_TRUE(LoadingView::loadingView());
}

TEST_P(SmallViewsTest, FrameAccessorsAndOnePixel) {
  ui::View v(ui::Rect(0, 0, 10, 10));
  UIViewExtensions::setBottom(v, 100);
  EXPECT_EQ(v.frame().y(), 100);
  ui::View w(ui::Rect(0, 20, 10, 10));
  UIViewExtensions::setBottom(w, 100);
  EXPECT_EQ(w.frame().y(), 120);
  UIViewExtensions::setRight(w, 5);
  EXPECT_EQ(w.frame().x(), 5);
  EXPECT_EQ(UIViewExtensions::right(w), 15);
  // One pixel is 1 / scale points: 0.5 at scale 2 and a third at scale 3. A scale of 0 falls back
  // to 1 instead of dividing by zero.
  for (auto [scale, expected] : {std::pair{2.0, 0.5}, std::pair{3.0, 1.0 / 3}, std::pair{0.0, 1.0}}) {
    ui::Application::shared().setScreenScale(scale);
    EXPECT_DOUBLE_EQ(UIViewExtensions::onePixelScreenScaleBasedLineWidth(), expected);
  }
}

TEST_P(SmallViewsTest, TableHeaderViewLaysOutTitleAndHairline) {
  auto header = KVTableHeaderView::create({0, 0, 320, 30});
  header->titleLabel()->setText("Vouchers");
  // The subviews get their frames during layout, so it has to be forced before they are read.
  header->layoutIfNeeded();
  EXPECT_EQ(header->frame(), (ui::Rect{0, 0, 320, 30}));
  EXPECT_EQ(header->dividerLineView()->frame().height(), 0.5);
  // The hairline is half a point high and ends on the bottom edge, so it runs from 29.5 to 30.
  EXPECT_EQ(header->dividerLineView()->frame().maxY(), 30);
  EXPECT_EQ(header->titleLabel()->font().pointSize(), 15);
}

TEST_P(SmallViewsTest, ExposableViewCreepsAndSnaps) {
  auto container = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 480));
  auto scroll = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, 320, 480));
  scroll->setContentSize({320, 2000});
  auto exposable = std::make_shared<KVExposableView>(ui::Rect(0, 0, 320, 50));
  container->addSubview(scroll);
  container->addSubview(exposable);
  // Positions must come from constraints; otherwise the frame would be turned into constraints
  // that compete with the one below.
  exposable->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The constant is what the exposable view moves: 0 shows it fully, and -50, its own height, puts
  // it completely above the container.
  auto top = ui::LayoutConstraint::make(exposable, ui::LayoutAttribute::Top, ui::LayoutRelation::Equal, container,
                                        ui::LayoutAttribute::Top, 1, 0);
  container->addConstraint(top);
  exposable->setExposableViewTopConstraint(top);
  exposable->setControlScrollView(scroll);
  // The scroll view has to be assigned first. It gets a top inset equal to the view's height, so
  // its content starts below the view.
  exposable->adjustInsetsForControlScrollView();
  EXPECT_EQ(scroll->contentInset().top, 50);
  scroll->setContentOffset({0, 10});
  exposable->updatePosition();
  // Scrolling down moves the view by a single point, however far the content went.
  EXPECT_EQ(top->constant(), -1);
  EXPECT_EQ(exposable->lastScrollDirection(), 1);
  scroll->setContentOffset({0, 5});
  exposable->updatePosition();
  EXPECT_EQ(top->constant(), 0);
  scroll->setContentOffset({0, 20});
  exposable->updatePosition();
  // Settles a position in between: the last direction was down, so the view goes all the way out
  // to -50.
  exposable->updateFinalPosition();
  EXPECT_EQ(top->constant(), -50);
  // With an inset of 50 this offset is the very top of the content, where the view must be fully
  // shown at once and not creep back point by point.
  scroll->setContentOffset({0, -50});
  exposable->updatePosition();
  EXPECT_EQ(top->constant(), 0);
  EXPECT_EQ(exposable->lastContentOffset(), -50);
}

TEST_P(SmallViewsTest, ArrayDataSources) {
  auto table = std::make_shared<ui::TableView>(ui::Rect(0, 0, 320, 400));
  table->registerCell("cell", [](const std::string& id) {
    return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, id);
  });
  auto ds = KVTableViewArrayDatasource<std::string>::tableViewArrayDataSourceWithItems(
      {"a", "b", "c"}, "cell", [](const std::string& item, ui::TableViewCell* cell, ui::IndexPath) {
        // The cell can be null when the table has none for the identifier, so the callback checks
        // before using it.
        if (cell) cell->textLabel()->setText(item);
      });
  EXPECT_EQ(ds->numberOfRows(*table, 0), 3);
  // The section is ignored: the data source has one list and gives its length for whichever
  // section is asked.
  EXPECT_EQ(ds->numberOfRows(*table, 5), 3);
  table->setDataSource(ds);
  EXPECT_EQ(table->cellForRow({0, 1})->textLabel()->text(), "b");
  // An unregistered identifier gives no cell, and the empty configure callback must not be called
  // on the way.
  auto none = KVTableViewArrayDatasource<std::string>::tableViewArrayDataSourceWithItems({"x"}, "unregistered", {});
  EXPECT_FALSE(none->cellForRow(*table, {0, 0}));
  // Without a callback that says a row may be edited, the answer is no.
  auto editable = KVEditableTableViewArrayDatasource<std::string>::tableViewArrayDataSourceWithItems(
      {"a"}, "cell", {}, {}, {});
  EXPECT_FALSE(editable->canEditRow(*table, {0, 0}));
  std::vector<ui::IndexPath> deleted;
  auto deletable = KVEditableTableViewArrayDatasource<std::string>::tableViewArrayDataSourceWithItems(
      {"a"}, "cell", {}, [](ui::IndexPath) { return true; },
      [&](ui::TableViewCellEditingStyle, ui::IndexPath p) { deleted.push_back(p); });
  table->setDataSource(deletable);
  // The swipe asks canEditRow first and then reaches the commit callback, which receives the path
  // of the row. Acting on it is left to that callback.
  table->swipeToDelete({0, 0});
  EXPECT_EQ(deleted, (std::vector<ui::IndexPath>{{0, 0}}));
}

TEST_P(SmallViewsTest, PinningFillsTheViewAndTextViewStyles) {
  auto container = std::make_shared<ui::View>(ui::Rect(0, 0, 300, 200));
  auto content = std::make_shared<ui::View>();
  // Switched off before the constraints are added, so that the empty starting frame does not
  // conflict with them.
  content->setTranslatesAutoresizingMaskIntoConstraints(false);
  container->addSubview(content);
  UIViewAutoLayout::applyAutoresizingWidthtAndHeightConstraintforSubView(*container, content);
  EXPECT_EQ(container->constraints().size(), 4u);
  container->layoutIfNeeded();
  // The content started with an empty frame, so filling the container can only come from the four
  // constraints.
  EXPECT_EQ(content->frame(), container->bounds());

  ui::TextView text;
  // Set beforehand to tell the two styles apart: the message style leaves the alignment alone,
  // while the title style forces it to the centre.
  text.setTextAlignment(ui::TextAlignment::Right);
  UITextViewStyle::applyUserInputMessageStyle(text);
  EXPECT_EQ(text.font().fontName(), "OpenSans-Light");
  EXPECT_EQ(text.textColor(), UIColorMerchant::MTDarkGrayColor()) << "what is typed is text, not a placeholder";
  EXPECT_EQ(text.textAlignment(), ui::TextAlignment::Right);
  UITextViewStyle::applyPopoverTitleStyle(text);
  EXPECT_EQ(text.font().fontName(), "OpenSans");
  EXPECT_EQ(text.textAlignment(), ui::TextAlignment::Center);
}

UIKIT_BOTH_IDIOMS(SmallViewsTest);

}  // namespace
}  // namespace uikit_testing
