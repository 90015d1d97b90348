/*
 * Turns the constraints around a container into linear relations, solves them, and either writes
 * the results back as frames and scroll content sizes or answers a fitting height. The container
 * keeps one engine for placing and one for measuring. Its solve gathers the views and constraints,
 * syncs them into the solver, then re-measures wrapping views until their heights settle. Sync
 * compares what was gathered with what the solver already holds and passes on the differences. The
 * order matters: gathering fills the lists that sync reads, and a view needs its variables before
 * a constraint can name it.
 */
#include "platform/ui/ConstraintSolver.h"

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <typeinfo>
#include <unordered_set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/LinearSolver.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

using Var = LinearSolver::Variable;
using Id = LinearSolver::ConstraintId;
using Relation = LinearSolver::Relation;

// Where the container's height gives way when it is measured for a fitting size.
constexpr double kFittingPriority = 50;
// Views that nothing else places stay where they are.
constexpr double kStayPriority = 1;

// Solutions carry rounding noise of the simplex; frames get clean binary fractions.
double clean(double x) { return std::round(x * 1048576.0) / 1048576.0; }

const char* attributeName(LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::Left: return "left";
    case LayoutAttribute::Right: return "right";
    case LayoutAttribute::Top: return "top";
    case LayoutAttribute::Bottom: return "bottom";
    case LayoutAttribute::Leading: return "leading";
    case LayoutAttribute::Trailing: return "trailing";
    case LayoutAttribute::Width: return "width";
    case LayoutAttribute::Height: return "height";
    case LayoutAttribute::CenterX: return "centerX";
    case LayoutAttribute::CenterY: return "centerY";
    default: return "none";
  }
}

// Names a view in a log line by class, address and accessibility identifier; never by what it
// shows.
std::string describeView(const View* v) {
  if (!v) return "nil";
  // Dereferencing the pointer gives the dynamic class, so a subclass appears under its own name.
  const char* mangled = typeid(*v).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::ostringstream out;
  out << '<' << (status == 0 && demangled ? demangled : mangled) << ':' << static_cast<const void*>(v);
  // The demangler allocates with malloc, hence free. On failure it returns null, which free
  // accepts, and the mangled name is printed instead.
  std::free(demangled);
  if (!v->accessibilityIdentifier().empty()) out << " \"" << v->accessibilityIdentifier() << '"';
  out << '>';
  return out.str();
}

// A multiplier of 1, a constant of 0 beside a second item and a required priority are left out. A
// multiplier of 2 and a constant of -8 give "2 * view.width - 8".
std::string describe(const LayoutConstraint& c) {
  std::ostringstream out;
  auto f = c.firstItem();
  auto s = c.secondItem();
  out << describeView(f.get()) << '.' << attributeName(c.firstAttribute());
  out << (c.relation() == LayoutRelation::Equal ? " == " : c.relation() == LayoutRelation::GreaterThanOrEqual ? " >= " : " <= ");
  if (s) {
    if (c.multiplier() != 1) out << c.multiplier() << " * ";
    out << describeView(s.get()) << '.' << attributeName(c.secondAttribute());
    if (c.constant() != 0) out << (c.constant() > 0 ? " + " : " - ") << std::abs(c.constant());
  } else {
    out << c.constant();
  }
  if (c.priority() < LayoutPriority::Required) out << " @" << c.priority();
  if (!c.identifier().empty()) out << " (" << c.identifier() << ')';
  return out.str();
}

}  // namespace

// One engine serves one container in one mode, because the solver and the maps carry state from
// pass to pass. Positions are held in the container's space, so constraints between views at
// different depths need no conversion; solve converts back to parent coordinates at the end.
class LayoutEngine {
 public:
  static std::optional<double> run(View& container, bool fitting, double width);
  std::optional<double> solve(View& container, bool fitting, double width);

 private:
  enum class Role { Container, Member, Outside };
  // A slot for one solver constraint that the engine makes itself. Without an id nothing is in the
  // solver; the other fields hold what was last sent, so that setPinned can tell whether to do
  // nothing, edit the constant or replace the constraint.
  struct Pinned {
    std::optional<Id> id;
    double constant = 0;
    double priority = 0;
    int shape = 0;  // which terms; a new shape is a new constraint
  };
  struct ViewState {
    std::weak_ptr<View> view;
    std::array<Var, 4> vars{};  // left, top, width, height in the container's space
    Role role = Role::Outside;
    std::array<Pinned, 4> pins;       // container and outside views: their place; members: a stay
    std::array<Pinned, 4> intrinsic;  // members: width ≥, width ≤, height ≥, height ≤
    // -2 means that no width has been chosen yet, -1 that the view had no positive width when it
    // came in.
    double measuredWidth = -2;        // width at which a wrapping view was last measured
    // The height from the latest measurement. Solve compares it before and after measuring again
    // to see whether another round is needed.
    double intrinsicHeight = -1;
    // A scroll view's content size, where constraints from inside it reach its far edges.
    std::optional<std::array<Var, 2>> content;
    // Index 0 is horizontal and 1 vertical. Solve writes back just the content dimensions marked
    // here and leaves the other as the scroll view has it.
    bool contentUsed[2] = {false, false};
    bool seen = false;
  };
  // A copy of a constraint as it was last handed to the solver, against which syncEntry detects
  // edits. Holding the shared pointer keeps the constraint alive, so its address, the key in
  // entries_, cannot pass to another constraint while the entry holds it.
  struct Entry {
    std::shared_ptr<LayoutConstraint> constraint;
    View* first = nullptr;
    View* second = nullptr;
    LayoutAttribute a1{}, a2{};
    LayoutRelation relation{};
    double multiplier = 1;
    float priority = 0;
    double constant = 0;
    std::optional<Id> id;
    // A rejected entry has no id, because the solver refused it. The logged flag keeps later
    // passes quiet about that refusal until the constraint has been accepted once.
    bool rejected = false;
    bool logged = false;
    bool seen = false;
  };

  void reset();
  bool sync(View& container, bool fitting, double width);
  void gather(View& container, bool fitting);
  ViewState& stateFor(View* v, Role role);
  void setPinned(Pinned& p, const std::vector<LinearSolver::Term>& terms, int shape, double constant,
                 Relation relation, double priority);
  void removePinned(Pinned& p);
  void placeOutside(View* v, ViewState& s, View& container, bool fitting);
  void syncIntrinsic(View* v, ViewState& s, double widthForMeasuring);
  void syncEntry(const std::shared_ptr<LayoutConstraint>& c);
  bool addEntry(Entry& e, bool log);
  std::vector<LinearSolver::Term> terms(View* v, LayoutAttribute a, double k, const View* other);
  void logConflict(const Entry& e);
  Rect spaceRect(View* v, View& container) const;
  double val(Var v) const { return solver_.value(v); }

  LinearSolver solver_;
  // Set on an internal solver error or when a constant cannot be changed in place. Sync then
  // returns false, and solve starts over through reset.
  bool broken_ = false;
  // Records that the solver's input changed during this pass, which is what gives refused
  // constraints another try at the end of sync.
  bool changed_ = false;
  std::unordered_map<View*, ViewState> views_;
  std::unordered_map<const LayoutConstraint*, Entry> entries_;
  // Gathered each pass.
  std::vector<View*> members_;
  std::unordered_set<View*> memberSet_;
  std::vector<std::shared_ptr<LayoutConstraint>> gathered_;
};

// Variables and constraint ids mean something only to the solver that issued them, so the view
// states and entries have to go together with it. The next sync allots them again, taking the
// stays from the current frames.
void LayoutEngine::reset() {
  solver_ = LinearSolver{};
  broken_ = false;
  views_.clear();
  std::unordered_map<const LayoutConstraint*, Entry> old;
  old.swap(entries_);
  // Conflicts already reported stay reported.
  for (auto& [key, e] : old) {
    if (e.logged && e.rejected) {
      // The kept entry has no items and no id, so syncEntry sees it as different and adds the
      // constraint again, while the logged flag stops a second report.
      Entry& kept = entries_[key];
      kept.constraint = e.constraint;
      kept.logged = true;
    }
  }
}

// Descends only through views that do not translate their masks, so the parent of each member is
// the container or another member. Solve relies on this when it looks up the parent's state.
void LayoutEngine::gather(View& container, bool fitting) {
  members_.clear();
  memberSet_.clear();
  gathered_.clear();
  // Parents before their subviews.
  auto take = [&](const View* parent) {
    for (const auto& sub : parent->subviews()) {
      if (!sub->translatesAutoresizingMaskIntoConstraints()) {
        members_.push_back(sub.get());
        memberSet_.insert(sub.get());
      }
    }
  };
  take(&container);
  // Goes by index because take appends to members_ during the loop and may move its storage.
  for (std::size_t i = 0; i < members_.size(); ++i) take(members_[i]);
  // A constraint is installed on one view only, so none is met twice.
  auto consider = [&](const std::shared_ptr<LayoutConstraint>& c) {
    auto f = c->firstItem();
    if (!f) return;
    auto s = c->secondItem();
    const bool mf = memberSet_.count(f.get()) > 0;
    const bool ms = s && memberSet_.count(s.get()) > 0;
    bool use = mf || ms;
    // Measured for a fitting size, the container's own size constraints count.
    if (!use && fitting && f.get() == &container && (!s || s.get() == &container)) use = true;
    if (use) gathered_.push_back(c);
  };
  // Sync adds new constraints in the order gathered here: ancestors' first, then the container's,
  // then the members'. Of two new required constraints that cannot both hold, the later one is
  // refused.
  for (auto a = container.superview(); a; a = a->superview()) {
    for (const auto& c : a->constraints()) consider(c);
  }
  for (const auto& c : container.constraints()) consider(c);
  for (View* m : members_) {
    for (const auto& c : m->constraints()) consider(c);
  }
}

// The view's rectangle in the container's space: frames added up to a common ancestor (bounds
// origins left out, so that constraints to a scroll view's edges mean its content's edges).
Rect LayoutEngine::spaceRect(View* v, View& container) const {
  // With a null ancestor the walk goes on to the root, which serves views that share no tree.
  auto offsetTo = [](const View* from, const View* ancestor) {
    Point p{0, 0};
    for (const View* x = from; x && x != ancestor;) {
      p.x += x->frame().x();
      p.y += x->frame().y();
      auto s = x->superview();
      x = s.get();
    }
    return p;
  };
  if (v == &container) return {0, 0, container.bounds().width(), container.bounds().height()};
  if (v->isDescendantOf(&container)) {
    const Point o = offsetTo(v, &container);
    const Rect f = v->frame();
    return {o.x, o.y, f.width(), f.height()};
  }
  // Seen from inside, the ancestor starts at a negative offset: a container at (10, 20) in it puts
  // the ancestor at (-10, -20).
  if (container.isDescendantOf(v)) {
    const Point o = offsetTo(&container, v);
    return {-o.x, -o.y, v->bounds().width(), v->bounds().height()};
  }
  // The nearest common ancestor (or the roots, for views of different trees).
  const View* common = nullptr;
  for (auto a = container.superview(); a; a = a->superview()) {
    if (v->isDescendantOf(a.get())) {
      common = a.get();
      break;
    }
  }
  // Both offsets are measured from the same ancestor, so their difference is the view's place
  // relative to the container: x 100 against x 40 gives 60.
  const Point ov = offsetTo(v, common);
  const Point oc = offsetTo(&container, common);
  const Rect f = v->frame();
  return {ov.x - oc.x, ov.y - oc.y, f.width(), f.height()};
}

LayoutEngine::ViewState& LayoutEngine::stateFor(View* v, Role role) {
  auto it = views_.find(v);
  if (it != views_.end()) {
    auto live = it->second.view.lock();
    // A view that died and left its address to another one starts over.
    if (live.get() != v && !(v->weak_from_this().expired() && it->second.view.expired())) {
      for (auto& p : it->second.pins) removePinned(p);
      for (auto& p : it->second.intrinsic) removePinned(p);
      views_.erase(it);
      it = views_.end();
    }
  }
  if (it == views_.end()) {
    ViewState s;
    s.view = std::static_pointer_cast<View>(v->weak_from_this().lock());
    for (auto& var : s.vars) var = solver_.newVariable();
    s.role = role;
    it = views_.emplace(v, std::move(s)).first;
    changed_ = true;
  }
  ViewState& s = it->second;
  // The pins of a member are weak stays, while those of the container and of outside views hold a
  // place, so none may survive a change of role. Resetting the measured width makes sync choose
  // one again.
  if (s.role != role) {
    for (auto& p : s.pins) removePinned(p);
    for (auto& p : s.intrinsic) removePinned(p);
    s.role = role;
    s.measuredWidth = -2;
    changed_ = true;
  }
  s.seen = true;
  return s;
}

void LayoutEngine::removePinned(Pinned& p) {
  if (p.id) {
    solver_.remove(*p.id);
    changed_ = true;
  }
  p = Pinned{};
}

// Brings one slot up to date at the least cost. Only shape, priority and constant are compared, so
// a caller that passes other terms must pass another shape, and a slot must keep the same relation
// for as long as it is filled.
void LayoutEngine::setPinned(Pinned& p, const std::vector<LinearSolver::Term>& terms, int shape, double constant,
                             Relation relation, double priority) {
  if (p.id && p.shape == shape && p.priority == priority) {
    // Editing the constant in place lets the solver go on from its last solution, and an equal
    // constant does not touch it at all.
    if (p.constant != constant) {
      if (!solver_.setConstant(*p.id, -constant)) broken_ = true;
      p.constant = constant;
      changed_ = true;
    }
    return;
  }
  removePinned(p);
  // The solver relates terms plus a constant to zero, so the right-hand side goes in negated:
  // width ≥ 44 is sent as width with -44.
  auto [id, error] = solver_.add(terms, -constant, relation, Strength::fromPriority(priority));
  if (error == LinearSolver::Error::Internal) broken_ = true;
  p.id = id;
  p.constant = constant;
  p.priority = priority;
  p.shape = shape;
  changed_ = true;
}

// An attribute as terms. The edges of a scroll view, seen from a view inside it, are those of its
// content: its far edges and size are the content size's.
std::vector<LinearSolver::Term> LayoutEngine::terms(View* v, LayoutAttribute a, double k, const View* other) {
  auto& s = views_.at(v);
  const Var x = s.vars[0], y = s.vars[1];
  Var w = s.vars[2], h = s.vars[3];
  // This applies only when the other item lies inside the scroll view. A constraint from a sibling
  // or an ancestor still means the scroll view's own frame.
  if (other && other->isDescendantOf(v) && dynamic_cast<ScrollView*>(v)) {
    if (!s.content) s.content = std::array<Var, 2>{solver_.newVariable(), solver_.newVariable()};
    w = (*s.content)[0];
    h = (*s.content)[1];
    const bool horizontal = a == LayoutAttribute::Right || a == LayoutAttribute::Trailing ||
                            a == LayoutAttribute::Width || a == LayoutAttribute::CenterX;
    const bool vertical = a == LayoutAttribute::Bottom || a == LayoutAttribute::Height || a == LayoutAttribute::CenterY;
    // Left, leading and top use the scroll view's own position and say nothing about content size,
    // so they mark neither dimension.
    s.contentUsed[0] = s.contentUsed[0] || horizontal;
    s.contentUsed[1] = s.contentUsed[1] || vertical;
  }
  switch (a) {
    case LayoutAttribute::Left: case LayoutAttribute::Leading: return {{x, k}};
    case LayoutAttribute::Right: case LayoutAttribute::Trailing: return {{x, k}, {w, k}};
    case LayoutAttribute::Top: return {{y, k}};
    case LayoutAttribute::Bottom: return {{y, k}, {h, k}};
    case LayoutAttribute::Width: return {{w, k}};
    case LayoutAttribute::Height: return {{h, k}};
    // A centre is the near edge plus half the length, and the factor k applies to both terms.
    case LayoutAttribute::CenterX: return {{x, k}, {w, k / 2}};
    case LayoutAttribute::CenterY: return {{y, k}, {h, k / 2}};
    default: return {};
  }
}

// An outside view is held where it is; measured for a fitting size, an ancestor whose height
// follows the container's through flexible-height autoresizing grows with it.
void LayoutEngine::placeOutside(View* v, ViewState& s, View& container, bool fitting) {
  const Rect r = spaceRect(v, container);
  setPinned(s.pins[0], {{s.vars[0], 1}}, 0, r.x(), Relation::Equal, 1000);
  setPinned(s.pins[1], {{s.vars[1], 1}}, 0, r.y(), Relation::Equal, 1000);
  // True only if the container and each view between it and v stretch along this axis; one rigid
  // view in between breaks the chain, and v keeps its length.
  auto follows = [&](unsigned flexible) {
    if (!fitting || !container.isDescendantOf(v)) return false;
    for (const View* x = &container; x && x != v;) {
      if (!(x->autoresizingMask() & flexible)) return false;
      auto sup = x->superview();
      x = sup.get();
    }
    return true;
  };
  const Size cs = container.bounds().size;
  const Var cvars[2] = {views_.at(&container).vars[2], views_.at(&container).vars[3]};
  const double length[2] = {r.width(), r.height()};
  const double own[2] = {cs.width, cs.height};
  const unsigned flexible[2] = {Autoresizing::FlexibleWidth, Autoresizing::FlexibleHeight};
  for (int i = 0; i < 2; ++i) {
    if (follows(flexible[i])) {
      // The difference in length is pinned instead of the length. An ancestor 500 high around a
      // container 300 high is held at container height plus 200, so a container measured at 120
      // makes it 320.
      setPinned(s.pins[2 + i], {{s.vars[2 + i], 1}, {cvars[i], -1}}, 1, length[i] - own[i], Relation::Equal, 1000);
    } else {
      setPinned(s.pins[2 + i], {{s.vars[2 + i], 1}}, 0, length[i], Relation::Equal, 1000);
    }
  }
}

// An intrinsic width of 80 becomes width ≥ 80 at the compression resistance priority and width ≤
// 80 at the hugging priority, so stretching and squeezing are resisted separately. A negative size
// means that the content has no say on that axis, and any earlier pair is withdrawn.
void LayoutEngine::syncIntrinsic(View* v, ViewState& s, double widthForMeasuring) {
  const bool wraps = v->hasWidthDependentIntrinsicHeight();
  const Size size = wraps ? v->intrinsicContentSizeForWidth(widthForMeasuring) : v->intrinsicContentSize();
  if (wraps) s.measuredWidth = widthForMeasuring;
  s.intrinsicHeight = size.height;
  using Axis = LayoutConstraintAxis;
  const Var w = s.vars[2], h = s.vars[3];
  if (size.width >= 0) {
    setPinned(s.intrinsic[0], {{w, 1}}, 0, size.width, Relation::GreaterOrEqual,
              v->contentCompressionResistancePriority(Axis::Horizontal));
    setPinned(s.intrinsic[1], {{w, 1}}, 0, size.width, Relation::LessOrEqual, v->contentHuggingPriority(Axis::Horizontal));
  } else {
    removePinned(s.intrinsic[0]);
    removePinned(s.intrinsic[1]);
  }
  if (size.height >= 0) {
    setPinned(s.intrinsic[2], {{h, 1}}, 0, size.height, Relation::GreaterOrEqual,
              v->contentCompressionResistancePriority(Axis::Vertical));
    setPinned(s.intrinsic[3], {{h, 1}}, 0, size.height, Relation::LessOrEqual, v->contentHuggingPriority(Axis::Vertical));
  } else {
    removePinned(s.intrinsic[2]);
    removePinned(s.intrinsic[3]);
  }
}

// Both items must have a state in views_ already, since terms looks them up with at. Returns false
// when the solver refuses the constraint, which leaves the entry without an id.
bool LayoutEngine::addEntry(Entry& e, bool log) {
  std::vector<LinearSolver::Term> t = terms(e.first, e.a1, 1, e.second);
  if (e.second && e.a2 != LayoutAttribute::NotAnAttribute) {
    // The second side moves to the left with its sign turned: a.left == 2 * b.width + 10 becomes
    // a.left - 2 * b.width - 10 == 0.
    auto more = terms(e.second, e.a2, -e.multiplier, e.first);
    t.insert(t.end(), more.begin(), more.end());
  }
  const Relation r = e.relation == LayoutRelation::Equal ? Relation::Equal
                     : e.relation == LayoutRelation::GreaterThanOrEqual ? Relation::GreaterOrEqual
                                                                         : Relation::LessOrEqual;
  auto [id, error] = solver_.add(t, -e.constant, r, Strength::fromPriority(e.priority));
  changed_ = true;
  e.id = id;
  if (error == LinearSolver::Error::Internal) broken_ = true;
  if (!id) {
    if (log && !e.logged) logConflict(e);
    e.logged = true;
    e.rejected = true;
    return false;
  }
  e.rejected = false;
  // Once accepted, the constraint is reported afresh if it is refused again later.
  e.logged = false;
  return true;
}

void LayoutEngine::logConflict(const Entry& e) {
  std::ostringstream out;
  out << "unable to satisfy the required constraint " << describe(*e.constraint) << "; it is left out. It conflicts with:";
  int listed = 0;
  // Lists up to six other required constraints that share a view with the refused one. They are
  // chosen by that test alone, not by asking the solver which of them clash.
  for (const auto& c : gathered_) {
    if (c == e.constraint || c->priority() < LayoutPriority::Required) continue;
    View* f = c->firstItem().get();
    View* s = c->secondItem().get();
    if (f != e.first && f != e.second && (!s || (s != e.first && s != e.second))) continue;
    out << (listed ? "; " : " ") << describe(*c);
    if (++listed == 6) break;
  }
  // With no such constraint to name, what remains is the places the engine itself holds fixed.
  if (!listed) out << " the frame of " << describeView(e.first) << "'s container";
  foundation::Log::warning(out.str());
}

void LayoutEngine::syncEntry(const std::shared_ptr<LayoutConstraint>& c) {
  View* f = c->firstItem().get();
  auto sp = c->secondItem();
  // A constraint without a second attribute is a plain constant, so its second item is ignored
  // even if it is set.
  View* s = c->secondAttribute() == LayoutAttribute::NotAnAttribute ? nullptr : sp.get();
  auto it = entries_.find(c.get());
  if (it != entries_.end() && it->second.constraint != c) {
    if (it->second.id) solver_.remove(*it->second.id);
    entries_.erase(it);
    it = entries_.end();
  }
  if (it == entries_.end()) it = entries_.emplace(c.get(), Entry{}).first;
  Entry& e = it->second;
  e.seen = true;
  // A change in any of these alters the terms, the relation or the strength, which means removing
  // the constraint and adding it again. The constant is left out because it can be edited in
  // place.
  const bool same = e.constraint == c && e.first == f && e.second == s && e.a1 == c->firstAttribute() &&
                    e.a2 == c->secondAttribute() && e.relation == c->relation() && e.multiplier == c->multiplier() &&
                    e.priority == c->priority();
  if (same && (e.id || e.rejected)) {
    if (e.constant != c->constant()) {
      e.constant = c->constant();
      if (e.id) {
        if (!solver_.setConstant(*e.id, -e.constant)) broken_ = true;
      } else {
        // A refused constraint has nothing in the solver to edit, but a new constant may let it
        // fit, so it is offered again.
        addEntry(e, true);
      }
      changed_ = true;
    }
    return;
  }
  if (e.id) solver_.remove(*e.id);
  e.id.reset();
  e.constraint = c;
  e.first = f;
  e.second = s;
  e.a1 = c->firstAttribute();
  e.a2 = c->secondAttribute();
  e.relation = c->relation();
  e.multiplier = c->multiplier();
  e.priority = c->priority();
  e.constant = c->constant();
  e.rejected = false;
  addEntry(e, true);
}

// Brings the solver in line with the gathered views and constraints. The seen flags are cleared
// first and set again by stateFor and syncEntry; what stays unmarked is dropped near the end.
// Returns false when the solver's state can no longer be used.
bool LayoutEngine::sync(View& container, bool fitting, double width) {
  for (auto& [v, s] : views_) s.seen = false;
  for (auto& [c, e] : entries_) e.seen = false;
  changed_ = false;

  // The container.
  {
    // The container comes first because placeOutside reads its variables.
    ViewState& s = stateFor(&container, Role::Container);
    setPinned(s.pins[0], {{s.vars[0], 1}}, 0, 0, Relation::Equal, 1000);
    setPinned(s.pins[1], {{s.vars[1], 1}}, 0, 0, Relation::Equal, 1000);
    setPinned(s.pins[2], {{s.vars[2], 1}}, 0, width, Relation::Equal, 1000);
    // The weak pull towards 0 yields to stronger constraints, so the height ends as small as they
    // allow: 8 above, a child of 40 and 8 below give 56. It outweighs the stays, so old member
    // sizes do not prop it up.
    if (fitting) setPinned(s.pins[3], {{s.vars[3], 1}}, 0, 0, Relation::Equal, kFittingPriority);
    else setPinned(s.pins[3], {{s.vars[3], 1}}, 0, container.bounds().height(), Relation::Equal, 1000);
  }
  // Members: their intrinsic sizes, and a weak stay where they were when they came, for what
  // nothing else decides.
  for (View* m : members_) {
    ViewState& s = stateFor(m, Role::Member);
    // The left edge gets a stay whatever the content, so a missing one marks a member that is new
    // or has changed role. Later passes keep the first stays even after the frame has moved.
    if (!s.pins[0].id) {
      const Rect r = spaceRect(m, container);
      const double at[4] = {r.x(), r.y(), r.width(), r.height()};
      // A size the content gives needs no stay.
      const Size intrinsic = m->intrinsicContentSize();
      const bool sized[4] = {false, false, intrinsic.width >= 0, intrinsic.height >= 0};
      for (int i = 0; i < 4; ++i) {
        // A label with an intrinsic size of 80 by 20 gets stays for left and top only; a view
        // without one gets all four.
        if (!sized[i]) setPinned(s.pins[i], {{s.vars[i], 1}}, 0, at[i], Relation::Equal, kStayPriority);
      }
      if (s.measuredWidth < -1) s.measuredWidth = r.width() > 0 ? r.width() : -1;
    }
    // Measured on each pass, so that changed content reaches the solver even when no constraint
    // changed; an equal size costs no edit.
    syncIntrinsic(m, s, s.measuredWidth);
  }
  // Views outside the set that constraints name.
  for (const auto& c : gathered_) {
    for (View* v : {c->firstItem().get(), c->secondAttribute() == LayoutAttribute::NotAnAttribute ? nullptr : c->secondItem().get()}) {
      if (!v || v == &container || memberSet_.count(v)) continue;
      ViewState& s = stateFor(v, Role::Outside);
      placeOutside(v, s, container, fitting);
    }
  }
  // Constraints that were removed leave the solver before new ones come in, so that a set
  // replaced as a whole (the old rule out, the new rule in) never conflicts with itself.
  {
    std::unordered_set<const LayoutConstraint*> present;
    for (const auto& c : gathered_) present.insert(c.get());
    for (auto it = entries_.begin(); it != entries_.end();) {
      auto held = it->second.constraint;
      if (!present.count(it->first) || !held || held.get() != it->first) {
        if (it->second.id) solver_.remove(*it->second.id);
        changed_ = true;
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // By now the container, the members and the outside views all have variables, which addEntry
  // depends on.
  for (const auto& c : gathered_) syncEntry(c);
  // What is no longer there leaves the solver.
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->second.seen) {
      if (it->second.id) solver_.remove(*it->second.id);
      changed_ = true;
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = views_.begin(); it != views_.end();) {
    if (!it->second.seen) {
      for (auto& p : it->second.pins) removePinned(p);
      for (auto& p : it->second.intrinsic) removePinned(p);
      it = views_.erase(it);
    } else {
      ++it;
    }
  }
  // A required constraint left out earlier may fit now.
  if (changed_) {
    for (const auto& c : gathered_) {
      Entry& e = entries_.at(c.get());
      if (e.rejected && !e.id && !broken_) addEntry(e, false);
    }
  }
  return !broken_;
}

std::optional<double> LayoutEngine::solve(View& container, bool fitting, double width) {
  gather(container, fitting);
  // With no constraint to apply, the views keep their frames, and a caller that is measuring gets
  // no height.
  if (gathered_.empty()) return std::nullopt;
  if (!sync(container, fitting, width)) {
    // A changed constant left a required constraint unable to hold: start over, which leaves
    // out (and reports) the one that conflicts.
    reset();
    if (!sync(container, fitting, width)) {
      foundation::Log::error("constraint solver failed on ", describeView(&container));
      reset();
      return std::nullopt;
    }
  }
  // Wrapping text is as tall as the width it gets makes it.
  for (int round = 0; round < 4; ++round) {
    bool again = false;
    for (View* m : members_) {
      if (!m->hasWidthDependentIntrinsicHeight()) continue;
      ViewState& s = views_.at(m);
      const double w = clean(val(s.vars[2]));
      if (std::abs(w - s.measuredWidth) < 0.5) continue;
      const double before = s.intrinsicHeight;
      syncIntrinsic(m, s, w);
      // A new width that leaves the height alone gives the other views nothing to react to.
      if (std::abs(before - s.intrinsicHeight) > 1e-6) again = true;
    }
    if (broken_) {
      reset();
      if (!sync(container, fitting, width)) {
        reset();
        return std::nullopt;
      }
    }
    if (!again) break;
  }
  const ViewState& cs = views_.at(&container);
  // Measuring ends here, before any frame or content size is written.
  if (fitting) return clean(val(cs.vars[3]));
  for (View* m : members_) {
    const ViewState& s = views_.at(m);
    auto parent = m->superview();
    double px = 0, py = 0;
    // Frames are relative to the parent, so the parent's solved origin is subtracted: 50 in the
    // container under a parent at 30 gives 20. The solved value is used because it is the one the
    // member was solved against.
    if (parent.get() != &container) {
      const ViewState& ps = views_.at(parent.get());
      px = val(ps.vars[0]);
      py = val(ps.vars[1]);
    }
    const Rect f{clean(val(s.vars[0]) - px), clean(val(s.vars[1]) - py), std::max(0.0, clean(val(s.vars[2]))),
                 std::max(0.0, clean(val(s.vars[3])))};
    // An unchanged frame is not set again, but the view is marked as placed in either case.
    if (!(m->frame() == f)) m->setFrame(f);
    m->placedByAncestorSolve_ = true;
  }
  // Scroll views whose content the constraints size.
  for (auto& [v, s] : views_) {
    if (!s.content || !(s.contentUsed[0] || s.contentUsed[1])) continue;
    auto* scroll = dynamic_cast<ScrollView*>(v);
    if (!scroll) continue;
    // Starts from the present size, so a dimension that no constraint reaches stays as it was.
    Size size = scroll->contentSize();
    if (s.contentUsed[0]) size.width = std::max(0.0, clean(val((*s.content)[0])));
    if (s.contentUsed[1]) size.height = std::max(0.0, clean(val((*s.content)[1])));
    if (!(size == scroll->contentSize())) scroll->setContentSize(size);
  }
  return std::nullopt;
}

std::optional<double> solveConstraints(View& container, bool freeHeight, double widthForFitting) {
  return LayoutEngine::run(container, freeHeight, widthForFitting);
}

std::optional<double> LayoutEngine::run(View& container, bool freeHeight, double widthForFitting) {
  // A fitting width of 0 or less means the container's own width, and placing always uses the
  // container's own.
  const double width = freeHeight && widthForFitting > 0 ? widthForFitting : container.bounds().width();
  // Constraints place only subviews that do not translate their autoresizing masks (or, when
  // measuring, the container itself): most views have none and keep no solver state.
  bool members = false;
  for (const auto& s : container.subviews()) members = members || !s->translatesAutoresizingMaskIntoConstraints();
  if (!members && (!freeHeight || container.constraints().empty())) return std::nullopt;
  // Placing and measuring pin the container's height differently, so each has its own engine.
  // Sharing one would replace those pins at each switch and lose the last solution.
  auto& engine = container.layoutEngines_[freeHeight ? 1 : 0];
  if (!engine) engine = std::make_shared<LayoutEngine>();
  return engine->solve(container, freeHeight, width);
}

}  // namespace ui
