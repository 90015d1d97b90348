#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"

namespace ui {

class CollectionView;

// A view a collection places by layout attributes (headers, footers, decorations, cells).
class CollectionReusableView : public View {
 public:
  using View::View;
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }
  virtual void prepareForReuse() {}
  virtual void awakeFromNib() {}
  virtual void applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes) { (void)attributes; }

 private:
  std::string reuseIdentifier_;
};

class CollectionViewCell : public CollectionReusableView {
 public:
  explicit CollectionViewCell(const Rect& frame = {});
  std::shared_ptr<View> contentView();
  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> v);
  std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> v);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool s);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool h);
  void layoutSubviews() override;

 private:
  std::shared_ptr<View> contentView_;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  bool selected_ = false;
  bool highlighted_ = false;
};

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSections(CollectionView& c) { (void)c; return 1; }
  virtual int numberOfItems(CollectionView& c, int section) = 0;
  virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& c, IndexPath p) = 0;
  virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(CollectionView& c, const std::string& kind,
                                                                              IndexPath p) {
    (void)c; (void)kind; (void)p;
    return nullptr;
  }
};

class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  virtual bool shouldHighlightItem(CollectionView& c, IndexPath p) { (void)c; (void)p; return true; }
  virtual void didHighlightItem(CollectionView& c, IndexPath p) { (void)c; (void)p; }
  virtual void didUnhighlightItem(CollectionView& c, IndexPath p) { (void)c; (void)p; }
  virtual bool shouldSelectItem(CollectionView& c, IndexPath p) { (void)c; (void)p; return true; }
  virtual void didSelectItem(CollectionView& c, IndexPath p) { (void)c; (void)p; }
  virtual void didDeselectItem(CollectionView& c, IndexPath p) { (void)c; (void)p; }
  virtual void willDisplayCell(CollectionView& c, CollectionViewCell& cell, IndexPath p) { (void)c; (void)cell; (void)p; }
  virtual void didEndDisplayingCell(CollectionView& c, CollectionViewCell& cell, IndexPath p) { (void)c; (void)cell; (void)p; }
  // Flow layout questions; none means the layout's own value.
  virtual std::optional<Size> sizeForItem(CollectionView& c, IndexPath p) { (void)c; (void)p; return std::nullopt; }
  virtual std::optional<EdgeInsets> insetForSection(CollectionView& c, int s) { (void)c; (void)s; return std::nullopt; }
  virtual std::optional<double> minimumLineSpacing(CollectionView& c, int s) { (void)c; (void)s; return std::nullopt; }
  virtual std::optional<double> minimumInteritemSpacing(CollectionView& c, int s) { (void)c; (void)s; return std::nullopt; }
  virtual std::optional<Size> referenceSizeForHeader(CollectionView& c, int s) { (void)c; (void)s; return std::nullopt; }
  virtual std::optional<Size> referenceSizeForFooter(CollectionView& c, int s) { (void)c; (void)s; return std::nullopt; }
};

enum class CollectionViewScrollPosition { None = 0, Top = 1, CenteredVertically = 2, Bottom = 4, Left = 8,
                                          CenteredHorizontally = 16, Right = 32 };

// Items placed by a layout; only elements in view have views, which come from the data source
// (cells and supplementary views) or the layout (decorations) and are reused.
class CollectionView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
  using ViewFactory = std::function<std::shared_ptr<CollectionReusableView>()>;

  CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout);
  std::shared_ptr<CollectionViewLayout> collectionViewLayout() const { return layout_; }
  void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);

  std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(const std::shared_ptr<CollectionViewDataSource>& d) { dataSource_ = d; reloadData(); }
  std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<CollectionViewDelegate>& d) {
    delegate_ = d;
    ScrollView::setDelegate(d);
    invalidate();
  }
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool a) { allowsSelection_ = a; }
  bool allowsMultipleSelection() const { return allowsMultiple_; }
  void setAllowsMultipleSelection(bool a) { allowsMultiple_ = a; }
  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> v);

  void registerCell(const std::string& reuseIdentifier, CellFactory factory);
  void registerSupplementaryView(const std::string& kind, const std::string& reuseIdentifier, ViewFactory factory);
  std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier, IndexPath p);
  std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryView(const std::string& kind,
                                                                           const std::string& reuseIdentifier,
                                                                           IndexPath p);

  void reloadData();
  void reloadItems(const std::vector<IndexPath>& paths);
  void reloadSections(const std::vector<int>& sections);
  void insertItems(const std::vector<IndexPath>& paths);
  void deleteItems(const std::vector<IndexPath>& paths);
  void insertSections(const std::vector<int>& sections);
  void deleteSections(const std::vector<int>& sections);
  // The updates run, then the layout is redone; the completion runs after the animation.
  void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion = {});
  const std::vector<UpdateRecord>& updateLog() const { return updates_; }

  int numberOfSections();
  int numberOfItems(int section);

  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleItems();
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell* cell);
  std::optional<IndexPath> indexPathForItemAtPoint(Point p);
  std::shared_ptr<CollectionViewCell> cellForItem(IndexPath p);
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(IndexPath p);
  std::shared_ptr<CollectionReusableView> supplementaryView(const std::string& kind, IndexPath p);
  std::vector<std::shared_ptr<CollectionReusableView>> visibleDecorationViews();

  void scrollToItem(IndexPath p, CollectionViewScrollPosition position, bool animated);
  void selectItem(std::optional<IndexPath> p, bool animated, CollectionViewScrollPosition position);
  void deselectItem(IndexPath p, bool animated);
  std::vector<IndexPath> indexPathsForSelectedItems() const;
  // A person tapping the item: highlight (asked), select (asked), did-select.
  void tapItem(IndexPath p);

  void layoutSubviews() override;
  void setBounds(const Rect& b) override;
  void setFrame(const Rect& f) override;
  void touchesEnded(const Touch& touch) override;
  void didAddSubview(const std::shared_ptr<View>& subview) override;

 protected:
  void didScroll() override { setNeedsLayout(); layoutIfNeeded(); }
  Point targetContentOffset(Point proposed, Point velocity) override {
    return layout_ ? layout_->targetContentOffsetForProposedContentOffset(proposed, velocity) : proposed;
  }

 private:
  void invalidate() { prepared_ = false; setNeedsLayout(); }
  void prepare();
  using Key = std::tuple<int, std::string, IndexPath>;  // category, kind, path
  void enqueue(const std::shared_ptr<CollectionReusableView>& v);
  static void place(CollectionReusableView& v, const CollectionViewLayoutAttributes& a);
  // The items of a section renumbered by a deletion or an insertion: the views shown keep their
  // place and move to their new one in the update's animation.
  void shiftItems(int section, int from, int by);
  // A deleted item's cell fades out during the batch's animation, or goes at once outside one.
  void retire(const std::shared_ptr<CollectionReusableView>& v);
  // The focused cell scrolled out of sight is remembered with its item, and the next layout hands
  // the focus to the cell shown for that item, or ends it (the cell may show another item now);
  // a deleted item's focus goes to the item in its place.
  void handFocusOn();

  std::shared_ptr<CollectionViewLayout> layout_;
  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> delegate_;
  bool allowsSelection_ = true;
  bool allowsMultiple_ = false;
  std::shared_ptr<View> backgroundView_;
  std::map<std::string, CellFactory> cellFactories_;
  std::map<std::pair<std::string, std::string>, ViewFactory> viewFactories_;
  std::map<std::string, std::vector<std::shared_ptr<CollectionReusableView>>> pool_;
  std::map<Key, std::shared_ptr<CollectionReusableView>> visible_;
  std::vector<int> counts_;
  bool countsValid_ = false;
  bool prepared_ = false;
  std::set<IndexPath> selected_;
  std::vector<UpdateRecord> updates_;
  int batchDepth_ = 0;
  // Deleted cells fading out in the batch under way, with whether they took touches before.
  std::vector<std::pair<std::shared_ptr<CollectionReusableView>, bool>> leaving_;
  std::optional<std::pair<std::weak_ptr<View>, IndexPath>> refocus_;
  std::vector<std::pair<std::weak_ptr<View>, IndexPath>> deletedFocus_;
};

}  // namespace ui
