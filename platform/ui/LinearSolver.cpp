/*
 * Keeps a simplex tableau in which a basic symbol has a row expressing it through parametric
 * symbols. Those count as zero, so a variable's value is just its row's constant. add() turns a
 * constraint into a row, picks a symbol to solve it for, substitutes that symbol throughout and
 * then minimizes objective_, the strength-weighted sum of the error symbols. remove() takes those
 * costs out again and drops the constraint's marker. setConstant() and suggestValue() shift row
 * constants instead, then repair negative ones through infeasible_ and dualOptimize().
 */
#include "platform/ui/LinearSolver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

namespace {

// insert() drops coefficients below this size, so terms that cancel except for rounding don't
// linger as cells and later become pivots with huge factors.
constexpr double kEpsilon = 1e-8;
bool nearZero(double x) { return std::abs(x) < kEpsilon; }

}  // namespace

double Strength::fromPriority(double p) {
  if (p >= 1000) return Required;
  // A strength of zero would put no cost on the error, leaving the constraint without any pull, so
  // priorities below 1 count as 1. Examples: 750 gives 7.5e8, 749 gives 7.49e5, 249 gives 249.
  p = std::max(p, 1.0);
  if (p >= 750) return Strong * p;
  if (p >= 250) return Medium * p;
  return Weak * p;
}

// --- rows: constant + Σ coefficient × symbol, cells sorted by symbol

double LinearSolver::Row::coefficientFor(Symbol s) const {
  // The binary search relies on the cells staying sorted. An absent symbol reads as exactly 0.0,
  // which callers compare against to skip a row.
  auto it = std::lower_bound(cells.begin(), cells.end(), s, [](const auto& c, Symbol x) { return c.first < x; });
  return it != cells.end() && it->first == s ? it->second : 0.0;
}

void LinearSolver::Row::insert(Symbol s, double c) {
  auto it = std::lower_bound(cells.begin(), cells.end(), s, [](const auto& cell, Symbol x) { return cell.first < x; });
  if (it != cells.end() && it->first == s) {
    it->second += c;
    if (nearZero(it->second)) cells.erase(it);
  } else if (!nearZero(c)) {
    cells.insert(it, {s, c});
  }
}

// Adds c times the other row in one merge pass, which keeps the order and drops cancelled cells.
// With cells {1: 2, 3: 1}, adding {1: -1, 2: 4} times 2 leaves {2: 8, 3: 1}, since symbol 1 comes
// to zero.
void LinearSolver::Row::insert(const Row& other, double c) {
  constant += other.constant * c;
  std::vector<std::pair<Symbol, double>> merged;
  merged.reserve(cells.size() + other.cells.size());
  auto a = cells.begin();
  auto b = other.cells.begin();
  while (a != cells.end() || b != other.cells.end()) {
    if (b == other.cells.end() || (a != cells.end() && a->first < b->first)) {
      merged.push_back(*a++);
    } else if (a == cells.end() || b->first < a->first) {
      const double v = b->second * c;
      if (!nearZero(v)) merged.emplace_back(b->first, v);
      ++b;
    } else {
      const double v = a->second + b->second * c;
      if (!nearZero(v)) merged.emplace_back(a->first, v);
      ++a;
      ++b;
    }
  }
  cells = std::move(merged);
}

void LinearSolver::Row::remove(Symbol s) {
  auto it = std::lower_bound(cells.begin(), cells.end(), s, [](const auto& c, Symbol x) { return c.first < x; });
  if (it != cells.end() && it->first == s) cells.erase(it);
}

void LinearSolver::Row::reverseSign() {
  constant = -constant;
  for (auto& c : cells) c.second = -c.second;
}

// 0 = row → s = row' (s leaves the cells).
void LinearSolver::Row::solveFor(Symbol s) {
  // The symbol must be in the row, or this divides by zero. For 0 = 10 + 2s - 4t the factor is
  // -0.5, giving s = -5 + 2t.
  const double k = -1.0 / coefficientFor(s);
  remove(s);
  constant *= k;
  for (auto& c : cells) c.second *= k;
}

// lhs = row → rhs = row'.
void LinearSolver::Row::solveFor(Symbol lhs, Symbol rhs) {
  // Moving lhs to the other side gives 0 = row - lhs, which the one-symbol form can solve for rhs.
  insert(lhs, -1.0);
  solveFor(rhs);
}

void LinearSolver::Row::substitute(Symbol s, const Row& row) {
  const double c = coefficientFor(s);
  if (c == 0.0) return;
  // The old cell has to go before the insert, which would otherwise add to it instead of replacing
  // it.
  remove(s);
  insert(row, c);
}

// --- the solver

LinearSolver::Symbol LinearSolver::newSymbol(Kind k) {
  // A symbol is its index in kinds_, which only grows, so numbers are not reused. Variables and
  // internal symbols share this numbering, which lets a Variable serve directly as a row key.
  kinds_.push_back(k);
  return static_cast<Symbol>(kinds_.size() - 1);
}

LinearSolver::Variable LinearSolver::newVariable() { return newSymbol(Kind::External); }

double LinearSolver::value(Variable v) const {
  const Row* row = rows_.get(v);
  // A variable without a row is parametric and therefore zero.
  return row ? row->constant : 0.0;
}

double LinearSolver::constantOf(ConstraintId id) const {
  auto it = constraints_.find(id);
  return it == constraints_.end() ? 0.0 : it->second.constant;
}

LinearSolver::Row LinearSolver::makeRow(const std::vector<Term>& terms, double constant, Relation relation,
                                        double strength, Constraint& c) {
  Row row;
  row.constant = constant;
  for (const auto& t : terms) {
    if (nearZero(t.coefficient)) continue;
    // A basic variable is replaced by its row, so the new row mentions parametric symbols only, as
    // the rest of the tableau expects.
    auto basic = rows_.find(t.variable);
    if (basic != rows_.end()) row.insert(basic->second, t.coefficient);
    else row.insert(t.variable, t.coefficient);
  }
  const bool required = strength >= Strength::Required;
  if (relation != Relation::Equal) {
    // The slack is never negative, so its sign encodes the relation: x <= 100 becomes x - 100 +
    // slack = 0, and x >= 100 becomes x - 100 - slack = 0.
    const double coeff = relation == Relation::LessOrEqual ? 1.0 : -1.0;
    const Symbol slack = newSymbol(Kind::Slack);
    c.marker = slack;
    c.markerCoefficient = coeff;
    row.insert(slack, coeff);
    if (!required) {
      // The error has the opposite sign to the slack and absorbs a violation, at a cost of
      // strength per unit.
      const Symbol error = newSymbol(Kind::Error);
      c.other = error;
      row.insert(error, -coeff);
      objective_.insert(error, strength);
    }
  } else if (!required) {
    // The two errors measure the deviation above and below the target. Both cost the same, so the
    // optimum keeps at most one of them above zero.
    const Symbol plus = newSymbol(Kind::Error);
    const Symbol minus = newSymbol(Kind::Error);
    c.marker = plus;
    c.other = minus;
    c.markerCoefficient = -1.0;
    row.insert(plus, -1.0);
    row.insert(minus, 1.0);
    objective_.insert(plus, strength);
    objective_.insert(minus, strength);
  } else {
    // A dummy lets a required equality be found and removed later. It is never chosen to enter the
    // basis while optimizing, so it stays at zero.
    const Symbol dummy = newSymbol(Kind::Dummy);
    c.marker = dummy;
    c.markerCoefficient = 1.0;
    row.insert(dummy, 1.0);
  }
  // With a constant of at least zero, solving for a symbol with a negative coefficient gives that
  // symbol a value of at least zero. markerCoefficient keeps its sign from before the flip;
  // setConstant() can use it because negating an equation doesn't change its solution.
  if (row.constant < 0) row.reverseSign();
  return row;
}

LinearSolver::Symbol LinearSolver::chooseSubject(const Row& row, const Constraint& c) const {
  // External variables are preferred because they may take any sign, so solving for one cannot
  // break feasibility.
  for (const auto& [s, coeff] : row.cells) {
    if (kinds_[static_cast<std::size_t>(s)] == Kind::External) return s;
  }
  auto pivotable = [&](Symbol s) {
    if (s < 0) return false;
    const Kind k = kinds_[static_cast<std::size_t>(s)];
    return (k == Kind::Slack || k == Kind::Error) && row.coefficientFor(s) < 0;
  };
  if (pivotable(c.marker)) return c.marker;
  if (pivotable(c.other)) return c.other;
  return -1;
}

bool LinearSolver::allDummies(const Row& row) const {
  return std::all_of(row.cells.begin(), row.cells.end(),
                     [&](const auto& c) { return kinds_[static_cast<std::size_t>(c.first)] == Kind::Dummy; });
}

std::pair<std::optional<LinearSolver::ConstraintId>, std::optional<LinearSolver::Error>> LinearSolver::add(
    const std::vector<Term>& terms, double constant, Relation relation, double strength) {
  Constraint c;
  c.strength = std::min(strength, Strength::Required);
  c.constant = constant;
  Row row = makeRow(terms, constant, relation, c.strength, c);
  Symbol subject = chooseSubject(row, c);
  // Only dummies are left when required equalities already fix the variables. After x = 10, a
  // second x = 10 leaves constant 0 and is accepted as redundant; x = 12 leaves 2 and is refused.
  if (subject < 0 && allDummies(row)) {
    if (!nearZero(row.constant)) return {std::nullopt, Error::Unsatisfiable};
    subject = c.marker;
  }
  if (subject < 0) {
    // Only a required constraint gets here (the others have an error variable to pivot on);
    // when it cannot hold, the tableau goes back to what it was.
    auto rows = rows_;
    auto objective = objective_;
    if (!addWithArtificialVariable(row)) {
      rows_ = std::move(rows);
      objective_ = std::move(objective);
      infeasible_.clear();
      return {std::nullopt, Error::Unsatisfiable};
    }
  } else {
    row.solveFor(subject);
    substitute(subject, row);
    rows_[subject] = std::move(row);
  }
  const ConstraintId id = nextConstraint_++;
  constraints_[id] = c;
  if (!optimize(objective_)) return {id, Error::Internal};
  return {id, std::nullopt};
}

bool LinearSolver::addWithArtificialVariable(const Row& row) {
  // Makes the row basic under a temporary symbol and minimizes that symbol. If it reaches zero,
  // the constraint fits with the existing rows; otherwise it conflicts with them.
  const Symbol art = newSymbol(Kind::Slack);
  rows_[art] = row;
  artificial_ = row;
  if (!optimize(*artificial_)) {
    artificial_.reset();
    return false;
  }
  const bool success = nearZero(artificial_->constant);
  artificial_.reset();
  if (!success) return false;  // the caller puts the tableau back
  auto it = rows_.find(art);
  if (it != rows_.end()) {
    Row r = std::move(it->second);
    rows_.erase(it);
    if (r.cells.empty()) return success;
    // The temporary symbol is still basic, at zero, so it is exchanged for a slack or error before
    // its column is deleted.
    const Symbol entering = anyPivotableSymbol(r);
    if (entering < 0) return false;
    r.solveFor(art, entering);
    substitute(entering, r);
    rows_[entering] = std::move(r);
  }
  for (auto& [s, r] : rows_) r.remove(art);
  objective_.remove(art);
  return success;
}

void LinearSolver::substitute(Symbol s, const Row& row) {
  for (auto& [basic, r] : rows_) {
    r.substitute(s, row);
    // The first simplex phase expects restricted symbols to be nonnegative. Those that fall below
    // zero are queued for dualOptimize(), which checks them again, so stale entries do no harm.
    if (restricted(basic) && r.constant < 0) infeasible_.push_back(basic);
  }
  objective_.substitute(s, row);
  if (artificial_) artificial_->substitute(s, row);
}

LinearSolver::Symbol LinearSolver::enteringSymbol(const Row& objective) const {
  for (const auto& [s, c] : objective.cells) {
    if (kinds_[static_cast<std::size_t>(s)] != Kind::Dummy && c < 0) return s;
  }
  return -1;
}

LinearSolver::Symbol LinearSolver::dualEnteringSymbol(const Row& row) const {
  Symbol entering = -1;
  double best = std::numeric_limits<double>::max();
  for (const auto& [s, c] : row.cells) {
    if (c > 0 && kinds_[static_cast<std::size_t>(s)] != Kind::Dummy) {
      // The smallest ratio of cost to coefficient keeps the objective's coefficients nonnegative
      // after the pivot, so the solution stays optimal while it becomes feasible.
      const double r = objective_.coefficientFor(s) / c;
      if (r < best) {
        best = r;
        entering = s;
      }
    }
  }
  return entering;
}

LinearSolver::Symbol LinearSolver::anyPivotableSymbol(const Row& row) const {
  for (const auto& [s, c] : row.cells) {
    const Kind k = kinds_[static_cast<std::size_t>(s)];
    if (k == Kind::Slack || k == Kind::Error) return s;
  }
  return -1;
}

LinearSolver::RowTable::iterator LinearSolver::leavingRow(Symbol entering) {
  double best = std::numeric_limits<double>::max();
  auto found = rows_.end();
  for (auto it = rows_.begin(); it != rows_.end(); ++it) {
    if (!restricted(it->first)) continue;
    const double c = it->second.coefficientFor(entering);
    if (c < 0) {
      // The ratio is how far the entering symbol can grow before this row reaches zero. Rows 10 -
      // 2e and 8 - 4e give 5 and 2, so the second leaves; picking the first would drive the second
      // negative.
      const double r = -it->second.constant / c;
      if (r < best) {
        best = r;
        found = it;
      }
    }
  }
  return found;
}

// The argument must be objective_ or *artificial_, since substitute() updates just those two and
// the loop would otherwise not see its own pivots.
bool LinearSolver::optimize(Row& objective) {
  // The cap ends a run that keeps cycling through pivots without improving.
  for (int guard = 0; guard < 100000; ++guard) {
    const Symbol entering = enteringSymbol(objective);
    if (entering < 0) return true;
    auto it = leavingRow(entering);
    if (it == rows_.end()) return false;  // unbounded: cannot happen with errors ≥ 0
    const Symbol leaving = it->first;
    Row row = std::move(it->second);
    // The row is taken out before substitute() walks the table, then stored under its new basic
    // symbol. Erasing moves the last row into the gap, so the iterator is not used again.
    rows_.erase(it);
    row.solveFor(leaving, entering);
    substitute(entering, row);
    rows_[entering] = std::move(row);
  }
  return false;
}

bool LinearSolver::dualOptimize() {
  while (!infeasible_.empty()) {
    const Symbol leaving = infeasible_.back();
    infeasible_.pop_back();
    auto it = rows_.find(leaving);
    if (it == rows_.end() || nearZero(it->second.constant) || it->second.constant >= 0) continue;
    const Symbol entering = dualEnteringSymbol(it->second);
    if (entering < 0) {
      infeasible_.clear();
      return false;
    }
    Row row = std::move(it->second);
    rows_.erase(it);
    row.solveFor(leaving, entering);
    substitute(entering, row);
    rows_[entering] = std::move(row);
  }
  return true;
}

LinearSolver::RowTable::iterator LinearSolver::markerLeavingRow(Symbol marker) {
  const double dmax = std::numeric_limits<double>::max();
  double r1 = dmax, r2 = dmax;
  auto first = rows_.end(), second = rows_.end(), third = rows_.end();
  for (auto it = rows_.begin(); it != rows_.end(); ++it) {
    const double c = it->second.coefficientFor(marker);
    if (c == 0.0) continue;
    if (!restricted(it->first)) {
      third = it;
    } else if (c < 0) {
      const double r = -it->second.constant / c;
      if (r < r1) { r1 = r; first = it; }
    } else {
      const double r = it->second.constant / c;
      if (r < r2) { r2 = r; second = it; }
    }
  }
  // A restricted row that falls as the marker grows comes first, by smallest ratio, then one that
  // rises with it. An external row is the last resort.
  if (first != rows_.end()) return first;
  if (second != rows_.end()) return second;
  return third;
}

void LinearSolver::removeMarkerEffects(Symbol marker, double strength) {
  // The objective is written in parametric symbols, so a basic error is taken out by subtracting
  // its whole row times the strength.
  auto it = rows_.find(marker);
  if (it != rows_.end()) objective_.insert(it->second, -strength);
  else objective_.insert(marker, -strength);
}

void LinearSolver::remove(ConstraintId id) {
  auto found = constraints_.find(id);
  if (found == constraints_.end()) return;
  const Constraint c = found->second;
  constraints_.erase(found);
  // The costs come out while the marker's row still exists, because removeMarkerEffects() may need
  // it.
  if (kinds_[static_cast<std::size_t>(c.marker)] == Kind::Error) removeMarkerEffects(c.marker, c.strength);
  if (c.other >= 0 && kinds_[static_cast<std::size_t>(c.other)] == Kind::Error) removeMarkerEffects(c.other, c.strength);
  auto it = rows_.find(c.marker);
  if (it != rows_.end()) {
    rows_.erase(it);
  } else {
    auto leaving = markerLeavingRow(c.marker);
    if (leaving != rows_.end()) {
      const Symbol s = leaving->first;
      Row row = std::move(leaving->second);
      rows_.erase(leaving);
      // Makes the marker basic, so substituting it clears it from the other rows; its own row is
      // then dropped, and the constraint with it.
      row.solveFor(s, c.marker);
      substitute(c.marker, row);
    }
  }
  // Rows may still mention the other error symbol at zero; it no longer matters to the
  // objective, so it stays parametric at zero.
  optimize(objective_);
}

bool LinearSolver::setConstant(ConstraintId id, double constant) {
  auto found = constraints_.find(id);
  if (found == constraints_.end()) return false;
  Constraint& c = found->second;
  const double delta = constant - c.constant;
  if (delta == 0.0) return true;
  // With the new constant the marker reads marker' = marker − Δ/m: shift every row by the
  // marker's part in it, then restore feasibility from the current basis.
  const double shift = delta / c.markerCoefficient;
  auto own = rows_.find(c.marker);
  if (own != rows_.end()) {
    const double next = own->second.constant - shift;
    if (kinds_[static_cast<std::size_t>(c.marker)] == Kind::Dummy && !nearZero(next)) return false;
    c.constant = constant;
    own->second.constant = next;
    if (next < 0) infeasible_.push_back(c.marker);
  } else {
    for (auto& [basic, row] : rows_) {
      const double k = row.coefficientFor(c.marker);
      if (k == 0.0) continue;
      row.constant += k * shift;
      // A dummy must stay at zero, so a required equality has been contradicted. Earlier rows have
      // already shifted by now, which is why the solver can't be used after a false result.
      if (kinds_[static_cast<std::size_t>(basic)] == Kind::Dummy && !nearZero(row.constant)) return false;
      if (restricted(basic) && row.constant < 0) infeasible_.push_back(basic);
    }
    c.constant = constant;
  }
  return dualOptimize();
}

bool LinearSolver::addEditVariable(Variable v, double strength) {
  if (edits_.count(v)) return true;
  // Kept just below Required so makeRow() gives the edit error symbols; a required equality would
  // clash with other required constraints instead of yielding.
  strength = std::min(strength, Strength::Required * 0.999);
  auto [id, error] = add({{v, 1.0}}, 0.0, Relation::Equal, strength);
  if (!id) return false;
  edits_[v] = {*id, 0.0};
  return !error;
}

void LinearSolver::removeEditVariable(Variable v) {
  auto it = edits_.find(v);
  if (it == edits_.end()) return;
  remove(it->second.first);
  edits_.erase(it);
}

bool LinearSolver::suggestValue(Variable v, double value) {
  auto it = edits_.find(v);
  if (it == edits_.end()) return false;
  it->second.second = value;
  // v − value = 0
  return setConstant(it->second.first, -value);
}

}  // namespace ui
