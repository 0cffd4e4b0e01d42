/*
 * Decides whether the machine counts as online by asking sources in turn until one gives an
 * answer. IsOnline takes the override first; only when that leaves the question open does
 * SystemSaysOnline ask Qt's reachability, and then the network interfaces. The override is looked
 * up again at each query, while the result of loading the Qt backend is shared by the whole
 * process.
 */
#include "platform/NetworkState.h"

#include <QHostAddress>
#include <QNetworkInformation>
#include <QNetworkInterface>

#include "platform/SettingsStore.h"

namespace platform {

InternetOverride ParseInternetOverride(const QString& text) {
  // Spaces and letter case are removed first, so " Yes " gives kOn; an empty text falls through to
  // kAsk.
  const QString t = text.trimmed().toLower();
  if (t == u"on" || t == u"1" || t == u"yes" || t == u"true") return InternetOverride::kOn;
  if (t == u"off" || t == u"0" || t == u"no" || t == u"false") return InternetOverride::kOff;
  return InternetOverride::kAsk;
}

InternetOverride SystemInternetConnection::CurrentOverride() {
  const QString env = qEnvironmentVariable(kInternetEnv);
  // A variable that is not blank wins even if its word is unknown: "maybe" gives kAsk and the file
  // is not read.
  if (!env.trimmed().isEmpty()) return ParseInternetOverride(env);
  const SettingsStore shared(UserConfigHome() + QStringLiteral("/VOZeriv Viewer/Platform.ini"));
  return ParseInternetOverride(
      shared.GetString(QString::fromLatin1(kInternetSection), QString::fromLatin1(kInternetValue)));
}

namespace {

// An interface that could carry traffic beyond this machine.
bool AnyInterfaceConnected() {
  for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
    const auto flags = nif.flags();
    if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
        (flags & QNetworkInterface::IsLoopBack))
      continue;
    for (const QNetworkAddressEntry& e : nif.addressEntries()) {
      const QHostAddress a = e.ip();
      if (a.isNull() || a.isLoopback() || a.isLinkLocal()) continue;
      return true;
    }
  }
  return false;
}

}  // namespace

bool SystemInternetConnection::SystemSaysOnline() {
  // Loaded once per process; a failed load is remembered as well, so a
  // machine without a backend does not try again on every tick.
  static const bool loaded =
      QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability) ||
      QNetworkInformation::loadDefaultBackend();
  if (loaded) {
    if (const QNetworkInformation* info = QNetworkInformation::instance()) {
      // Local and Site mean the network is reached but not the internet, so they answer false
      // here, although the interface check would accept such a network. Unknown goes on to that
      // check.
      switch (info->reachability()) {
        case QNetworkInformation::Reachability::Online:
          return true;
        case QNetworkInformation::Reachability::Disconnected:
        case QNetworkInformation::Reachability::Local:
        case QNetworkInformation::Reachability::Site:
          return false;
        case QNetworkInformation::Reachability::Unknown:
          break;
      }
    }
  }
  return AnyInterfaceConnected();
}

bool SystemInternetConnection::IsOnline() const {
  switch (CurrentOverride()) {
    case InternetOverride::kOn:
      return true;
    case InternetOverride::kOff:
      return false;
    case InternetOverride::kAsk:
      break;
  }
  return SystemSaysOnline();
}

}  // namespace platform
