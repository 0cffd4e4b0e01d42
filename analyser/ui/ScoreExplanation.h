#pragma once
// Why a run scored what it did, in the window's words: for each penalty its
// count, the rule that gives its points (the bands' weights, the division by
// the driven distance, the cap at 100), then the sum that makes the score and
// what the month would need for the next better grade. The figures are the
// core's own (ComputeScore); this only puts them into sentences.

#include <QStringList>

#include "analyser/analysis/AnalysisRun.h"
#include "analyser/analysis/AnalysisSettings.h"
#include "analyser/analysis/Report.h"

namespace analysisui {

QStringList ExplainScore(const analysis::AnalysisSettings& settings,
                         const analysis::ReportStatistics& stats,
                         const analysis::EventCounters& counters,
                         const analysis::ScoreResult& score);

// The lowest score of the next better grade, or 0 when the grade is A.
int NextGradeScore(char grade);

}  // namespace analysisui
