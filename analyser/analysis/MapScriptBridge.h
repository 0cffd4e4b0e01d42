#pragma once
// The bridge to the map pages' script functions. The analyser takes two of its
// own results from the pages: distances (getDistance, metres) and street
// addresses (getAddress). A browser-backed bridge lives with the windows; the
// native bridge here serves the command line with the same distance formula
// the pages use, so both give the same numbers.

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace analysis {

// The page host a call goes to: one per list tab.
enum class MapHost {
  TravelLog = 0,
  Parking = 1,
  OverSpeed = 2,
  Acceleration = 3,
  Braking = 4,
  Report = 5
};

// What a script function returned: nothing (or a failure, or a type the
// analyser does not read), a number, or a string.
using ScriptValue = std::variant<std::monostate, double, std::string>;

class MapScriptBridge {
 public:
  virtual ~MapScriptBridge() = default;

  // Calls the function with its arguments and returns the raw value.
  virtual ScriptValue Invoke(MapHost host, const std::string& function,
                             const std::vector<std::string>& args) = 0;
  // Calls the same function once per argument list. The default calls one by
  // one; a browser-backed bridge answers the whole batch in one round trip.
  virtual std::vector<ScriptValue> InvokeBatch(
      MapHost host, const std::string& function,
      const std::vector<std::vector<std::string>>& argLists);
  // Starts a batch and returns the call that waits for (and gives) its
  // values, so the caller can go on working meanwhile. The default answers
  // before it returns; a browser-backed bridge lets the page work while the
  // run reads the next file. The returned call is used once, on the thread
  // that started the batch. The lists are handed over (a batch of a day's
  // route is large).
  using PendingValues = std::function<std::vector<ScriptValue>()>;
  virtual PendingValues InvokeBatchLater(MapHost host, const std::string& function,
                                         std::vector<std::vector<std::string>> argLists);

  // The page call as the analyser makes it: n arguments (0-4) joined by
  // commas in one text. A number is metres and comes back as kilometres
  // "%.2f"; a string comes back unchanged; anything else is empty. An empty
  // function name leaves the result as it was.
  void CallScript(MapHost host, const std::string& function, int n, const std::string& args,
                  std::string& result);
  // CallScript's arguments: exactly n texts (0-4), the first n - 1 commas
  // separating, the rest in the last one.
  static std::vector<std::string> SplitArguments(int n, const std::string& args);

  // getDistance for every step of a route-point batch (point i to i + 1), each
  // as the kilometres text CallScript gives.
  std::vector<std::string> DistanceSteps(
      const std::vector<std::pair<std::string, std::string>>& points);
};

// The CallScript result conversion on its own.
std::string ScriptResultText(const ScriptValue& v);

// Distance on the sphere with R = 6 371 000 m, degrees in, metres out:
// a = sin²(Δφ/2) + cos φ1 · cos φ2 · sin²(Δλ/2), d = 2R · atan2(√a, √(1 − a)).
double HaversineMetres(double lat1, double lon1, double lat2, double lon2);

// The command line's bridge: getDistance is the haversine distance in metres
// (a number), getAddress gives "" (so addresses become the coordinates), every
// other function returns nothing.
class NativeMapBridge : public MapScriptBridge {
 public:
  ScriptValue Invoke(MapHost host, const std::string& function,
                     const std::vector<std::string>& args) override;
};

}  // namespace analysis
