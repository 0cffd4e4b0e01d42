#pragma once
// The criteria and period headings shown above the result tabs.

#include <QDate>
#include <string>

#include "analyser/analysis/AnalysisSettings.h"

namespace analysis {

struct HeadingTexts {
  std::string travelLog, parking, acceleration, braking, report, period;
};

// The heading texts of a run.
HeadingTexts MakeHeadingTexts(const AnalysisSettings& s, const QDate& from, const QDate& to);

}  // namespace analysis
