#include "platform/ui/ConstraintSolver.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

enum Slot { Lo = 0, Hi = 1, Len = 2, Mid = 3 };

struct Axis {
  std::optional<double> v[4];
  bool complete() const { return v[Lo] && v[Len]; }
  // Fills in what two known values determine.
  bool derive() {
    bool changed = false;
    auto set = [&](Slot s, double x) {
      if (!v[s]) { v[s] = x; changed = true; }
    };
    if (v[Lo] && v[Hi]) set(Len, *v[Hi] - *v[Lo]);
    if (v[Lo] && v[Mid]) set(Len, 2 * (*v[Mid] - *v[Lo]));
    if (v[Hi] && v[Mid]) set(Len, 2 * (*v[Hi] - *v[Mid]));
    if (v[Len]) {
      if (v[Lo]) { set(Hi, *v[Lo] + *v[Len]); set(Mid, *v[Lo] + *v[Len] / 2); }
      if (v[Hi]) { set(Lo, *v[Hi] - *v[Len]); set(Mid, *v[Hi] - *v[Len] / 2); }
      if (v[Mid]) { set(Lo, *v[Mid] - *v[Len] / 2); set(Hi, *v[Mid] + *v[Len] / 2); }
    }
    return changed;
  }
};

struct Place {
  Axis h, v;
};

bool vertical(LayoutAttribute a) {
  return a == LayoutAttribute::Top || a == LayoutAttribute::Bottom ||
         a == LayoutAttribute::Height || a == LayoutAttribute::CenterY;
}

Slot slotOf(LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::Left: case LayoutAttribute::Leading: case LayoutAttribute::Top: return Lo;
    case LayoutAttribute::Right: case LayoutAttribute::Trailing: case LayoutAttribute::Bottom: return Hi;
    case LayoutAttribute::Width: case LayoutAttribute::Height: return Len;
    default: return Mid;
  }
}

class Solver {
 public:
  Solver(View& container, bool freeHeight, double fittingWidth)
      : container_(container), freeHeight_(freeHeight) {
    const Rect b = container.bounds();
    const double w = fittingWidth > 0 ? fittingWidth : b.width();
    containerPlace_.h.v[Lo] = 0;
    containerPlace_.h.v[Len] = w;
    containerPlace_.v.v[Lo] = 0;
    if (!freeHeight) containerPlace_.v.v[Len] = b.height();
    containerPlace_.h.derive();
    containerPlace_.v.derive();
  }

  std::optional<double> run() {
    gather();
    if (constraints_.empty()) return std::nullopt;
    for (int round = 0; round < 64; ++round) {
      bool progress = false;
      for (int pass = 0; pass < 16; ++pass) {
        bool p = applyEqualities();
        for (auto& [view, place] : places_) { p |= place.h.derive(); p |= place.v.derive(); }
        p |= containerPlace_.v.derive();
        progress |= p;
        if (!p) break;
      }
      if (!fillOneDefault()) break;
      (void)progress;
    }
    applyInequalities();
    for (auto& [view, place] : places_) {
      const Rect f = view->frame();
      const double w = place.h.v[Len].value_or(f.width());
      const double x = place.h.v[Lo].value_or(f.x());
      const double h = place.v.v[Len].value_or(f.height());
      const double y = place.v.v[Lo].value_or(f.y());
      if (!freeHeight_) view->setFrame({x, y, std::max(0.0, w), std::max(0.0, h)});
    }
    if (freeHeight_) return containerPlace_.v.v[Len];
    return std::nullopt;
  }

  std::map<View*, Place> places_;

 private:
  bool isSubview(View* v) const { return v && v->superview().get() == &container_; }

  void gather() {
    auto take = [&](const std::shared_ptr<LayoutConstraint>& c) {
      auto f = c->firstItem();
      auto s = c->secondItem();
      if (!f) return;
      const bool fOk = f.get() == &container_ || isSubview(f.get());
      const bool sOk = !s || s.get() == &container_ || isSubview(s.get());
      if (!fOk || !sOk) return;
      if (f.get() == &container_ && (!s || s.get() == &container_)) return;
      constraints_.push_back(c);
      for (View* v : {f.get(), s.get()}) {
        if (isSubview(v) && !v->translatesAutoresizingMaskIntoConstraints() && !places_.count(v)) {
          places_[v] = Place{};
        }
      }
    };
    for (const auto& c : container_.constraints()) take(c);
    for (const auto& sub : container_.subviews()) {
      for (const auto& c : sub->constraints()) take(c);
    }
    std::stable_sort(constraints_.begin(), constraints_.end(),
                     [](const auto& a, const auto& b) { return a->priority() > b->priority(); });
  }

  // Known value of an attribute, or none.
  std::optional<double> value(View* v, LayoutAttribute a) {
    if (!v) return std::nullopt;
    if (v == &container_) return (vertical(a) ? containerPlace_.v : containerPlace_.h).v[slotOf(a)];
    auto it = places_.find(v);
    if (it == places_.end()) {
      const Rect f = v->frame();
      switch (a) {
        case LayoutAttribute::Left: case LayoutAttribute::Leading: return f.minX();
        case LayoutAttribute::Right: case LayoutAttribute::Trailing: return f.maxX();
        case LayoutAttribute::Top: return f.minY();
        case LayoutAttribute::Bottom: return f.maxY();
        case LayoutAttribute::Width: return f.width();
        case LayoutAttribute::Height: return f.height();
        case LayoutAttribute::CenterX: return f.midX();
        case LayoutAttribute::CenterY: return f.midY();
        default: return std::nullopt;
      }
    }
    return (vertical(a) ? it->second.v : it->second.h).v[slotOf(a)];
  }

  bool assign(View* v, LayoutAttribute a, double x) {
    Axis* axis = nullptr;
    if (v == &container_) {
      if (!(freeHeight_ && vertical(a))) return false;
      axis = &containerPlace_.v;
    } else {
      auto it = places_.find(v);
      if (it == places_.end()) return false;
      axis = vertical(a) ? &it->second.v : &it->second.h;
    }
    auto& slot = axis->v[slotOf(a)];
    if (slot) return false;
    slot = x;
    return true;
  }

  bool applyEqualities() {
    bool progress = false;
    for (const auto& c : constraints_) {
      if (c->relation() != LayoutRelation::Equal) continue;
      View* f = c->firstItem().get();
      auto s = c->secondItem();
      const auto lhs = value(f, c->firstAttribute());
      std::optional<double> rhs;
      if (!s) rhs = c->constant();
      else if (auto sv = value(s.get(), c->secondAttribute())) rhs = *sv * c->multiplier() + c->constant();
      if (!lhs && rhs) {
        progress |= assign(f, c->firstAttribute(), *rhs);
      } else if (lhs && !rhs && s && c->multiplier() != 0) {
        progress |= assign(s.get(), c->secondAttribute(), (*lhs - c->constant()) / c->multiplier());
      }
    }
    return progress;
  }

  // When nothing else moves, give one view a size from its content (or its current frame).
  bool fillOneDefault() {
    for (auto& [view, place] : places_) {
      if (!place.h.v[Len]) {
        const Size intrinsic = view->intrinsicContentSize();
        const bool hasPosition = place.h.v[Lo] || place.h.v[Hi] || place.h.v[Mid];
        if (intrinsic.width >= 0) place.h.v[Len] = intrinsic.width;
        else if (hasPosition) place.h.v[Len] = view->frame().width();
        else continue;
        place.h.derive();
        return true;
      }
    }
    for (auto& [view, place] : places_) {
      if (!place.v.v[Len]) {
        const Size intrinsic = view->intrinsicContentSize();
        const bool hasPosition = place.v.v[Lo] || place.v.v[Hi] || place.v.v[Mid];
        if (intrinsic.height >= 0) {
          double h = intrinsic.height;
          if (place.h.v[Len]) h = view->sizeThatFits({*place.h.v[Len], 1e7}).height;
          place.v.v[Len] = h;
        } else if (hasPosition) {
          const double w = place.h.v[Len].value_or(view->frame().width());
          place.v.v[Len] = view->subviews().empty() ? view->frame().height()
                                                   : view->systemLayoutSizeFittingSize({w, 0}).height;
        } else {
          continue;
        }
        place.v.derive();
        return true;
      }
    }
    for (auto& [view, place] : places_) {
      for (Axis* axis : {&place.h, &place.v}) {
        if (!axis->v[Lo] && !axis->v[Hi] && !axis->v[Mid]) {
          axis->v[Lo] = axis == &place.h ? view->frame().x() : view->frame().y();
          axis->derive();
          return true;
        }
      }
    }
    return false;
  }

  void applyInequalities() {
    for (const auto& c : constraints_) {
      if (c->relation() == LayoutRelation::Equal) continue;
      View* f = c->firstItem().get();
      auto s = c->secondItem();
      std::optional<double> rhs;
      if (!s) rhs = c->constant();
      else if (auto sv = value(s.get(), c->secondAttribute())) rhs = *sv * c->multiplier() + c->constant();
      auto lhs = value(f, c->firstAttribute());
      if (!rhs || !lhs) continue;
      const bool violated = c->relation() == LayoutRelation::GreaterThanOrEqual ? *lhs < *rhs - 1e-9
                                                                                : *lhs > *rhs + 1e-9;
      if (!violated) continue;
      if (f == &container_) {
        if (freeHeight_ && vertical(c->firstAttribute())) {
          containerPlace_.v.v[slotOf(c->firstAttribute())] = *rhs;
          if (slotOf(c->firstAttribute()) == Hi) containerPlace_.v.v[Len] = *rhs;
        }
        continue;
      }
      auto it = places_.find(f);
      if (it == places_.end()) continue;
      Axis& axis = vertical(c->firstAttribute()) ? it->second.v : it->second.h;
      const Slot slot = slotOf(c->firstAttribute());
      const double delta = *rhs - *lhs;
      if (slot == Len) {
        axis.v[Len] = *rhs;
        axis.v[Hi] = *axis.v[Lo] + *rhs;
        axis.v[Mid] = *axis.v[Lo] + *rhs / 2;
      } else {
        for (Slot sl : {Lo, Hi, Mid}) if (axis.v[sl]) axis.v[sl] = *axis.v[sl] + delta;
      }
    }
  }

  View& container_;
  bool freeHeight_;
  Place containerPlace_;
  std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
};

}  // namespace

std::optional<double> solveConstraints(View& container, bool freeHeight, double widthForFitting) {
  Solver solver(container, freeHeight, widthForFitting);
  return solver.run();
}

}  // namespace ui
