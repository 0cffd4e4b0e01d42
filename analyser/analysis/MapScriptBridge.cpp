/*
 * Carries calls to the map's script functions and turns their answers into text. Batches and
 * CallScript come down to Invoke, one call per argument list, and ScriptResultText converts the
 * values. NativeMapBridge answers without a page, computing distances itself and giving an empty
 * address.
 */
#include "analyser/analysis/MapScriptBridge.h"

#include <cmath>

#include "analyser/analysis/TextRules.h"

namespace analysis {

std::vector<ScriptValue> MapScriptBridge::InvokeBatch(
    MapHost host, const std::string& function,
    const std::vector<std::vector<std::string>>& argLists) {
  std::vector<ScriptValue> out;
  out.reserve(argLists.size());
  for (const auto& args : argLists) out.push_back(Invoke(host, function, args));
  return out;
}

// The calls are made here, before returning; the callable holds the finished values and hands out
// a copy, so it can be called more than once.
MapScriptBridge::PendingValues MapScriptBridge::InvokeBatchLater(
    MapHost host, const std::string& function, std::vector<std::vector<std::string>> argLists) {
  auto values = InvokeBatch(host, function, argLists);
  return [values = std::move(values)] { return values; };
}

// A number is taken as metres and becomes kilometres with two decimals, so 1500 is formatted from
// 1.5. A value that is neither number nor text gives an empty text.
std::string ScriptResultText(const ScriptValue& v) {
  if (const double* d = std::get_if<double>(&v)) return FormatFixed(*d / 1000.0, 2);
  if (const std::string* s = std::get_if<std::string>(&v)) return *s;
  return std::string();
}

void MapScriptBridge::CallScript(MapHost host, const std::string& function, int n,
                                 const std::string& args, std::string& result) {
  // result keeps its former content here.
  if (function.empty()) return;
  result = ScriptResultText(Invoke(host, function, SplitArguments(n, args)));
}

std::vector<std::string> MapScriptBridge::SplitArguments(int n, const std::string& args) {
  std::vector<std::string> list;
  if (n > 0) {
    // Exactly n texts: the first n - 1 commas separate, the rest stays in the
    // last argument.
    size_t start = 0;
    // With n = 2, "a,b,c" gives "a" and "b,c"; with n = 3, "a" gives "a" and two empty texts.
    for (int k = 0; k < n; ++k) {
      if (k == n - 1) {
        list.push_back(start <= args.size() ? args.substr(start) : std::string());
        break;
      }
      const size_t comma = args.find(',', start);
      if (comma == std::string::npos) {
        list.push_back(start <= args.size() ? args.substr(start) : std::string());
        // One past the end marks the text as used up: the checks on start then add empty texts,
        // where substr would throw.
        start = args.size() + 1;
      } else {
        list.push_back(args.substr(start, comma - start));
        start = comma + 1;
      }
    }
  }
  return list;
}

std::vector<std::string> MapScriptBridge::DistanceSteps(
    const std::vector<std::pair<std::string, std::string>>& points) {
  std::vector<std::vector<std::string>> argLists;
  if (points.size() >= 2) {
    argLists.reserve(points.size() - 1);
    for (size_t i = 0; i + 1 < points.size(); ++i)
      argLists.push_back(
          {points[i].first, points[i].second, points[i + 1].first, points[i + 1].second});
  }
  std::vector<std::string> out;
  if (argLists.empty()) return out;
  const auto values = InvokeBatch(MapHost::TravelLog, "getDistance", argLists);
  out.reserve(values.size());
  for (const auto& v : values) out.push_back(ScriptResultText(v));
  // Keeps one text per step, so entry i belongs to the way from point i to point i + 1; missing
  // answers become empty texts.
  out.resize(argLists.size());
  return out;
}

double HaversineMetres(double lat1, double lon1, double lat2, double lon2) {
  constexpr double kR = 6371000.0;
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  const double p1 = lat1 * kRad, p2 = lat2 * kRad;
  const double dp = (lat2 - lat1) * kRad, dl = (lon2 - lon1) * kRad;
  const double a = std::sin(dp / 2) * std::sin(dp / 2) +
                   std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
  // Rounding can push a slightly past 1, and the square root of 1 - a would then be NaN. A NaN
  // input passes through both comparisons unchanged.
  const double ac = a < 0 ? 0 : (a > 1 ? 1 : a);
  const double c = 2 * std::atan2(std::sqrt(ac), std::sqrt(1 - ac));
  return kR * c;
}

ScriptValue NativeMapBridge::Invoke(MapHost, const std::string& function,
                                    const std::vector<std::string>& args) {
  if (function == "getDistance") {
    if (args.size() != 4) return std::monostate{};
    const double d = HaversineMetres(ParseNumber(args[0]), ParseNumber(args[1]),
                                     ParseNumber(args[2]), ParseNumber(args[3]));
    // Coordinates that lead to NaN or infinity give no value, which ends up as an empty text
    // instead of a number.
    if (!std::isfinite(d)) return std::monostate{};
    return d;
  }
  if (function == "getAddress") return std::string();
  return std::monostate{};
}

}  // namespace analysis
