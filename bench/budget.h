#pragma once
// A benchmark's budgets: every figure held to one is printed with the budget beside it, and the
// program's exit status says whether all were met, so `./dev bench` fails on a missed one.

#include <cstdio>
#include <string>

namespace bench {

class Budgets {
 public:
  /// `figure` must not exceed `limit`; prints "  <what>: <figure> <unit> (budget <= <limit>) PASS|FAIL".
  bool AtMost(const std::string& what, double figure, double limit, const char* unit) {
    return Line(what, figure, figure <= limit, "<=", limit, unit);
  }
  /// `figure` must reach `limit`.
  bool AtLeast(const std::string& what, double figure, double limit, const char* unit) {
    return Line(what, figure, figure >= limit, ">=", limit, unit);
  }
  /// A budget that is not a number: `detail` says what was found and what was wanted.
  bool Holds(const std::string& what, bool pass, const std::string& detail) {
    std::printf("  %s: %s  %s\n", what.c_str(), detail.c_str(), pass ? "PASS" : "FAIL");
    return Note(pass);
  }
  /// Prints the summary; 0 when every budget was met, else 1.
  int ExitCode() const {
    std::printf("budgets: %d checked, %d missed\n", checked_, missed_);
    return missed_ == 0 ? 0 : 1;
  }
  int missed() const { return missed_; }

 private:
  bool Line(const std::string& what, double figure, bool pass, const char* op, double limit,
            const char* unit) {
    std::printf("  %s: %.3g %s (budget %s %.3g %s) %s\n", what.c_str(), figure, unit, op, limit, unit,
                pass ? "PASS" : "FAIL");
    return Note(pass);
  }
  bool Note(bool pass) {
    ++checked_;
    if (!pass) ++missed_;
    return pass;
  }
  int checked_ = 0, missed_ = 0;
};

}  // namespace bench
