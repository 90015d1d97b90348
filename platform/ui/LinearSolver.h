#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

// Strengths of non-required constraints. A required constraint must hold; the others are
// satisfied as well as they can be, the error of each weighted by its strength.
namespace Strength {
inline constexpr double Weak = 1;
inline constexpr double Medium = 1e3;
inline constexpr double Strong = 1e6;
inline constexpr double Required = 1e9;
// A layout priority (1–1000) as a strength: 1000 is required; 750–999 are strong, 250–749
// medium and 1–249 weak, each weighted by the priority within its band. A band outweighs the
// one below it a thousandfold, so hugging (250) never beats compression resistance (750) and a
// fitting size (50) gives way to both.
double fromPriority(double priority);
}  // namespace Strength

// An incremental linear-arithmetic constraint solver (the Cassowary dual simplex): constraints
// over real variables are added and removed one at a time, with required and weighted
// strengths; a changed constant or suggested value is re-solved from the current solution.
class LinearSolver {
 public:
  using Variable = int;
  using ConstraintId = int;
  enum class Relation { LessOrEqual, Equal, GreaterOrEqual };
  struct Term {
    Variable variable;
    double coefficient;
  };

  enum class Error {
    Unsatisfiable,  // a required constraint conflicts with the required ones already there
    Internal,       // the tableau lost its way; rebuild the solver
  };

  Variable newVariable();
  double value(Variable v) const;

  // sum(terms) + constant (relation) 0, with a strength (Strength::Required or less).
  // A required constraint that cannot hold is not added.
  std::pair<std::optional<ConstraintId>, std::optional<Error>> add(const std::vector<Term>& terms, double constant,
                                                                    Relation relation, double strength);
  void remove(ConstraintId id);
  bool contains(ConstraintId id) const { return constraints_.count(id) > 0; }
  double constantOf(ConstraintId id) const;
  // Changes a constraint's constant in place and re-solves from the current solution (dual
  // simplex). False when a required constraint can then no longer hold, or on an internal
  // failure: the solver is then unusable and must be rebuilt.
  bool setConstant(ConstraintId id, double constant);

  // An edit variable takes suggested values at its (non-required) strength.
  bool addEditVariable(Variable v, double strength);
  void removeEditVariable(Variable v);
  bool hasEditVariable(Variable v) const { return edits_.count(v) > 0; }
  bool suggestValue(Variable v, double value);

  std::size_t rowCount() const { return rows_.size(); }

 private:
  enum class Kind : unsigned char { External, Slack, Error, Dummy };
  using Symbol = int;
  struct Row {
    double constant = 0;
    std::vector<std::pair<Symbol, double>> cells;  // sorted by symbol
    double coefficientFor(Symbol s) const;
    void insert(Symbol s, double c);
    void insert(const Row& other, double c);
    void remove(Symbol s);
    void reverseSign();
    void solveFor(Symbol s);
    void solveFor(Symbol lhs, Symbol rhs);
    void substitute(Symbol s, const Row& row);
  };
  // Rows by basic symbol, kept contiguous: the simplex walks all of them on every pivot.
  class RowTable {
   public:
    using Entry = std::pair<Symbol, Row>;
    using iterator = std::vector<Entry>::iterator;
    iterator begin() { return rows_.begin(); }
    iterator end() { return rows_.end(); }
    std::size_t size() const { return rows_.size(); }
    iterator find(Symbol s) {
      const auto i = static_cast<std::size_t>(s);
      return i < index_.size() && index_[i] >= 0 ? rows_.begin() + index_[i] : rows_.end();
    }
    const Row* get(Symbol s) const {
      const auto i = static_cast<std::size_t>(s);
      return i < index_.size() && index_[i] >= 0 ? &rows_[static_cast<std::size_t>(index_[i])].second : nullptr;
    }
    Row& operator[](Symbol s) {
      auto it = find(s);
      if (it != rows_.end()) return it->second;
      const auto i = static_cast<std::size_t>(s);
      if (index_.size() <= i) index_.resize(i + 1, -1);
      index_[i] = static_cast<int>(rows_.size());
      rows_.emplace_back(s, Row{});
      return rows_.back().second;
    }
    void erase(iterator it) {
      const auto gone = static_cast<std::size_t>(it->first);
      const auto pos = it - rows_.begin();
      if (it + 1 != rows_.end()) {
        *it = std::move(rows_.back());
        index_[static_cast<std::size_t>(it->first)] = static_cast<int>(pos);
      }
      rows_.pop_back();
      index_[gone] = -1;
    }

   private:
    std::vector<Entry> rows_;
    std::vector<int> index_;
  };
  struct Constraint {
    Symbol marker = -1;
    Symbol other = -1;
    double markerCoefficient = 1;  // the marker's coefficient in the row as made
    double strength = 0;
    double constant = 0;
  };

  Symbol newSymbol(Kind k);
  Row makeRow(const std::vector<Term>& terms, double constant, Relation relation, double strength, Constraint& c);
  Symbol chooseSubject(const Row& row, const Constraint& c) const;
  bool allDummies(const Row& row) const;
  bool addWithArtificialVariable(const Row& row);
  void substitute(Symbol s, const Row& row);
  bool optimize(Row& objective);
  bool dualOptimize();
  Symbol enteringSymbol(const Row& objective) const;
  Symbol dualEnteringSymbol(const Row& row) const;
  Symbol anyPivotableSymbol(const Row& row) const;
  RowTable::iterator leavingRow(Symbol entering);
  RowTable::iterator markerLeavingRow(Symbol marker);
  void removeMarkerEffects(Symbol marker, double strength);
  bool restricted(Symbol s) const { return kinds_[static_cast<std::size_t>(s)] != Kind::External; }

  std::vector<Kind> kinds_;
  RowTable rows_;
  std::map<ConstraintId, Constraint> constraints_;
  std::map<Variable, std::pair<ConstraintId, double>> edits_;
  std::vector<Symbol> infeasible_;
  Row objective_;
  std::optional<Row> artificial_;
  ConstraintId nextConstraint_ = 0;
};

}  // namespace ui
