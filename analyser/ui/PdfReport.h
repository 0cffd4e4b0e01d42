#pragma once
// `Verdo_Vavud --analyse … --pdf FILE`: the analysis through the window on
// the offscreen platform (no display needed), then the whole report (title
// page, chart, every list with its map) drawn as vector pages into FILE, so
// reports can be made in batch. The user's saved settings are read, never
// written: the folder and the kind are this run's only.
// UI thread; the caller made the QApplication.

#include <QString>
#include <string>

#include "analyser/analysis/CommandLine.h"

namespace analysisui {

// The window's folders for the options: --workdir for both, else the
// settings folder (the old one's files moved there first) and the cache
// folder. Both are made.
void ChooseFolders(const analysis::CommandLineOptions& options, QString& settingsFolder,
                   QString& tempRoot);

// Runs it for parsed options (options.pdf set); out/err get the messages;
// returns the process exit code (0, 2 bad arguments, 3 no logs, 4 cannot
// write).
int RunPdfReport(const analysis::CommandLineOptions& options, std::string& out, std::string& err);

}  // namespace analysisui
