#pragma once
// Small builders of drive-log lines and a page bridge that records its calls.

#include <cstdio>
#include <string>
#include <vector>

#include "analyser/analysis/MapScriptBridge.h"

namespace testlogs {

// "HH:MM:SS" of a second of the day.
inline std::string Clock(int secs, bool colons = true) {
  char b[16];
  std::snprintf(b, sizeof b, colons ? "%02d:%02d:%02d" : "%02d%02d%02d", secs / 3600,
                secs / 60 % 60, secs % 60);
  return b;
}

// A CSV log row: vehicle id, flag 1, the timestamp, a position that moves
// 0.0001° north and east per step (0.006 minutes), the speed in km/h as given, eight unused
// columns, the code.
inline std::string CsvRow(const std::string& day /*YYYY-MM-DD*/, int secs, const std::string& speed,
                          int code = 0, int step = 0) {
  char b[256];
  std::snprintf(b, sizeof b, "CAR1,1,%s %s,N3735.%04d,E12701.%04d,%s,0,0,0,0,0,0,0,0,%d",
                day.c_str(), Clock(secs).c_str(), (1000 + step * 60) % 10000,
                (5000 + step * 60) % 10000, speed.c_str(), code);
  return b;
}

// A GPS RMC sentence with the speed in knots as given.
inline std::string GpsRow(const std::string& ddmmyy, int secs, const std::string& knots,
                          int code = 0, int step = 0) {
  char b[256];
  std::snprintf(b, sizeof b, "$GPRMC,%s.000,A,3735.%04d,N,12701.%04d,E,%s,90.0,%s,0.0,%d*00",
                Clock(secs, false).c_str(), (1000 + step * 60) % 10000, (5000 + step * 60) % 10000,
                knots.c_str(), ddmmyy.c_str(), code);
  return b;
}

// Records every call; getDistance answers with the value given.
class RecordingBridge : public analysis::MapScriptBridge {
 public:
  analysis::ScriptValue distanceAnswer = 1234.5;
  analysis::ScriptValue addressAnswer = std::string();
  std::vector<std::vector<std::string>> distanceCalls;
  int batchCalls = 0;
  analysis::ScriptValue Invoke(analysis::MapHost, const std::string& function,
                               const std::vector<std::string>& args) override {
    if (function == "getDistance") {
      distanceCalls.push_back(args);
      return distanceAnswer;
    }
    if (function == "getAddress") return addressAnswer;
    return std::monostate{};
  }
  std::vector<analysis::ScriptValue> InvokeBatch(
      analysis::MapHost host, const std::string& function,
      const std::vector<std::vector<std::string>>& argLists) override {
    ++batchCalls;
    return MapScriptBridge::InvokeBatch(host, function, argLists);
  }
};

}  // namespace testlogs
