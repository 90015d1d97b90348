/*
 * Creates constraints between view attributes, attaches active ones to the nearest common ancestor
 * of their views, and turns visual format strings into lists of constraints. A constraint holds
 * its views and owner weakly, so each use locks them and copes with their being gone. The format
 * parser goes through the string once from left to right and only builds constraints; they take
 * effect when setActive hands them to a host view.
 */
#include "platform/ui/LayoutConstraint.h"

#include <cctype>
#include <optional>

#include "platform/foundation/Log.h"
#include "platform/ui/View.h"

namespace ui {

std::shared_ptr<LayoutConstraint> LayoutConstraint::make(const std::shared_ptr<View>& first,
                                                         LayoutAttribute a1, LayoutRelation relation,
                                                         const std::shared_ptr<View>& second,
                                                         LayoutAttribute a2, double multiplier,
                                                         double constant) {
  auto c = std::make_shared<LayoutConstraint>();
  c->first_ = first;
  c->second_ = second;
  c->a1_ = a1;
  // Without a second view the attribute passed in is ignored, so a constraint on one view has the
  // same form whichever overload made it.
  c->a2_ = second ? a2 : LayoutAttribute::NotAnAttribute;
  c->relation_ = relation;
  c->multiplier_ = multiplier;
  c->constant_ = constant;
  return c;
}

std::shared_ptr<LayoutConstraint> LayoutConstraint::make(const std::shared_ptr<View>& first,
                                                         LayoutAttribute a1, LayoutRelation relation,
                                                         double constant) {
  return make(first, a1, relation, nullptr, LayoutAttribute::NotAnAttribute, 1, constant);
}

void LayoutConstraint::setConstant(double c) {
  // An unchanged value asks for no new layout, so setting the same constant repeatedly costs
  // nothing.
  if (c == constant_) return;
  constant_ = c;
  if (auto o = owner_.lock()) o->setNeedsLayout();
  invalidateItems();
}

void LayoutConstraint::setPriority(float p) {
  if (p == priority_) return;
  priority_ = p;
  if (auto o = owner_.lock()) o->setNeedsLayout();
  invalidateItems();
}

void LayoutConstraint::invalidateItems() {
  // The list holds locked pointers, which keep both views alive through the loop. A null entry is
  // a view that is gone or was never given.
  for (const auto& item : {first_.lock(), second_.lock()}) {
    if (item) item->setNeedsConstraintLayout();
  }
}

namespace {

// Climbs from a through its superviews and returns the first view that is b or contains it. For
// two labels in different rows of one table this passes the first label and its row, and stops at
// the table. With one view missing the other is the answer; views in separate trees give null.
std::shared_ptr<View> commonAncestor(const std::shared_ptr<View>& a, const std::shared_ptr<View>& b) {
  if (!b) return a;
  if (!a) return b;
  for (auto x = a; x; x = x->superview()) {
    if (b.get() == x.get() || b->isDescendantOf(x.get())) return x;
  }
  return nullptr;
}

}  // namespace

void LayoutConstraint::setActive(bool active) {
  if (active == isActive()) return;
  if (active) {
    auto host = commonAncestor(first_.lock(), second_.lock());
    // Also reached when both views are gone. The constraint just stays inactive, and activate goes
    // on with the next one.
    if (!host) {
      foundation::Log::warning("constraint between views without a common ancestor ignored");
      return;
    }
    // shared_from_this needs the constraint to be held by a shared_ptr, as those from make are.
    host->addConstraint(shared_from_this());
  } else if (auto o = owner_.lock()) {
    o->removeConstraint(shared_from_this());
  }
}

void LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& cs) {
  for (const auto& c : cs) c->setActive(true);
}

void LayoutConstraint::deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& cs) {
  for (const auto& c : cs) c->setActive(false);
}

// --- visual format language

namespace {

// One condition on a gap or a size. The parser fills in either constant or viewName; with a name,
// constant stays 0.
struct Predicate {
  LayoutRelation relation = LayoutRelation::Equal;
  double constant = 0;
  std::string viewName;  // relative to another view (same attribute)
  float priority = LayoutPriority::Required;
};

// Serves for one parse, as pos_ is not rewound between calls. The maps are kept by reference and
// must outlive the parser.
class FormatParser {
 public:
  FormatParser(const std::string& f, const std::map<std::string, double>& metrics,
               const std::map<std::string, std::shared_ptr<View>>& views)
      : s_(f), metrics_(metrics), views_(views) {}

  // Each turn of the loop reads an optional gap and then a view or the closing edge.
  // "H:|-[a]-10-[b(>=50)]|" gives, in order: a's leading at the superview's plus 20, b's width at
  // least 50, b's leading at a's trailing plus 10, and the superview's trailing equal to b's. On
  // false, out may already hold some constraints.
  bool parse(unsigned options, std::vector<std::shared_ptr<LayoutConstraint>>& out) {
    bool vertical = false;
    if (consume("V:")) vertical = true;
    else consume("H:");
    const auto lead = vertical ? LayoutAttribute::Top : LayoutAttribute::Leading;
    const auto trail = vertical ? LayoutAttribute::Bottom : LayoutAttribute::Trailing;
    const auto size = vertical ? LayoutAttribute::Height : LayoutAttribute::Width;

    std::shared_ptr<View> previous;  // null with `atSuperview` = the superview edge
    bool atSuperview = consume("|");
    // False only before the first view of a format with no opening "|"; that view then gets no
    // position constraint.
    bool havePrevious = atSuperview;
    std::vector<std::shared_ptr<View>> chain;
    while (pos_ < s_.size()) {
      std::vector<Predicate> connection;
      bool standardConnection = false;
      if (consume("-")) {
        if (peek() == '[' || peek() == '|') {
          standardConnection = true;
          // A bare "-" means 20 points from the superview's opening edge and 8 between views. The
          // closing edge is not known yet here, so its 20 is put in below.
          connection.push_back({LayoutRelation::Equal, atSuperview && !previous ? 20.0 : 8.0, {}, 1000});
        } else {
          if (!parsePredicates(connection)) return false;
          if (!consume("-")) return false;
        }
      }
      if (consume("|")) {
        if (!previous) return false;
        auto sup = previous->superview();
        if (!sup) return false;
        // The standard space to the superview's edge.
        if (standardConnection) connection[0].constant = 20.0;
        if (connection.empty()) connection.push_back({});
        for (const auto& p : connection) {
          // The superview comes first so that a positive constant is an inset: with 20, a
          // superview ending at 320 puts the view's end at 300.
          auto c = LayoutConstraint::make(sup, trail, p.relation, previous, trail, 1, p.constant);
          c->setPriority(p.priority);
          out.push_back(c);
        }
        break;
      }
      if (!consume("[")) return false;
      const std::string name = identifier();
      auto it = views_.find(name);
      if (it == views_.end() || !it->second) return false;
      auto view = it->second;
      if (consume("(")) {
        std::vector<Predicate> preds;
        if (!parsePredicatesInner(preds)) return false;
        if (!consume(")")) return false;
        // Each predicate becomes its own constraint, so "(>=50,<=100)" gives two on the same size.
        for (const auto& p : preds) {
          std::shared_ptr<LayoutConstraint> c;
          if (!p.viewName.empty()) {
            auto other = views_.find(p.viewName);
            if (other == views_.end()) return false;
            c = LayoutConstraint::make(view, size, p.relation, other->second, size, 1, p.constant);
          } else {
            c = LayoutConstraint::make(view, size, p.relation, p.constant);
          }
          c->setPriority(p.priority);
          out.push_back(c);
        }
      }
      if (!consume("]")) return false;
      if (havePrevious) {
        if (connection.empty()) connection.push_back({});  // "][" touches
        for (const auto& p : connection) {
          std::shared_ptr<LayoutConstraint> c;
          if (previous) {
            c = LayoutConstraint::make(view, lead, p.relation, previous, trail, 1, p.constant);
          } else {
            // The superview is read during parsing, so the view must already have been added to
            // it.
            auto sup = view->superview();
            if (!sup) return false;
            c = LayoutConstraint::make(view, lead, p.relation, sup, lead, 1, p.constant);
          }
          c->setPriority(p.priority);
          out.push_back(c);
        }
      }
      chain.push_back(view);
      previous = view;
      havePrevious = true;
    }
    if (options & (LayoutFormat::AlignAllCenterX | LayoutFormat::AlignAllCenterY)) {
      const auto attr = (options & LayoutFormat::AlignAllCenterX) ? LayoutAttribute::CenterX
                                                                   : LayoutAttribute::CenterY;
      // Neighbours are tied in pairs, so three views give two constraints. If both option bits are
      // set, CenterX is used.
      for (std::size_t i = 1; i < chain.size(); ++i) {
        out.push_back(LayoutConstraint::make(chain[i - 1], attr, LayoutRelation::Equal, chain[i],
                                             attr, 1, 0));
      }
    }
    // Text left over after the closing "|" makes the whole format fail.
    return pos_ == s_.size();
  }

 private:
  char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  bool consume(const std::string& t) {
    // pos_ moves only past characters that were matched, so it never exceeds the length, beyond
    // which compare would throw.
    if (s_.compare(pos_, t.size(), t) == 0) {
      pos_ += t.size();
      return true;
    }
    return false;
  }
  std::string identifier() {
    std::string out;
    while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) {
      out += s_[pos_++];
    }
    return out;
  }
  // A sign counts only at the start, so in "10-" the scan stops after 10 and leaves the "-" to
  // close the gap.
  std::optional<double> number() {
    std::size_t start = pos_;
    if (peek() == '-' || peek() == '+') ++pos_;
    while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) ++pos_;
    if (pos_ == start) return std::nullopt;
    try {
      return std::stod(s_.substr(start, pos_ - start));
    } catch (...) {
      // stod throws for a lone sign or dot and for a number out of range; the position goes back
      // as if nothing had been read.
      pos_ = start;
      return std::nullopt;
    }
  }
  std::optional<double> value() {
    if (std::isdigit(static_cast<unsigned char>(peek())) || peek() == '-' || peek() == '.') return number();
    const std::size_t start = pos_;
    const std::string name = identifier();
    auto it = metrics_.find(name);
    if (it != metrics_.end()) return it->second;
    // Goes back so that parsePredicatesInner can read the same name again as a view. A metric
    // therefore wins over a view of the same name.
    pos_ = start;
    return std::nullopt;
  }
  // A single number or metric, or a parenthesised predicate list.
  bool parsePredicates(std::vector<Predicate>& out) {
    // Relations and priorities need the parentheses: "-10-" is a plain value, "-(>=10@750)-" a
    // predicate list.
    if (consume("(")) {
      if (!parsePredicatesInner(out)) return false;
      return consume(")");
    }
    auto v = value();
    if (!v) return false;
    out.push_back({LayoutRelation::Equal, *v, {}, LayoutPriority::Required});
    return true;
  }
  bool parsePredicatesInner(std::vector<Predicate>& out) {
    // At least one predicate is required. ">=50@750,<=100" gives a minimum of 50 at priority 750
    // and a maximum of 100 at the required priority.
    do {
      Predicate p;
      if (consume("==")) p.relation = LayoutRelation::Equal;
      else if (consume(">=")) p.relation = LayoutRelation::GreaterThanOrEqual;
      else if (consume("<=")) p.relation = LayoutRelation::LessThanOrEqual;
      if (auto v = value()) {
        p.constant = *v;
      } else {
        p.viewName = identifier();
        if (p.viewName.empty() || !views_.count(p.viewName)) return false;
      }
      if (consume("@")) {
        auto pr = value();
        if (!pr) return false;
        p.priority = static_cast<float>(*pr);
      }
      out.push_back(p);
    } while (consume(","));
    return true;
  }

  std::string s_;
  std::size_t pos_ = 0;
  const std::map<std::string, double>& metrics_;
  const std::map<std::string, std::shared_ptr<View>>& views_;
};

}  // namespace

std::vector<std::shared_ptr<LayoutConstraint>> LayoutConstraint::constraintsWithVisualFormat(
    const std::string& format, unsigned options, const std::map<std::string, double>& metrics,
    const std::map<std::string, std::shared_ptr<View>>& views) {
  // White space goes before parsing, so the parser needs no rule for it; it also vanishes inside
  // names.
  std::string compact;
  for (char ch : format) {
    if (!std::isspace(static_cast<unsigned char>(ch))) compact += ch;
  }
  std::vector<std::shared_ptr<LayoutConstraint>> out;
  FormatParser parser(compact, metrics, views);
  if (!parser.parse(options, out)) {
    foundation::Log::error("unable to parse constraint format \"", format, "\"");
    // Constraints built before the error are dropped, so a caller gets the whole format or
    // nothing.
    return {};
  }
  return out;
}

}  // namespace ui
