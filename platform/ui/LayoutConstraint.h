#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;

enum class LayoutAttribute { NotAnAttribute, Left, Right, Top, Bottom, Leading, Trailing,
                             Width, Height, CenterX, CenterY };
enum class LayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

namespace LayoutPriority {
inline constexpr float Required = 1000;
inline constexpr float DefaultHigh = 750;
inline constexpr float DefaultLow = 250;
}  // namespace LayoutPriority

// Visual-format options.
namespace LayoutFormat {
inline constexpr unsigned AlignAllCenterX = 1 << 9;
inline constexpr unsigned AlignAllCenterY = 1 << 10;
}  // namespace LayoutFormat

// first.attribute (relation) second.attribute × multiplier + constant. Items are held weakly;
// a constraint is installed on (held by) a view, usually the items' common ancestor.
class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
 public:
  static std::shared_ptr<LayoutConstraint> make(const std::shared_ptr<View>& first, LayoutAttribute a1,
                                                LayoutRelation relation,
                                                const std::shared_ptr<View>& second, LayoutAttribute a2,
                                                double multiplier = 1, double constant = 0);
  // A constant size or position: first.attribute (relation) constant.
  static std::shared_ptr<LayoutConstraint> make(const std::shared_ptr<View>& first, LayoutAttribute a1,
                                                LayoutRelation relation, double constant);

  // The visual format language: "H:|-(24)-[view1]-(8)-[view2]-|", "V:|[view(height)]",
  // "H:|-(spacing@750)-[a]-(>=12)-[b]". Metrics and views by name; a malformed format gives
  // no constraints (and a log line).
  static std::vector<std::shared_ptr<LayoutConstraint>> constraintsWithVisualFormat(
      const std::string& format, unsigned options, const std::map<std::string, double>& metrics,
      const std::map<std::string, std::shared_ptr<View>>& views);

  // Installs each constraint on its items' nearest common ancestor (or removes it).
  static void activate(const std::vector<std::shared_ptr<LayoutConstraint>>& cs);
  static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& cs);

  std::shared_ptr<View> firstItem() const { return first_.lock(); }
  std::shared_ptr<View> secondItem() const { return second_.lock(); }
  LayoutAttribute firstAttribute() const { return a1_; }
  LayoutAttribute secondAttribute() const { return a2_; }
  LayoutRelation relation() const { return relation_; }
  double multiplier() const { return multiplier_; }
  double constant() const { return constant_; }
  void setConstant(double c);
  float priority() const { return priority_; }
  void setPriority(float p);
  bool isActive() const { return !owner_.expired(); }
  void setActive(bool active);
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string id) { identifier_ = std::move(id); }
  // The view it is installed on.
  std::shared_ptr<View> owner() const { return owner_.lock(); }
  // Marks the views whose solves place its items for layout (after any change to it).
  void invalidateItems();

 private:
  friend class View;
  std::weak_ptr<View> first_;
  std::weak_ptr<View> second_;
  LayoutAttribute a1_ = LayoutAttribute::NotAnAttribute;
  LayoutAttribute a2_ = LayoutAttribute::NotAnAttribute;
  LayoutRelation relation_ = LayoutRelation::Equal;
  double multiplier_ = 1;
  double constant_ = 0;
  float priority_ = LayoutPriority::Required;
  std::string identifier_;
  std::weak_ptr<View> owner_;
};

}  // namespace ui
