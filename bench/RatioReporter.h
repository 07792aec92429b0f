#pragma once
// Shows the usual table and keeps each run that did not fail, for the ratios a benchmark prints
// after it: by its full name (arguments included) and by its function's name.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace cuiyu::bench {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (!run.error_occurred) {
                byName_[run.run_name.str()] = run;
                byFunction_[run.run_name.function_name] = run;
            }
        }
    }

    // The run of that full name, nullptr when there is none.
    const Run* run(const std::string& name) const { return find(byName_, name); }
    // The last run of that function, nullptr when there is none.
    const Run* function(const std::string& name) const { return find(byFunction_, name); }

  private:
    static const Run* find(const std::map<std::string, Run>& runs, const std::string& name) {
        const auto found = runs.find(name);
        return found != runs.end() ? &found->second : nullptr;
    }

    std::map<std::string, Run> byName_;
    std::map<std::string, Run> byFunction_;
};

}  // namespace cuiyu::bench
