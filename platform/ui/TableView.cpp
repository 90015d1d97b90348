/*
 * Lays out a scrolling list of sections and rows and shows cells just for the rows in view. Row
 * counts are read from the data source and cached; ensureGeometry stacks heights on top of them,
 * and layoutVisible compares the result with the bounds to pool, fetch and place cells. Changes to
 * data or heights clear a validity flag and request layout, so the work is put off until the next
 * layout or geometry query. Row and section edits go through reloadData, which re-reads the counts
 * at once, so the data source must already hold the new content when they are called.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"

namespace ui {

TableView::TableView(const Rect& frame, TableViewStyle style) : ScrollView(frame), style_(style) {
  setBackgroundColor(style == TableViewStyle::Grouped ? Color::white(0.94, 1) : Color::white());
  setAlwaysBounceVertical(true);
  // Grouped sections are set apart by default gaps of 35 above and 17 below, even without titles;
  // plain tables start at 0 for both.
  if (style == TableViewStyle::Grouped) {
    headerHeight_ = 35;
    footerHeight_ = 17;
  }
}

// The header's height is part of every row's position, hence the invalidate. The height is read
// from its frame when geometry is rebuilt, so the view should have its size before it is passed
// in.
void TableView::setTableHeaderView(std::shared_ptr<View> v) {
  if (tableHeader_) tableHeader_->removeFromSuperview();
  tableHeader_ = std::move(v);
  if (tableHeader_) addSubview(tableHeader_);
  invalidate();
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
  if (tableFooter_) tableFooter_->removeFromSuperview();
  tableFooter_ = std::move(v);
  if (tableFooter_) addSubview(tableFooter_);
  invalidate();
}

void TableView::setBackgroundView(std::shared_ptr<View> v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  // Index 0 puts it behind the other subviews; layoutVisible counts on this when it inserts cells
  // at index 1. Row positions don't depend on it, so a layout without new geometry is enough.
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

void TableView::registerCell(const std::string& id, CellFactory factory) { factories_[id] = std::move(factory); }

void TableView::registerHeaderFooter(const std::string& id, std::function<std::shared_ptr<View>()> factory) {
  headerFactories_[id] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& id) {
  auto& pool = pool_[id];
  if (!pool.empty()) {
    // The cell pooled last comes out first. reloadData depends on this order to hand rows their
    // earlier cells back.
    auto cell = pool.back();
    pool.pop_back();
    cell->prepareForReuse();
    return cell;
  }
  auto it = factories_.find(id);
  if (it == factories_.end() || !it->second) return nullptr;
  auto cell = it->second(id);
  // Only a newly made cell gets awakeFromNib; a pooled one gets prepareForReuse instead.
  if (cell) cell->awakeFromNib();
  return cell;
}

// Unlike the overload without a path, this one does not return null: with no usable registration
// it logs an error and hands out a plain cell carrying the same identifier.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& id, IndexPath) {
  auto cell = dequeueReusableCell(id);
  if (!cell) {
    foundation::Log::error("unable to dequeue a cell with identifier ", id,
                           " - a class or a nib must be registered for it");
    cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, id);
  }
  return cell;
}

// Headers and footers have no pool, so each call runs the factory and makes a new view.
std::shared_ptr<View> TableView::dequeueReusableHeaderFooter(const std::string& id) {
  auto it = headerFactories_.find(id);
  if (it == headerFactories_.end() || !it->second) return nullptr;
  return it->second();
}

// Clears selection and highlight before pooling, so that the next row to use the cell doesn't
// inherit them. A cell with an empty reuse identifier is not pooled and the table simply lets go
// of it.
void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
  cell->removeFromSuperview();
  cell->setSelected(false);
  cell->setHighlighted(false);
  if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::recordUpdate(UpdateRecord r) { updates_.push_back(std::move(r)); }

void TableView::reloadData() {
  // Last row first: a pool gives out its last cell first and rows are laid out from the top,
  // so each row shown again takes back its own cell (a focused or pressed row keeps it).
  for (auto it = visible_.rbegin(); it != visible_.rend(); ++it) enqueue(it->second);
  visible_.clear();
  for (auto& [s, v] : headers_) v->removeFromSuperview();
  for (auto& [s, v] : footers_) v->removeFromSuperview();
  headers_.clear();
  footers_.clear();
  measured_.clear();
  // Must be cleared before the selection check below, which calls numberOfSections and so reads
  // the new counts from the data source.
  countsValid_ = false;
  geometryValid_ = false;
  // Keep only selections that still exist.
  std::set<IndexPath> kept;
  for (auto p : selected_) {
    if (p.section < numberOfSections() && p.row < numberOfRows(p.section)) kept.insert(p);
  }
  selected_ = kept;
  // Inside a batch or a structural edit the depth is above 0, and the reload is left out of the
  // log because the edit has its own record.
  if (updateDepth_ == 0) recordUpdate({UpdateRecord::Kind::ReloadData, {}, {}, RowAnimation::None});
  setNeedsLayout();
}

// Sends the cells of these rows back to the pool, so the next layout asks the data source for them
// again. Row counts are not re-read, so this suits changed content, not added or removed rows.
void TableView::reloadRows(const std::vector<IndexPath>& paths, RowAnimation animation) {
  recordUpdate({UpdateRecord::Kind::ReloadRows, paths, {}, animation});
  for (auto p : paths) {
    // The old measurement belongs to the old content; without it the row falls back to an estimate
    // until it is measured again.
    measured_.erase(p);
    auto it = visible_.find(p);
    if (it != visible_.end()) {
      enqueue(it->second);
      visible_.erase(it);
    }
  }
  geometryValid_ = false;
  setNeedsLayout();
}

// Reloads the whole table, with the sections named only in the log. Raising the depth for the call
// keeps reloadData from adding a second record.
void TableView::reloadSections(const std::vector<int>& sections, RowAnimation animation) {
  recordUpdate({UpdateRecord::Kind::ReloadSections, {}, sections, animation});
  const int depth = updateDepth_;
  updateDepth_ = 1;
  reloadData();
  updateDepth_ = depth;
}

namespace {
// Runs a reload with the depth held at 1, so that reloadData doesn't log itself, then restores the
// depth. Restoring the saved value rather than 0 keeps an enclosing beginUpdates batch open.
void applyStructural(TableView& t, int& depth, const std::function<void()>& reload) {
  const int saved = depth;
  depth = 1;
  reload();
  depth = saved;
  (void)t;
}
}  // namespace

void TableView::insertRows(const std::vector<IndexPath>& paths, RowAnimation animation) {
  recordUpdate({UpdateRecord::Kind::InsertRows, paths, {}, animation});
  applyStructural(*this, updateDepth_, [this] { reloadData(); });
}

void TableView::deleteRows(const std::vector<IndexPath>& paths, RowAnimation animation) {
  recordUpdate({UpdateRecord::Kind::DeleteRows, paths, {}, animation});
  // Deleted paths must be dropped here: with rows 0 to 4 and row 2 deleted, a row 2 still exists
  // afterwards, so reloadData alone would keep it selected.
  for (auto p : paths) selected_.erase(p);
  applyStructural(*this, updateDepth_, [this] { reloadData(); });
}

void TableView::insertSections(const std::vector<int>& sections, RowAnimation animation) {
  recordUpdate({UpdateRecord::Kind::InsertSections, {}, sections, animation});
  applyStructural(*this, updateDepth_, [this] { reloadData(); });
}

void TableView::deleteSections(const std::vector<int>& sections, RowAnimation animation) {
  recordUpdate({UpdateRecord::Kind::DeleteSections, {}, sections, animation});
  applyStructural(*this, updateDepth_, [this] { reloadData(); });
}

void TableView::beginUpdates() {
  recordUpdate({UpdateRecord::Kind::BeginUpdates, {}, {}, RowAnimation::None});
  ++updateDepth_;
}

// Closes one level of nesting; a call without a matching beginUpdates leaves the depth at 0. Rows
// edited in the batch were already reloaded by their own calls, so what remains is to recompute
// heights.
void TableView::endUpdates() {
  if (updateDepth_ > 0) --updateDepth_;
  recordUpdate({UpdateRecord::Kind::EndUpdates, {}, {}, RowAnimation::None});
  // Heights may have changed (an empty batch animates them).
  measured_.clear();
  geometryValid_ = false;
  setNeedsLayout();
}

void TableView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
  beginUpdates();
  if (updates) updates();
  endUpdates();
  // Layout runs inside the animation block so that the frame changes it makes are the ones
  // animated over 0.3 seconds.
  View::animate(0.3, [this] { layoutIfNeeded(); }, std::move(completion));
}

// Fills the count cache on first use after a reload and answers from it until the next one.
// Negative counts from the data source become 0, and without a data source there are no sections.
int TableView::numberOfSections() {
  if (!countsValid_) {
    rowCounts_.clear();
    auto ds = dataSource();
    if (ds) {
      const int sections = std::max(0, ds->numberOfSections(*this));
      for (int s = 0; s < sections; ++s) rowCounts_.push_back(std::max(0, ds->numberOfRows(*this, s)));
    }
    countsValid_ = true;
  }
  return static_cast<int>(rowCounts_.size());
}

// Out-of-range sections count as having no rows. The bounds check also fills rowCounts_ before it
// is indexed.
int TableView::numberOfRows(int section) {
  if (section < 0 || section >= numberOfSections()) return 0;
  return rowCounts_[static_cast<std::size_t>(section)];
}

// Takes the first height on offer: the delegate's, the fixed row height, an earlier measurement,
// the delegate's estimate, the table's estimate, and at last 44. Negative values for the first
// two, such as kAutomaticDimension, mean no fixed height and pass on to the next source.
double TableView::heightFor(IndexPath p) {
  if (auto d = delegate()) {
    if (auto h = d->heightForRow(*this, p); h && *h >= 0) return *h;
  }
  if (rowHeight_ >= 0) return rowHeight_;
  if (auto it = measured_.find(p); it != measured_.end()) return it->second;
  if (auto d = delegate()) {
    if (auto h = d->estimatedHeightForRow(*this, p)) return *h;
  }
  return estimatedRowHeight_ > 0 ? estimatedRowHeight_ : 44;
}

// Walks the sections from top to bottom with a running y. For a plain table without a table
// header, a titled section with two rows of 44 gets top 0, header 28, rows at 28 and 72, and
// bottom 116 when it has no footer.
void TableView::ensureGeometry() {
  if (geometryValid_) return;
  // Set before the delegate and data source are called, so that a geometry query made from one of
  // those callbacks returns here instead of recursing.
  geometryValid_ = true;
  geometry_.clear();
  const int sections = numberOfSections();
  auto d = delegate();
  auto ds = dataSource();
  double y = tableHeader_ ? tableHeader_->frame().height() : 0;
  for (int s = 0; s < sections; ++s) {
    SectionGeometry g;
    g.top = y;
    double hh = headerHeight_;
    if (d) {
      if (auto h = d->heightForHeader(*this, s)) hh = *h;
      else if (d->viewForHeader(*this, s) == nullptr && !(ds && ds->titleForHeader(*this, s)) &&
               style_ == TableViewStyle::Plain) hh = headerHeight_;
    }
    // A title needs room: when neither the table nor the delegate gives a positive height, a
    // titled header gets 28.
    if (hh <= 0 && ds && ds->titleForHeader(*this, s)) hh = 28;
    g.headerHeight = std::max(0.0, hh);
    y += g.headerHeight;
    for (int r = 0; r < numberOfRows(s); ++r) {
      const double h = heightFor({s, r});
      g.rowTops.push_back(y);
      g.rowHeights.push_back(h);
      y += h;
    }
    double fh = footerHeight_;
    if (d) {
      if (auto h = d->heightForFooter(*this, s)) fh = *h;
    }
    g.footerHeight = std::max(0.0, fh);
    y += g.footerHeight;
    g.bottom = y;
    geometry_.push_back(g);
  }
  // The table footer lies below the last section, so it adds to the content size but to no
  // section's bottom.
  if (tableFooter_) y += tableFooter_->frame().height();
  setContentSize({bounds().width(), y});
}

// The rect spans the full width, in content coordinates. A path outside the current sections or
// rows gives an empty rect.
Rect TableView::rectForRow(IndexPath p) {
  ensureGeometry();
  if (p.section < 0 || p.section >= int(geometry_.size())) return {};
  const auto& g = geometry_[static_cast<std::size_t>(p.section)];
  if (p.row < 0 || p.row >= int(g.rowTops.size())) return {};
  return {0, g.rowTops[static_cast<std::size_t>(p.row)], bounds().width(), g.rowHeights[static_cast<std::size_t>(p.row)]};
}

Rect TableView::rectForHeader(int section) {
  ensureGeometry();
  if (section < 0 || section >= int(geometry_.size())) return {};
  const auto& g = geometry_[static_cast<std::size_t>(section)];
  return {0, g.top, bounds().width(), g.headerHeight};
}

Rect TableView::rectForFooter(int section) {
  ensureGeometry();
  if (section < 0 || section >= int(geometry_.size())) return {};
  const auto& g = geometry_[static_cast<std::size_t>(section)];
  // A section's bottom already includes its footer, so the footer starts its own height above it.
  return {0, g.bottom - g.footerHeight, bounds().width(), g.footerHeight};
}

Rect TableView::rectForSection(int section) {
  ensureGeometry();
  if (section < 0 || section >= int(geometry_.size())) return {};
  const auto& g = geometry_[static_cast<std::size_t>(section)];
  return {0, g.top, bounds().width(), g.bottom - g.top};
}

// Only y matters, and a row's lower edge belongs to the next row: with rows at 0 and 44, y = 44
// gives the second. Points on headers, footers or past the end give no path.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
  ensureGeometry();
  for (std::size_t s = 0; s < geometry_.size(); ++s) {
    const auto& g = geometry_[s];
    for (std::size_t r = 0; r < g.rowTops.size(); ++r) {
      if (p.y >= g.rowTops[r] && p.y < g.rowTops[r] + g.rowHeights[r]) return IndexPath{int(s), int(r)};
    }
  }
  return std::nullopt;
}

// Brings the subviews in line with the geometry for the current bounds, which act as the visible
// window in content coordinates. Cells still in view move from visible_ to next, missing ones come
// from the data source, and next then becomes visible_.
void TableView::layoutVisible() {
  ensureGeometry();
  auto ds = dataSource();
  auto d = delegate();
  const Rect visible = bounds();
  // Following the bounds keeps the background in place while the rows scroll over it.
  if (backgroundView_) backgroundView_->setFrame(visible);
  if (tableHeader_) {
    Rect f = tableHeader_->frame();
    tableHeader_->setFrame({0, 0, visible.width(), f.height()});
  }
  if (tableFooter_) {
    Rect f = tableFooter_->frame();
    const double y = geometry_.empty() ? (tableHeader_ ? tableHeader_->frame().height() : 0) : geometry_.back().bottom;
    tableFooter_->setFrame({0, y, visible.width(), f.height()});
  }
  // Rows leaving the view go back to the pool first, so that arriving rows can reuse them.
  for (auto it = visible_.begin(); it != visible_.end();) {
    const Rect r = rectForRow(it->first);
    if (r.intersects(visible)) {
      ++it;
      continue;
    }
    if (d) d->didEndDisplayingCell(*this, *it->second, it->first);
    enqueue(it->second);
    it = visible_.erase(it);
  }
  std::map<IndexPath, std::shared_ptr<TableViewCell>> next;
  for (std::size_t s = 0; s < geometry_.size(); ++s) {
    const auto& g = geometry_[s];
    const int section = int(s);
    // Section header and footer.
    for (int which = 0; which < 2; ++which) {
      auto& store = which == 0 ? headers_ : footers_;
      const Rect r = which == 0 ? Rect(0, g.top, visible.width(), g.headerHeight)
                                : Rect(0, g.bottom - g.footerHeight, visible.width(), g.footerHeight);
      if (r.height() <= 0 || !r.intersects(visible)) {
        // Headers and footers out of view are dropped, not pooled; they are asked for again when
        // they return.
        if (auto it = store.find(section); it != store.end()) {
          it->second->removeFromSuperview();
          store.erase(it);
        }
        continue;
      }
      // This lookup creates an empty entry, which must be erased below if no view turns up.
      auto& v = store[section];
      if (!v) {
        // A view from the delegate wins; the data source's title is asked for only when there is
        // none.
        if (d) v = which == 0 ? d->viewForHeader(*this, section) : d->viewForFooter(*this, section);
        if (!v && ds) {
          auto title = which == 0 ? ds->titleForHeader(*this, section) : ds->titleForFooter(*this, section);
          if (title) {
            auto label = std::make_shared<Label>();
            label->setText(*title);
            label->setFont(Font::systemFont(which == 0 ? 15 : 13));
            label->setTextColor(Color::white(0.43, 1));
            auto box = std::make_shared<View>();
            box->setBackgroundColor(style_ == TableViewStyle::Plain ? Color::white(0.97, 1) : Color::clear());
            // Insets the label by 15 on both sides, so a 320-wide header gives a 290-wide label.
            label->setFrame({15, 0, r.width() - 30, r.height()});
            label->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
            box->setFrame(r);
            box->addSubview(label);
            v = box;
          }
        }
        if (!v) {
          store.erase(section);
          continue;
        }
      }
      v->setFrame(r);
      if (v->superview().get() != this) addSubview(v);
    }
    for (std::size_t r = 0; r < g.rowTops.size(); ++r) {
      const IndexPath p{section, int(r)};
      const Rect rect(0, g.rowTops[r], visible.width(), g.rowHeights[r]);
      // A row of height 0 may not count as intersecting, so it is also accepted when its origin
      // lies in view.
      if (!rect.intersects(visible) && !(rect.height() == 0 && visible.contains(rect.origin))) continue;
      std::shared_ptr<TableViewCell> cell;
      if (auto it = visible_.find(p); it != visible_.end()) {
        cell = it->second;
        visible_.erase(it);
      } else if (ds) {
        cell = ds->cellForRow(*this, p);
        if (!cell) continue;
        // enqueue deselects pooled cells, so the selected state is put back from selected_ each
        // time a cell is fetched. The delegate is called after this and can still adjust the cell.
        cell->setSelected(selected_.count(p) > 0);
        if (d) d->willDisplayCell(*this, *cell, p);
      }
      if (!cell) continue;
      cell->setFrame(rect);
      // Inserting near the back keeps cells beneath the section headers, which are appended, and
      // above the background view at index 0.
      if (cell->superview().get() != this) insertSubview(cell, backgroundView_ ? 1 : 0);
      next[p] = cell;
    }
  }
  // What is left in visible_ was not placed in this pass, so it is retired like a row scrolled out
  // of view.
  for (auto& [p, cell] : visible_) {
    if (d) d->didEndDisplayingCell(*this, *cell, p);
    enqueue(cell);
  }
  visible_ = std::move(next);
}

// With a fixed row height one pass is enough. Otherwise each pass may show other rows, which need
// measuring in turn; the limit of 4 stops heights that don't settle from looping on.
void TableView::layoutSubviews() {
  for (int pass = 0; pass < 4; ++pass) {
    layoutVisible();
    if (rowHeight_ >= 0) break;
    // Self-sizing rows: measure what is on screen and lay out again when a height changed.
    bool changed = false;
    auto d = delegate();
    for (auto& [p, cell] : visible_) {
      if (d && d->heightForRow(*this, p)) continue;
      cell->layoutIfNeeded();
      double h = cell->contentView()->systemLayoutSizeFittingSize({bounds().width(), 0}).height;
      // Content that yields no fitting height falls back to the cell's own size.
      if (h <= 0) h = cell->sizeThatFits({bounds().width(), 0}).height;
      auto it = measured_.find(p);
      // A first measurement counts as a change, and later ones only when they differ by more than
      // 0.25. A row estimated at 44 and measured at 60 is laid out again at 60, then measures the
      // same and ends the loop.
      if (it == measured_.end() || std::abs(it->second - h) > 0.25) {
        measured_[p] = h;
        changed = true;
      }
    }
    if (!changed) break;
    geometryValid_ = false;
  }
}

// Layout runs first so that visible_ is current. A row out of view gives null; the data source is
// not asked for it specially.
std::shared_ptr<TableViewCell> TableView::cellForRow(IndexPath p) {
  layoutIfNeeded();
  auto it = visible_.find(p);
  return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) {
  layoutIfNeeded();
  for (auto& [p, c] : visible_) {
    if (c.get() == cell) return p;
  }
  return std::nullopt;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
  layoutIfNeeded();
  std::vector<std::shared_ptr<TableViewCell>> out;
  for (auto& [p, c] : visible_) out.push_back(c);
  return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
  layoutIfNeeded();
  std::vector<IndexPath> out;
  for (auto& [p, c] : visible_) out.push_back(p);
  return out;
}

std::shared_ptr<View> TableView::headerView(int section) {
  layoutIfNeeded();
  auto it = headers_.find(section);
  return it == headers_.end() ? nullptr : it->second;
}

// In single selection the old selection is cleared first, so passing no path deselects everything.
// With multiple selection, passing no path changes nothing.
void TableView::selectRow(std::optional<IndexPath> p, bool animated, TableViewScrollPosition position) {
  if (!allowsMultiple_) {
    for (auto old : std::set<IndexPath>(selected_)) {
      if (auto it = visible_.find(old); it != visible_.end()) it->second->setSelected(false, animated);
    }
    selected_.clear();
  }
  if (!p) return;
  if (p->section >= numberOfSections() || p->row >= numberOfRows(p->section)) return;
  // Recorded before scrolling, so that a cell fetched during the scroll already comes up selected.
  selected_.insert(*p);
  if (position != TableViewScrollPosition::None) scrollToRow(*p, position, animated);
  if (auto it = visible_.find(*p); it != visible_.end()) it->second->setSelected(true, animated);
}

void TableView::deselectRow(IndexPath p, bool animated) {
  selected_.erase(p);
  if (auto it = visible_.find(p); it != visible_.end()) it->second->setSelected(false, animated);
}

// With several rows selected this is the first in path order, not the latest tapped.
std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return std::nullopt;
  return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
  return std::vector<IndexPath>(selected_.begin(), selected_.end());
}

void TableView::tapRow(IndexPath p) {
  if (!allowsSelection_ || !isUserInteractionEnabled()) return;
  if (p.section >= numberOfSections() || p.row >= numberOfRows(p.section)) return;
  // Holds the table alive to the end of the method, since the callbacks below may release its last
  // outside reference.
  auto keep = sharedAs<TableView>();
  auto d = delegate();
  if (d && !d->shouldHighlightRow(*this, p)) return;
  std::optional<IndexPath> target = p;
  if (d) target = d->willSelectRow(*this, p);
  if (!target) return;
  // With multiple selection on, tapping a selected row toggles it off, and the method ends without
  // didSelectRow.
  if (allowsMultiple_ && selected_.count(*target)) {
    deselectRow(*target, false);
    if (d) d->didDeselectRow(*this, *target);
    return;
  }
  if (!allowsMultiple_) {
    // Loops over a copy because deselectRow erases from selected_.
    for (auto old : std::set<IndexPath>(selected_)) {
      if (old == *target) continue;
      deselectRow(old, false);
      if (d) d->didDeselectRow(*this, old);
    }
  }
  selected_.insert(*target);
  if (auto it = visible_.find(*target); it != visible_.end()) it->second->setSelected(true, false);
  // Comes last, so the delegate finds the selection and the cell already updated.
  if (d) d->didSelectRow(*this, *target);
}

// The table removes nothing itself; it only passes the request on when the data source allows
// editing the row.
void TableView::swipeToDelete(IndexPath p) {
  auto ds = dataSource();
  if (!ds || !ds->canEditRow(*this, p)) return;
  ds->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, p);
}

void TableView::scrollToRow(IndexPath p, TableViewScrollPosition position, bool animated) {
  // Asking for the rect first also brings the content size up to date before the offset limits are
  // read.
  const Rect r = rectForRow(p);
  const Rect b = bounds();
  Point o = contentOffset();
  switch (position) {
    case TableViewScrollPosition::Top: o.y = r.minY(); break;
    case TableViewScrollPosition::Middle: o.y = r.midY() - b.height() / 2; break;
    case TableViewScrollPosition::Bottom: o.y = r.maxY() - b.height(); break;
    case TableViewScrollPosition::None:
      // Scrolls as little as possible: with 100 to 500 in view, a row from 480 to 524 moves the
      // offset to 124, and a row fully in view leaves it alone.
      if (r.minY() < b.minY()) o.y = r.minY();
      else if (r.maxY() > b.maxY()) o.y = r.maxY() - b.height();
      break;
  }
  const Point hi = maximumContentOffset(), lo = minimumContentOffset();
  o.y = std::clamp(o.y, lo.y, hi.y);
  setContentOffset(o, animated);
}

std::shared_ptr<RefreshControl> TableView::refreshControl() const { return refresh_.lock(); }

void TableView::didAddSubview(const std::shared_ptr<View>& subview) {
  // Any refresh control added as a subview is picked up here, so it needs no setter.
  if (auto rc = std::dynamic_pointer_cast<RefreshControl>(subview)) refresh_ = rc;
}

void TableView::touchesEnded(const Touch& touch) {
  const Point p = touch.locationInView(this);
  if (auto path = indexPathForRowAtPoint(p)) tapRow(*path);
}

void TableView::draw(GraphicsContext&, const Rect&) {}

// The frame ends at y = 0, just above the content, so pulling down reveals it. The width of 320
// holds until didMoveToSuperview takes the superview's.
RefreshControl::RefreshControl() : Control(Rect(0, -60, 320, 60)) {
  setOpaque(false);
  layer()->setZPosition(-1);
}

void RefreshControl::didMoveToSuperview() {
  if (auto s = superview()) setFrame({0, -60, s->bounds().width(), 60});
}

void RefreshControl::pull() {
  if (!isEnabled() || refreshing_) return;
  auto keep = sharedAs<RefreshControl>();
  // Starts refreshing before the event goes out, so a handler may call endRefreshing at once, and
  // a further pull is ignored until then.
  beginRefreshing();
  sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void RefreshControl::draw(GraphicsContext& context, const Rect&) {
  if (!refreshing_) return;
  // Draws a circle 20 across around the centre; in bounds of 320 by 60 its box starts at 150, 20.
  context.strokeEllipse({bounds().midX() - 10, bounds().midY() - 10, 20, 20}, 2, tintColor());
}

}  // namespace ui
