#pragma once
// Whether the computer is online: what the player asks before it loads or
// moves its map page, which needs map tiles from the internet.
//
// The answer comes from the operating system's network information (Qt's
// QNetworkInformation: NetworkManager or GLib's network monitor); where no
// backend answers, from the network interfaces (one that is up, not the
// loopback, with an address beyond link-local counts as a connection, as a
// LAN connection counts on the desktop). A setting forces the answer, for
// machines whose network information is wrong and for tests:
//   the environment variable VX_INTERNET, else the value "Internet" in
//   section "Network" of <config>/VOZeriv Viewer/Platform.ini;
//   "on" (or 1, yes, true) forces online, "off" (0, no, false) forces
//   offline, anything else (or nothing) asks the system.
//
// Threads: the user-interface thread (QNetworkInformation is a QObject of
// the application). Each query returns at once; nothing waits on the network.

#include <QString>

namespace platform {

inline constexpr const char* kInternetEnv = "VX_INTERNET";
inline constexpr const char* kInternetSection = "Network";
inline constexpr const char* kInternetValue = "Internet";

enum class InternetOverride { kAsk, kOn, kOff };

// "on"/"off" and their synonyms, case-insensitive; everything else asks.
InternetOverride ParseInternetOverride(const QString& text);

// The interface the map control asks; tests give it a fixed answer.
class InternetConnection {
 public:
  virtual ~InternetConnection() = default;
  virtual bool IsOnline() const = 0;
};

// The machine's answer, with the setting read at every query, so a change
// to Platform.ini takes effect on the next tick.
class SystemInternetConnection : public InternetConnection {
 public:
  SystemInternetConnection() = default;
  bool IsOnline() const override;
  // The setting in force now (environment first, then Platform.ini).
  static InternetOverride CurrentOverride();
  // What the system says, ignoring the setting.
  static bool SystemSaysOnline();
};

// A fixed answer set by the caller (tests).
class FixedInternetConnection : public InternetConnection {
 public:
  explicit FixedInternetConnection(bool online = true) : online_(online) {}
  void Set(bool online) { online_ = online; }
  bool IsOnline() const override {
    ++queries_;
    return online_;
  }
  // How many times the answer was asked for.
  int Queries() const { return queries_; }

 private:
  bool online_;
  mutable int queries_ = 0;
};

}  // namespace platform
