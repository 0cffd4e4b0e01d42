#pragma once
// What the map control's tests share: the browser engine's sandbox switch
// for root, a small local tile server that records what it is asked, and
// waits on a page.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTcpServer>
#include <QVariantMap>
#include <vector>

namespace controls {
class VxWebBrowser;
}

namespace webtest {

// The browser engine refuses to start its sandbox as root; tests that run as
// root (containers, CI) switch it off. Called before any page is made.
void AllowEngineAsRoot();
// The map's tile cache goes below the build tree's test-tmp/, not the
// user's cache folder. Called before the application object is made. Also
// points the map control at the browser engine's module beside the programs
// (the tests run from another folder).
void CacheInBuildTree();

struct TileRequest {
  QString path;  // "/16/55884/25383.png"
  QByteArray userAgent;
  int z = -1, x = -1, y = -1;
};

// Serves a generated 256 x 256 picture for every /z/x/y.png it is asked for
// (a light grid with the tile's numbers) and records each request.
class TileServer : public QObject {
  Q_OBJECT
 public:
  // cacheable: answers allow caching for a day; otherwise "no-store".
  explicit TileServer(bool cacheable = false);
  bool Listening() const { return server_.isListening(); }
  // http://127.0.0.1:<port>/{z}/{x}/{y}.png
  QString Template() const;
  const std::vector<TileRequest>& Requests() const { return requests_; }
  static QImage TilePicture(int z, int x, int y);

 private:
  void OnConnection();
  QTcpServer server_;
  std::vector<TileRequest> requests_;
  bool cacheable_;
};

// A tile template that no server answers (the connection is refused): the
// map as it is with no network.
QString UnreachableTemplate();

// Navigates and waits until the document has loaded (false: it failed or
// took longer than the wait).
bool LoadAndWait(controls::VxWebBrowser& web, const QUrl& url, int timeoutMs = 20000);

// The player's map page in bin/web/, with the given tile template.
QUrl MapPage(const QString& tileTemplate);
// The map page's own account of what it shows (its MapState function).
QVariantMap MapState(controls::VxWebBrowser& web);
// Waits until the map page says every tile in view has come or failed, and
// then until no tile request has arrived for quietMs.
bool WaitForTilesSettled(controls::VxWebBrowser& web, const TileServer* server = nullptr,
                         int timeoutMs = 15000, int quietMs = 500);

}  // namespace webtest
