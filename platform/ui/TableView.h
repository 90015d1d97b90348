/*
 * Declares a table view, the data source and delegate it asks for content and decisions, and a
 * pull-to-refresh control. The data source supplies counts, cells and titles; the delegate may
 * override heights, supply header and footer views, and steer selection. The table refers to both
 * weakly, so their owner must keep them alive. Counts, geometry and measured heights are caches
 * filled on demand, which is why queries such as numberOfRows and rectForRow are not const.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

// Declared ahead because the interfaces below take a TableView, and TableView refers to a
// RefreshControl, before either is defined.
class RefreshControl;
class TableView;

enum class TableViewStyle { Plain = 0, Grouped = 1 };
// None scrolls only as far as needed to bring the row into view; the others line the row up with
// that part of the table.
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1 };
enum class TableViewCellEditingStyle { None = 0, Delete = 1, Insert = 2 };

// Answers for the table's content. Row counts are cached between reloads, so after they change the
// table must be told through reloadData or one of the insert and delete calls.
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSections(TableView& t) { (void)t; return 1; }
  virtual int numberOfRows(TableView& t, int section) = 0;
  // Called for rows coming into view, usually answered with a dequeued cell. Returning null leaves
  // the row's space empty.
  virtual std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath indexPath) = 0;
  // Used when the delegate gives no header view. A title also gives the header a height of 28 if
  // it would otherwise have none.
  virtual std::optional<std::string> titleForHeader(TableView& t, int section) { (void)t; (void)section; return std::nullopt; }
  virtual std::optional<std::string> titleForFooter(TableView& t, int section) { (void)t; (void)section; return std::nullopt; }
  // False by default, which makes swipeToDelete do nothing.
  virtual bool canEditRow(TableView& t, IndexPath p) { (void)t; (void)p; return false; }
  // Should change the underlying data first and then call deleteRows, which re-reads the counts
  // straight away.
  virtual void commitEditingStyle(TableView& t, TableViewCellEditingStyle style, IndexPath p) { (void)t; (void)style; (void)p; }
};

// Every method has a default, so a delegate overrides just what it needs. An empty optional for a
// height leaves the choice to the table's own settings.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  // None: the table's own row height (or the cell's fitting height for automatic rows).
  virtual std::optional<double> heightForRow(TableView& t, IndexPath p) { (void)t; (void)p; return std::nullopt; }
  // Stands in for a self-sizing row until its cell has been measured on screen; it affects the
  // content size and the positions of rows further down.
  virtual std::optional<double> estimatedHeightForRow(TableView& t, IndexPath p) { (void)t; (void)p; return std::nullopt; }
  virtual std::optional<double> heightForHeader(TableView& t, int section) { (void)t; (void)section; return std::nullopt; }
  virtual std::optional<double> heightForFooter(TableView& t, int section) { (void)t; (void)section; return std::nullopt; }
  // Asked when the header comes into view with a height above 0. Null falls back to the data
  // source's title.
  virtual std::shared_ptr<View> viewForHeader(TableView& t, int section) { (void)t; (void)section; return nullptr; }
  virtual std::shared_ptr<View> viewForFooter(TableView& t, int section) { (void)t; (void)section; return nullptr; }
  // Refusing here ends the tap before willSelectRow is asked.
  virtual bool shouldHighlightRow(TableView& t, IndexPath p) { (void)t; (void)p; return true; }
  // None refuses the selection; another path selects that row instead.
  virtual std::optional<IndexPath> willSelectRow(TableView& t, IndexPath p) { (void)t; return p; }
  virtual void didSelectRow(TableView& t, IndexPath p) { (void)t; (void)p; }
  virtual void didDeselectRow(TableView& t, IndexPath p) { (void)t; (void)p; }
  // Called when a cell has just been fetched, after its selected state is set but before it gets
  // its frame.
  virtual void willDisplayCell(TableView& t, TableViewCell& c, IndexPath p) { (void)t; (void)c; (void)p; }
  // Called while the cell still has its state and superview, just before it goes to the reuse
  // pool.
  virtual void didEndDisplayingCell(TableView& t, TableViewCell& c, IndexPath p) { (void)t; (void)c; (void)p; }
};

// Sections of rows laid out top to bottom; only the rows in view have cells, which come from
// the data source and go back to a reuse pool when they leave the view.
class TableView : public ScrollView {
 public:
  // As a row height this turns on self-sizing: negative values count as no fixed height, and
  // layoutSubviews then measures the cells in view.
  static constexpr double kAutomaticDimension = -1;
  using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;

  explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
  TableViewStyle style() const { return style_; }

  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  // Reloads at once, so the source must be ready to answer numberOfSections and numberOfRows when
  // it is set.
  void setDataSource(const std::shared_ptr<TableViewDataSource>& d) { dataSource_ = d; reloadData(); }
  std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TableViewDelegate>& d) {
    delegate_ = d;
    // The base class keeps its own reference for scroll events, so both must be set together.
    ScrollView::setDelegate(d);
    setNeedsLayout();
  }

  double rowHeight() const { return rowHeight_; }
  // Heights measured earlier are kept, and are used again if the row height goes back to
  // automatic.
  void setRowHeight(double h) { rowHeight_ = h; invalidate(); }
  double estimatedRowHeight() const { return estimatedRowHeight_; }
  void setEstimatedRowHeight(double h) { estimatedRowHeight_ = h; invalidate(); }
  double sectionHeaderHeight() const { return headerHeight_; }
  void setSectionHeaderHeight(double h) { headerHeight_ = h; invalidate(); }
  double sectionFooterHeight() const { return footerHeight_; }
  void setSectionFooterHeight(double h) { footerHeight_ = h; invalidate(); }
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle s) { separatorStyle_ = s; setNeedsDisplay(); }
  std::optional<Color> separatorColor() const { return separatorColor_; }
  void setSeparatorColor(std::optional<Color> c) { separatorColor_ = c; }
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool a) { allowsSelection_ = a; }
  bool allowsMultipleSelection() const { return allowsMultiple_; }
  void setAllowsMultipleSelection(bool a) { allowsMultiple_ = a; }
  std::shared_ptr<View> tableHeaderView() const { return tableHeader_; }
  void setTableHeaderView(std::shared_ptr<View> v);
  std::shared_ptr<View> tableFooterView() const { return tableFooter_; }
  void setTableFooterView(std::shared_ptr<View> v);
  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> v);

  // Cells: registration by reuse identifier, and dequeuing (a pooled cell after
  // prepareForReuse, else a new one from the registration; none when nothing is registered).
  void registerCell(const std::string& reuseIdentifier, CellFactory factory);
  void registerHeaderFooter(const std::string& reuseIdentifier, std::function<std::shared_ptr<View>()> factory);
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
  // Falls back to a plain cell when nothing is registered, so callers need not check for null.
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier, IndexPath indexPath);
  std::shared_ptr<View> dequeueReusableHeaderFooter(const std::string& reuseIdentifier);

  // Data.
  void reloadData();
  void reloadRows(const std::vector<IndexPath>& paths, RowAnimation animation);
  void reloadSections(const std::vector<int>& sections, RowAnimation animation);
  void insertRows(const std::vector<IndexPath>& paths, RowAnimation animation);
  void deleteRows(const std::vector<IndexPath>& paths, RowAnimation animation);
  void insertSections(const std::vector<int>& sections, RowAnimation animation);
  void deleteSections(const std::vector<int>& sections, RowAnimation animation);
  void beginUpdates();
  void endUpdates();
  void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion = {});
  // The edits in call order, including begin and end marks. It grows until clearUpdateLog is
  // called.
  const std::vector<UpdateRecord>& updateLog() const { return updates_; }
  void clearUpdateLog() { updates_.clear(); }

  int numberOfSections();
  int numberOfRows(int section);

  // Geometry (in content coordinates).
  Rect rectForRow(IndexPath p);
  Rect rectForHeader(int section);
  Rect rectForFooter(int section);
  Rect rectForSection(int section);
  // Takes a point in content coordinates, that is, with the scroll offset included.
  std::optional<IndexPath> indexPathForRowAtPoint(Point p);

  // What is on screen.
  std::shared_ptr<TableViewCell> cellForRow(IndexPath p);
  // Finds cells currently in view only; a pooled cell belongs to no row.
  std::optional<IndexPath> indexPathForCell(const TableViewCell* cell);
  std::vector<std::shared_ptr<TableViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleRows();
  std::shared_ptr<View> headerView(int section);

  // Selection (programmatic selection tells no delegate, as on the platform).
  void selectRow(std::optional<IndexPath> p, bool animated, TableViewScrollPosition position);
  void deselectRow(IndexPath p, bool animated);
  std::optional<IndexPath> indexPathForSelectedRow() const;
  std::vector<IndexPath> indexPathsForSelectedRows() const;
  // A person tapping the row: highlight, will-select, select, did-select (deselecting the
  // others unless multiple selection is on).
  void tapRow(IndexPath p);
  // A person swiping the row and confirming delete.
  void swipeToDelete(IndexPath p);

  void scrollToRow(IndexPath p, TableViewScrollPosition position, bool animated);

  std::shared_ptr<RefreshControl> refreshControl() const;

  void layoutSubviews() override;
  void touchesEnded(const Touch& touch) override;
  void draw(GraphicsContext& context, const Rect& rect) override;
  void didAddSubview(const std::shared_ptr<View>& subview) override;

 protected:
  // Lays out right away rather than at the next pass, so rows scrolled into view have cells before
  // the scroll step ends.
  void didScroll() override { setNeedsLayout(); layoutIfNeeded(); }

 private:
  // One section's position in content coordinates. The header begins at top, rowTops and
  // rowHeights run in parallel with one entry per row, and the footer ends at bottom.
  struct SectionGeometry {
    double top = 0;
    double headerHeight = 0;
    std::vector<double> rowTops;
    std::vector<double> rowHeights;
    double footerHeight = 0;
    double bottom = 0;
  };
  // For changes that move rows but leave their number alone: cached counts and measured heights
  // stay valid.
  void invalidate() { geometryValid_ = false; setNeedsLayout(); }
  void ensureGeometry();
  double heightFor(IndexPath p);
  void enqueue(const std::shared_ptr<TableViewCell>& cell);
  void recordUpdate(UpdateRecord r);
  void layoutVisible();

  TableViewStyle style_;
  // Weak, so that an owner holding the table and acting as its source or delegate doesn't form a
  // cycle. The accessors lock them and give null once the object is gone.
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  // Fixed by default, so rows are not measured until this is set to a negative value.
  double rowHeight_ = 44;
  double estimatedRowHeight_ = 0;
  double headerHeight_ = 0;
  double footerHeight_ = 0;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  std::optional<Color> separatorColor_;
  bool allowsSelection_ = true;
  bool allowsMultiple_ = false;
  std::shared_ptr<View> tableHeader_;
  std::shared_ptr<View> tableFooter_;
  std::shared_ptr<View> backgroundView_;
  std::map<std::string, CellFactory> factories_;
  std::map<std::string, std::function<std::shared_ptr<View>()>> headerFactories_;
  // Cells waiting for reuse, by identifier, taken from the back. A cell is either here or in
  // visible_, not both.
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
  // The cells on screen by path. Paths are positions, so reloadData empties this map whenever rows
  // may have shifted.
  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  std::map<int, std::shared_ptr<View>> headers_;
  std::map<int, std::shared_ptr<View>> footers_;
  // Heights of self-sizing rows seen so far, kept after their cells leave so that scrolling back
  // doesn't return to estimates. Cleared by a full reload and by endUpdates.
  std::map<IndexPath, double> measured_;
  std::vector<int> rowCounts_;
  // Separate from geometryValid_, since a height change needs new positions but no new counts.
  // Clearing this one calls for clearing the other too.
  bool countsValid_ = false;
  bool geometryValid_ = false;
  std::vector<SectionGeometry> geometry_;
  // The truth about selection, including rows out of view; the cells only mirror it.
  std::set<IndexPath> selected_;
  std::vector<UpdateRecord> updates_;
  // Nesting of beginUpdates, also raised briefly during edits. Above 0, reloadData leaves itself
  // out of the log.
  int updateDepth_ = 0;
  // Weak because the view hierarchy owns the control; the table only remembers which one was
  // added.
  std::weak_ptr<RefreshControl> refresh_;
};

// Pull-to-refresh: a control above a table's or collection's content that sends
// value-changed when pulled.
class RefreshControl : public Control {
 public:
  RefreshControl();
  bool isRefreshing() const { return refreshing_; }
  // Shows the control without sending value-changed, so code can start a refresh without setting
  // off its own handler; pull is what sends the event.
  void beginRefreshing() { refreshing_ = true; setHidden(false); }
  void endRefreshing() { refreshing_ = false; }
  // A person pulling the content down far enough.
  void pull();
  // Takes over the superview's width when added, and stays just above its content.
  void didMoveToSuperview() override;
  void draw(GraphicsContext& context, const Rect& rect) override;

 private:
  // While true, the circle is drawn and further pulls are ignored.
  bool refreshing_ = false;
};

}  // namespace ui
