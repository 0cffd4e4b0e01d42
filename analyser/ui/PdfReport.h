#pragma once
// `Verdo_Vavud --analyse … --pdf FILE`: the analysis through the window on
// the offscreen platform (no display needed), then the current tab (--tab N,
// default the travel log) and the score sheet printed to a two-page PDF, so
// reports can be made in batch. UI thread; the caller made the QApplication.

#include <QStringList>
#include <string>

namespace analysisui {

// True when the arguments ask for a PDF.
bool WantsPdfReport(int argc, char** argv);
// Runs it; out/err get the messages; returns the process exit code
// (0, 2 bad arguments, 3 no logs, 4 cannot write).
int RunPdfReport(const QStringList& args, std::string& out, std::string& err);

}  // namespace analysisui
