#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewController.h"

namespace ui {
class CollectionViewFlowLayout;
class Label;
}  // namespace ui

// A chooser: a title, a subtitle and a list of texts; pressing a text hands it to the caller,
// which decides what follows (the chooser does not close itself).
class MTListOfActionsViewController : public ui::ViewController,
                                      public ui::CollectionViewDataSource,
                                      public ui::CollectionViewDelegate {
 public:
  static constexpr const char* kStoryboard = "MTListOfActions";
  static constexpr double kItemHeight = 60;
  using LabelPressed = std::function<void(const std::string& text)>;

  // A new chooser from the storyboard's initial scene; none when the storyboard yields none.
  static std::shared_ptr<MTListOfActionsViewController> initWithTitle(const std::string& title, const std::string& subtitle,
                                                                      std::vector<std::string> elements,
                                                                      LabelPressed onElementPressed);
  // The scene of the storyboard (registered on first use).
  static void registerScene();

  ~MTListOfActionsViewController() override;
  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  const std::vector<std::string>& elements() const { return elements_; }
  void setElements(std::vector<std::string> elements) { elements_ = std::move(elements); }
  const std::string& subtitle() const { return subtitle_; }
  void setSubtitle(std::string subtitle) { subtitle_ = std::move(subtitle); }
  void setLabelPressed(LabelPressed pressed) { labelPressed_ = std::move(pressed); }
  std::shared_ptr<ui::CollectionView> collectionView() const { return collectionView_; }
  std::shared_ptr<ui::Label> subtitleLabel() const { return subtitleLabel_; }

  int numberOfItems(ui::CollectionView& collection, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collection, ui::IndexPath indexPath) override;
  std::optional<ui::Size> sizeForItem(ui::CollectionView& collection, ui::IndexPath indexPath) override;
  void didSelectItem(ui::CollectionView& collection, ui::IndexPath indexPath) override;

 private:
  std::vector<std::string> elements_;
  std::string subtitle_;
  LabelPressed labelPressed_;
  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::CollectionViewFlowLayout> collectionViewLayout_;
  std::shared_ptr<ui::Label> subtitleLabel_;
};
