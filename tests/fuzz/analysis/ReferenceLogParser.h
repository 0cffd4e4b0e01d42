#pragma once
// The analysis's former log-line parser and number rules (see the source).

#include <string>
#include <string_view>

#include "analyser/analysis/VavudSample.h"

namespace reference {

double ParseNumber(std::string_view text);
std::string FormatFixed(double value, int digits);
std::string DegreesMinutesToText(std::string_view token, char hemisphere);
bool ParseSampleLine(analysis::LogKind kind, std::string_view line, analysis::VavudSample& out);

}  // namespace reference
