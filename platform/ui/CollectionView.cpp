/*
 * Shows a data source's items in a scroll view, with a layout object deciding where each element
 * goes. A layout pass asks that object which elements meet the visible rectangle, takes down the
 * views no longer wanted and fetches the missing ones. Views on show are keyed by category, kind
 * and index path, so inserting or deleting items renumbers those keys and the selection while the
 * views themselves stay. Item counts are cached until an update clears countsValid_. Views taken
 * down wait in pools by reuse identifier, and selection lives in selected_, from which cells get
 * it when they appear.
 */
#include "platform/ui/CollectionView.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Touch.h"

namespace ui {

CollectionViewCell::CollectionViewCell(const Rect& frame) : CollectionReusableView(frame) {}

std::shared_ptr<View> CollectionViewCell::contentView() {
  // The autoresizing mask makes the content view follow the cell's size; layoutSubviews() resizes
  // only the two background views.
  if (!contentView_) {
    contentView_ = std::make_shared<View>(bounds());
    contentView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    contentView_->setOpaque(false);
    addSubview(contentView_);
  }
  return contentView_;
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  if (backgroundView_) {
    backgroundView_->setFrame(bounds());
    insertSubview(backgroundView_, 0);
  }
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> v) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(v);
  if (selectedBackgroundView_) {
    selectedBackgroundView_->setFrame(bounds());
    selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
    // Index 1 puts it just above the background view; without one it goes to the bottom. Either
    // way it stays under the content view.
    insertSubview(selectedBackgroundView_, backgroundView_ ? 1 : 0);
  }
}

void CollectionViewCell::setSelected(bool s) {
  selected_ = s;
  // The view shows while either flag is set, so ending a highlight on a selected cell does not
  // hide it.
  if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
}

void CollectionViewCell::setHighlighted(bool h) {
  highlighted_ = h;
  if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
}

void CollectionViewCell::layoutSubviews() {
  if (backgroundView_) backgroundView_->setFrame(bounds());
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(bounds());
}

// The layout is not linked back to this view here, because no shared pointer to the view exists
// during construction; prepare() makes the link.
CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame), layout_(std::move(layout)) {
  setBackgroundColor(Color::black());
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout) {
  layout_ = std::move(layout);
  if (layout_) layout_->collectionView_ = sharedAs<CollectionView>();
  invalidate();
}

void CollectionView::setBackgroundView(std::shared_ptr<View> v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  if (backgroundView_) insertSubview(backgroundView_, 0);
}

void CollectionView::registerCell(const std::string& id, CellFactory factory) { cellFactories_[id] = std::move(factory); }

void CollectionView::registerSupplementaryView(const std::string& kind, const std::string& id, ViewFactory factory) {
  viewFactories_[{kind, id}] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& id, IndexPath) {
  // The same prefixed key is written into the cell's reuse identifier below, which is where
  // enqueue() reads the pool to return it to. Reused cells get prepareForReuse(), new ones
  // awakeFromNib().
  auto& pool = pool_["cell|" + id];
  if (!pool.empty()) {
    auto v = std::dynamic_pointer_cast<CollectionViewCell>(pool.back());
    pool.pop_back();
    if (v) {
      v->prepareForReuse();
      return v;
    }
  }
  auto it = cellFactories_.find(id);
  std::shared_ptr<CollectionViewCell> cell;
  if (it != cellFactories_.end() && it->second) cell = it->second();
  if (!cell) {
    foundation::Log::error("could not dequeue a cell with identifier ", id, " - register one first");
    // A missing or failing factory is logged and answered with a plain cell, so callers do not get
    // null.
    cell = std::make_shared<CollectionViewCell>();
  }
  cell->setReuseIdentifier("cell|" + id);
  cell->awakeFromNib();
  return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(const std::string& kind,
                                                                                         const std::string& id,
                                                                                         IndexPath) {
  const std::string key = kind + "|" + id;
  auto& pool = pool_[key];
  if (!pool.empty()) {
    auto v = pool.back();
    pool.pop_back();
    v->prepareForReuse();
    return v;
  }
  auto it = viewFactories_.find({kind, id});
  std::shared_ptr<CollectionReusableView> v;
  if (it != viewFactories_.end() && it->second) v = it->second();
  if (!v) {
    foundation::Log::error("could not dequeue a view of kind ", kind, " with identifier ", id);
    v = std::make_shared<CollectionReusableView>();
  }
  v->setReuseIdentifier(key);
  v->awakeFromNib();
  return v;
}

void CollectionView::enqueue(const std::shared_ptr<CollectionReusableView>& v) {
  v->removeFromSuperview();
  if (auto cell = std::dynamic_pointer_cast<CollectionViewCell>(v)) {
    // A pooled cell may next show another item, so it must not carry these flags along;
    // layoutSubviews() sets the selection again from selected_.
    cell->setSelected(false);
    cell->setHighlighted(false);
  }
  // A view without an identifier has no pool and is simply let go.
  if (!v->reuseIdentifier().empty()) pool_[v->reuseIdentifier()].push_back(v);
}

// Runs at the end of a layout pass, when visible_ holds the new cells. Both records keep weak
// pointers, so a view that has died meanwhile is skipped, and both are emptied before focus moves,
// so an entry added by those calls waits for the next pass. Deleting the last of five items, row
// 4, finds nothing at row 4 and hands on to row 3.
void CollectionView::handFocusOn() {
  if (refocus_) {
    auto [old, path] = *refocus_;
    refocus_.reset();
    if (auto was = old.lock()) {
      auto it = visible_.find({0, "", path});
      Application::shared().keyFocus().replaceFocused(*was, it == visible_.end() ? nullptr : it->second);
    }
  }
  // A deleted item that held the focus (on itself or a control of its own) hands it to the item
  // now in its place, else to the one before it: the keys go on from there.
  auto deleted = std::move(deletedFocus_);
  deletedFocus_.clear();
  for (const auto& [old, path] : deleted) {
    auto was = old.lock();
    if (!was) continue;
    auto it = visible_.find({0, "", path});
    if (it == visible_.end() && path.row > 0) it = visible_.find({0, "", IndexPath::forItem(path.row - 1, path.section)});
    if (it != visible_.end()) Application::shared().keyFocus().replaceFocused(*was, it->second);
  }
}

void CollectionView::reloadData() {
  // Last item first: a pool gives out its last view first and items are laid out in order, so
  // each item shown again takes back its own cell (a focused or pressed item keeps it).
  for (auto it = visible_.rbegin(); it != visible_.rend(); ++it) enqueue(it->second);
  visible_.clear();
  // Has to come before the loop below, which checks the old selection against freshly asked counts
  // and drops paths that no longer exist.
  countsValid_ = false;
  std::set<IndexPath> kept;
  for (auto p : selected_) {
    if (p.section < numberOfSections() && p.row < numberOfItems(p.section)) kept.insert(p);
  }
  selected_ = kept;
  updates_.push_back({UpdateRecord::Kind::ReloadData, {}, {}, RowAnimation::None});
  invalidate();
}

// Takes down just the named cells that are on show; the next layout asks the data source for them
// again. The cached counts are kept, so the number of items must not have changed.
void CollectionView::reloadItems(const std::vector<IndexPath>& paths) {
  updates_.push_back({UpdateRecord::Kind::ReloadRows, paths, {}, RowAnimation::Automatic});
  for (auto p : paths) {
    auto it = visible_.find({0, "", p});
    if (it != visible_.end()) {
      enqueue(it->second);
      visible_.erase(it);
    }
  }
  invalidate();
}

void CollectionView::reloadSections(const std::vector<int>& sections) {
  updates_.push_back({UpdateRecord::Kind::ReloadSections, {}, sections, RowAnimation::Automatic});
  // Reloads everything, so updates_ receives a ReloadData record after the one for the sections.
  reloadData();
}

// Renumbers the cells on show and the selected paths of one section from row `from` on. Map keys
// cannot be changed in place, so entries are taken out first and put back together: moving row 2
// to 3 while the old row 3 was still there would lose it, as insert() does not overwrite. For a
// negative `by` the caller must have removed the row that is moved onto. Headers and decorations
// keep their keys.
void CollectionView::shiftItems(int section, int from, int by) {
  auto move = [&](auto& keyed) {
    std::vector<std::pair<Key, std::shared_ptr<CollectionReusableView>>> moved;
    for (auto it = keyed.begin(); it != keyed.end();) {
      const auto& [category, kind, path] = it->first;
      if (category == 0 && path.section == section && path.row >= from) {
        moved.push_back({{category, kind, IndexPath::forItem(path.row + by, section)}, it->second});
        it = keyed.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& entry : moved) keyed.insert(std::move(entry));
  };
  move(visible_);
  std::set<IndexPath> selected;
  for (auto p : selected_) selected.insert(p.section == section && p.row >= from ? IndexPath::forItem(p.row + by, section) : p);
  selected_ = std::move(selected);
}

// Outside a batch the view is pooled at once. Inside one it stays on screen in leaving_, with its
// touch setting saved, until the batch's animation completes.
void CollectionView::retire(const std::shared_ptr<CollectionReusableView>& v) {
  if (batchDepth_ == 0) {
    enqueue(v);
    return;
  }
  // Under the items that move into its place, and deaf to touches while it fades.
  sendSubviewToBack(v);
  // The background view goes to the back after it, and so remains the lowest.
  if (backgroundView_) sendSubviewToBack(backgroundView_);
  leaving_.push_back({v, v->isUserInteractionEnabled()});
  v->setUserInteractionEnabled(false);
}

void CollectionView::insertItems(const std::vector<IndexPath>& paths) {
  updates_.push_back({UpdateRecord::Kind::InsertRows, paths, {}, RowAnimation::Automatic});
  // In ascending order, each against the numbering the earlier ones made.
  auto sorted = paths;
  std::sort(sorted.begin(), sorted.end());
  // Paths name places in the final numbering. Inserting rows 1 and 3 into a, b, c first moves b
  // and c to 2 and 3, then c to 4, which leaves 1 and 3 free.
  for (auto p : sorted) shiftItems(p.section, p.row, 1);
  countsValid_ = false;
  invalidate();
}

void CollectionView::deleteItems(const std::vector<IndexPath>& paths) {
  updates_.push_back({UpdateRecord::Kind::DeleteRows, paths, {}, RowAnimation::Automatic});
  // In descending order, so that each path still names the item it named before the call.
  auto sorted = paths;
  std::sort(sorted.begin(), sorted.end());
  // A path given twice would otherwise also delete the neighbour that had moved into its place.
  // Deleting rows 1 and 3 takes 3 first, so old row 4 becomes 3, then takes 1, so old rows 2 and 4
  // end at 1 and 2.
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
    selected_.erase(*it);
    if (auto shown = visible_.find({0, "", *it}); shown != visible_.end()) {
      // A focus inside the item (on a control of its own) is held by the item itself until the
      // next layout hands it on: the item may be reused, and its controls changed, before then.
      Application::shared().keyFocus().replaceFocused(*shown->second, shown->second);
      deletedFocus_.emplace_back(shown->second, *it);
      retire(shown->second);
      visible_.erase(shown);
    }
    shiftItems(it->section, it->row + 1, -1);
  }
  countsValid_ = false;
  invalidate();
}

void CollectionView::insertSections(const std::vector<int>& sections) {
  updates_.push_back({UpdateRecord::Kind::InsertSections, {}, sections, RowAnimation::Automatic});
  // Section changes rebuild everything on show; only item changes renumber the existing views.
  reloadData();
}

void CollectionView::deleteSections(const std::vector<int>& sections) {
  updates_.push_back({UpdateRecord::Kind::DeleteSections, {}, sections, RowAnimation::Automatic});
  reloadData();
}

// Runs the updates with batchDepth_ raised, so that retire() holds deleted cells back, then lays
// out inside an animation: remaining cells move to their new frames while the leaving ones fade
// out. The animation block holds `leaving` by reference and therefore has to run before this
// method returns; the completion block has its own copy.
void CollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
  updates_.push_back({UpdateRecord::Kind::BeginUpdates, {}, {}, RowAnimation::None});
  ++batchDepth_;
  if (updates) updates();
  --batchDepth_;
  updates_.push_back({UpdateRecord::Kind::EndUpdates, {}, {}, RowAnimation::None});
  invalidate();
  auto leaving = std::move(leaving_);
  leaving_.clear();
  // The completion may run after the view is gone; then only the caller's completion is called.
  std::weak_ptr<CollectionView> weak = sharedAs<CollectionView>();
  View::animate(
      0.3,
      [this, &leaving] {
        layoutIfNeeded();
        for (auto& entry : leaving) entry.first->setAlpha(0);
      },
      [weak, leaving, completion = std::move(completion)](bool finished) {
        if (auto self = weak.lock()) {
          for (auto& [v, touches] : leaving) {
            v->setUserInteractionEnabled(touches);
            // Taken again meanwhile (a reload placed it): it is no longer leaving.
            if (v->superview().get() != self.get()) continue;
            bool shown = false;
            // Pooling a view that is on show again would take it off the screen and let it be
            // handed out a second time.
            for (auto& [key, view] : self->visible_) shown = shown || view == v;
            if (!shown) self->enqueue(v);
          }
        }
        if (completion) completion(finished);
      });
}

int CollectionView::numberOfSections() {
  // The data source is asked once per invalidation. Negative answers count as zero, and without a
  // data source there are no sections.
  if (!countsValid_) {
    counts_.clear();
    if (auto ds = dataSource()) {
      const int n = std::max(0, ds->numberOfSections(*this));
      for (int s = 0; s < n; ++s) counts_.push_back(std::max(0, ds->numberOfItems(*this, s)));
    }
    countsValid_ = true;
  }
  return static_cast<int>(counts_.size());
}

int CollectionView::numberOfItems(int section) {
  // The call to numberOfSections() also refreshes counts_ before it is indexed. Paths out of range
  // give 0, so callers can test a row without checking the section first.
  if (section < 0 || section >= numberOfSections()) return 0;
  return counts_[static_cast<std::size_t>(section)];
}

void CollectionView::prepare() {
  if (prepared_ || !layout_) return;
  // Set before the layout is called, so that a call from prepareLayout() back into prepare()
  // returns at once instead of starting again.
  prepared_ = true;
  layout_->collectionView_ = sharedAs<CollectionView>();
  layout_->prepareLayout();
  setContentSize(layout_->collectionViewContentSize());
}

void CollectionView::setBounds(const Rect& b) {
  // Asked before the base class stores the new bounds, so the layout can still compare them with
  // the current ones.
  const bool invalidates = layout_ && prepared_ && layout_->shouldInvalidateLayoutForBoundsChange(b);
  ScrollView::setBounds(b);
  if (invalidates) invalidate();
}

void CollectionView::setFrame(const Rect& f) {
  // A new size from the parent (a rotation, autoresizing) changes the bounds too: the items are
  // laid out for it at once, not at the first scroll.
  const Size old = bounds().size;
  ScrollView::setFrame(f);
  const Rect b = bounds();
  // Here the new bounds are known only after the base class has run, hence the comparison of
  // sizes. A move without a change of size does not invalidate.
  if (!(b.size == old) && layout_ && prepared_ && layout_->shouldInvalidateLayoutForBoundsChange(b)) invalidate();
}

void CollectionView::place(CollectionReusableView& v, const CollectionViewLayoutAttributes& a) {
  v.setFrame(a.frame);
  if (v.alpha() != a.alpha) v.setAlpha(a.alpha);
  if (v.isHidden() != a.hidden) v.setHidden(a.hidden);
  if (v.layer()->zPosition() != a.zIndex) v.layer()->setZPosition(a.zIndex);
  // Comes last, so the view's own handling of the attributes finds its frame and visibility
  // already set.
  v.applyLayoutAttributes(a);
}

// Turns the layout's answer for the visible rectangle into views. Unwanted views are taken down
// first, so that a cell scrolled off one edge is already in its pool when the data source dequeues
// one for the other. Wanted views still on show are placed again, and missing ones are made. The
// new set is gathered in `next` and replaces visible_ at the end.
void CollectionView::layoutSubviews() {
  prepare();
  if (!layout_) return;
  const Rect visible = bounds();
  // The frame follows the bounds, scroll position included, so the background stays still while
  // the items scroll.
  if (backgroundView_) backgroundView_->setFrame(visible);
  auto ds = dataSource();
  auto d = delegate();
  std::map<Key, std::shared_ptr<CollectionReusableView>> next;
  auto attributes = layout_->layoutAttributesForElementsInRect(visible);
  std::set<Key> wanted;
  for (const auto& a : attributes) wanted.insert({static_cast<int>(a.category), a.kind, a.indexPath});
  // Two levels of empty: no outer value means the focus has not been asked for yet, a null pointer
  // inside means that nothing has it. It is asked for at most once per pass.
  std::optional<std::shared_ptr<View>> focused;
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    // The focused cell scrolled out of sight: the focus is not to follow it to another row.
    if (!focused) focused = Application::shared().keyFocus().focusedView();
    if (*focused && it->second == *focused && std::get<0>(it->first) == 0) refocus_ = {it->second, std::get<2>(it->first)};
    // The delegate hears of the cell before enqueue() clears its selection and highlight.
    if (auto cell = std::dynamic_pointer_cast<CollectionViewCell>(it->second); cell && d) {
      d->didEndDisplayingCell(*this, *cell, std::get<2>(it->first));
    }
    enqueue(it->second);
    it = visible_.erase(it);
  }
  const bool animated = Animator::shared().isAnimating();
  for (const auto& a : attributes) {
    const Key key{static_cast<int>(a.category), a.kind, a.indexPath};
    if (auto it = visible_.find(key); it != visible_.end()) {
      // Each scroll places every visible element again: only what differs is set, so that an
      // element that stays as it was is not taken for a changed one (and drawn again).
      place(*it->second, a);
      next[key] = it->second;
      continue;
    }
    // A view coming into sight inside an animated update is made, placed and laid out at once:
    // it has no place on screen to move from, and a reused one no looks to fade from.
    Animator::shared().performWithoutAnimation([&] {
      std::shared_ptr<CollectionReusableView> v;
      if (a.category == CollectionElementCategory::Cell) {
        // The layout may name an item beyond the counts; it is skipped, as the data source has
        // nothing for it.
        if (a.indexPath.section >= numberOfSections() || a.indexPath.row >= numberOfItems(a.indexPath.section)) return;
        if (!ds) return;
        auto cell = ds->cellForItem(*this, a.indexPath);
        if (!cell) return;
        // Set before the delegate is told, so that willDisplayCell() sees the cell with its final
        // selection.
        cell->setSelected(selected_.count(a.indexPath) > 0);
        if (d) d->willDisplayCell(*this, *cell, a.indexPath);
        v = cell;
      } else if (a.category == CollectionElementCategory::SupplementaryView) {
        if (ds) v = ds->viewForSupplementaryElement(*this, a.kind, a.indexPath);
      } else {
        v = layout_->makeDecorationView(a.kind);
        // Without an identifier, enqueue() would not pool the view.
        if (v && v->reuseIdentifier().empty()) v->setReuseIdentifier("decoration|" + a.kind);
      }
      if (!v) return;
      place(*v, a);
      if (v->superview().get() != this) addSubview(v);
      // Under the items that move: they slide over it rather than it over them.
      if (animated) {
        sendSubviewToBack(v);
        if (backgroundView_) sendSubviewToBack(backgroundView_);
      }
      v->layoutIfNeeded();
      next[key] = v;
    });
  }
  visible_ = std::move(next);
  // Looks cells up in visible_, so the new map has to be in place first.
  handFocusOn();
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
  // Applies pending changes first, so the answer matches the current items; the other queries of
  // visible views do the same.
  layoutIfNeeded();
  std::vector<std::shared_ptr<CollectionViewCell>> out;
  for (auto& [key, v] : visible_) {
    if (auto c = std::dynamic_pointer_cast<CollectionViewCell>(v); c && std::get<0>(key) == 0) out.push_back(c);
  }
  return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
  layoutIfNeeded();
  std::vector<IndexPath> out;
  for (auto& [key, v] : visible_) {
    if (std::get<0>(key) == 0) out.push_back(std::get<2>(key));
  }
  return out;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) {
  layoutIfNeeded();
  for (auto& [key, v] : visible_) {
    if (v.get() == cell && std::get<0>(key) == 0) return std::get<2>(key);
  }
  return std::nullopt;
}

// Asks the layout, not the views, so it needs no cells on show. The layout is queried with a 1 by
// 1 rectangle around the point, for (10, 10) from 9.5 to 10.5, and contains() then decides
// exactly. The first matching cell in the layout's order wins.
std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point p) {
  prepare();
  if (!layout_) return std::nullopt;
  for (const auto& a : layout_->layoutAttributesForElementsInRect({p.x - 0.5, p.y - 0.5, 1, 1})) {
    if (a.category == CollectionElementCategory::Cell && a.frame.contains(p)) return a.indexPath;
  }
  return std::nullopt;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(IndexPath p) {
  layoutIfNeeded();
  auto it = visible_.find({0, "", p});
  // Null for an item that is not on show; no cell is made for the question.
  return it == visible_.end() ? nullptr : std::dynamic_pointer_cast<CollectionViewCell>(it->second);
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItem(IndexPath p) {
  prepare();
  return layout_ ? layout_->layoutAttributesForItem(p) : std::nullopt;
}

std::shared_ptr<CollectionReusableView> CollectionView::supplementaryView(const std::string& kind, IndexPath p) {
  layoutIfNeeded();
  // The first part of a key is the element's category: 0 for cells, 1 for supplementary views, 2
  // for decorations.
  auto it = visible_.find({1, kind, p});
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionReusableView>> CollectionView::visibleDecorationViews() {
  layoutIfNeeded();
  std::vector<std::shared_ptr<CollectionReusableView>> out;
  for (auto& [key, v] : visible_) {
    if (std::get<0>(key) == 2) out.push_back(v);
  }
  return out;
}

// Changes one axis and leaves the other where it is. For an item 100 high at y 500 in a view 400
// high, Top gives 500, CenteredVertically 550 - 200 = 350 and Bottom 600 - 400 = 200. The result
// is then held within the scrollable range, so items near an end may not reach the asked position.
void CollectionView::scrollToItem(IndexPath p, CollectionViewScrollPosition position, bool animated) {
  auto a = layoutAttributesForItem(p);
  if (!a) return;
  const Rect b = bounds();
  Point o = contentOffset();
  switch (position) {
    case CollectionViewScrollPosition::Top: o.y = a->frame.minY(); break;
    case CollectionViewScrollPosition::CenteredVertically: o.y = a->frame.midY() - b.height() / 2; break;
    case CollectionViewScrollPosition::Bottom: o.y = a->frame.maxY() - b.height(); break;
    case CollectionViewScrollPosition::Left: o.x = a->frame.minX(); break;
    case CollectionViewScrollPosition::CenteredHorizontally: o.x = a->frame.midX() - b.width() / 2; break;
    case CollectionViewScrollPosition::Right: o.x = a->frame.maxX() - b.width(); break;
    case CollectionViewScrollPosition::None: break;
  }
  const Point lo = minimumContentOffset(), hi = maximumContentOffset();
  o = {std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)};
  setContentOffset(o, animated);
}

void CollectionView::selectItem(std::optional<IndexPath> p, bool animated, CollectionViewScrollPosition position) {
  if (!allowsMultiple_) {
    // Walks a copy, because deselectItem() erases from selected_. This happens before the path is
    // checked, so in single selection an empty path clears the selection.
    for (auto old : std::set<IndexPath>(selected_)) deselectItem(old, animated);
  }
  if (!p || p->section >= numberOfSections() || p->row >= numberOfItems(p->section)) return;
  selected_.insert(*p);
  if (position != CollectionViewScrollPosition::None) scrollToItem(*p, position, animated);
  // Looked up after the scroll, since that can bring the cell into sight. An item still out of
  // sight is selected through selected_ alone and marked when its cell appears.
  if (auto c = cellForItem(*p)) c->setSelected(true);
}

// Does not tell the delegate; tapItem() reports the change itself, so selecting from code stays
// silent.
void CollectionView::deselectItem(IndexPath p, bool) {
  selected_.erase(p);
  auto it = visible_.find({0, "", p});
  if (it != visible_.end()) {
    if (auto c = std::dynamic_pointer_cast<CollectionViewCell>(it->second)) c->setSelected(false);
  }
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const {
  return std::vector<IndexPath>(selected_.begin(), selected_.end());
}

// Plays a whole tap: highlight and unhighlight, then selection, with the delegate able to refuse
// before either. With multiple selection a tap on a selected item deselects it. With single
// selection the old item is reported deselected before the new one is selected, and tapping the
// selected item again keeps it and reports didSelectItem() once more.
void CollectionView::tapItem(IndexPath p) {
  if (!allowsSelection_ || p.section >= numberOfSections() || p.row >= numberOfItems(p.section)) return;
  // Keeps the view alive if a delegate call releases its last other owner.
  auto keep = sharedAs<CollectionView>();
  auto d = delegate();
  if (d && !d->shouldHighlightItem(*this, p)) return;
  auto cell = cellForItem(p);
  if (cell) cell->setHighlighted(true);
  if (d) d->didHighlightItem(*this, p);
  if (cell) cell->setHighlighted(false);
  if (d) d->didUnhighlightItem(*this, p);
  if (d && !d->shouldSelectItem(*this, p)) return;
  if (allowsMultiple_ && selected_.count(p)) {
    deselectItem(p, false);
    if (d) d->didDeselectItem(*this, p);
    return;
  }
  if (!allowsMultiple_) {
    for (auto old : std::set<IndexPath>(selected_)) {
      if (old == p) continue;
      deselectItem(old, false);
      if (d) d->didDeselectItem(*this, old);
    }
  }
  selected_.insert(p);
  if (cell) cell->setSelected(true);
  if (d) d->didSelectItem(*this, p);
}

void CollectionView::touchesEnded(const Touch& touch) {
  // The item whose cell took the touch; a header or decoration over a cell keeps it.
  auto touched = touch.view();
  // Climbs from the touched view towards this one. The test for a cell has to come before the one
  // for a reusable view, because a cell is both. A cell that is being faded out has no index path,
  // so nothing is tapped.
  for (auto v = touched; v && v.get() != this; v = v->superview()) {
    if (auto cell = std::dynamic_pointer_cast<CollectionViewCell>(v)) {
      if (auto p = indexPathForCell(cell.get())) tapItem(*p);
      return;
    }
    if (std::dynamic_pointer_cast<CollectionReusableView>(v)) return;
  }
  // Reached when the touch met no reusable view, such as on the collection view itself; the layout
  // then decides by position.
  if (auto p = indexPathForItemAtPoint(touch.locationInView(this))) tapItem(*p);
}

// The empty body means that the base class's own handling of an added subview does not run here.
void CollectionView::didAddSubview(const std::shared_ptr<View>&) {}

}  // namespace ui
