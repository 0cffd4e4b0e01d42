/*
 * Serves generated map tiles over plain HTTP on the loopback, and loads and watches the map page
 * that asks for them. MapPage() puts a tile template into the page's query, LoadAndWait() opens
 * it, and the page's requests come back to TileServer, which answers and records them.
 * WaitForTilesSettled() then joins both sides: the page's own MapState and the server's growing
 * request list. The server works through Qt signals, so it answers only while its thread runs an
 * event loop.
 */
#include "tests/player/controls/web/WebTestSupport.h"

#include <unistd.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QUrlQuery>
#include <memory>

#include "player/controls/web/VxWebBrowser.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

namespace webtest {

void AllowEngineAsRoot() {
  if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void CacheInBuildTree() {
  qputenv("XDG_CACHE_HOME", QByteArray(VX_TEST_TMP) + "/xdg-cache");
  controls::VxWebBrowser::SetEngineFolder(vxtest::BinDir());
}

TileServer::TileServer(bool cacheable) : cacheable_(cacheable) {
  connect(&server_, &QTcpServer::newConnection, this, &TileServer::OnConnection);
  // Port 0 lets the system pick a free port, which Template() reads back, so listening has to come
  // first.
  server_.listen(QHostAddress::LocalHost, 0);
}

QString TileServer::Template() const {
  return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(server_.serverPort());
}

QImage TileServer::TilePicture(int z, int x, int y) {
  QImage img(256, 256, QImage::Format_RGB32);
  img.fill(QColor(0xf2, 0xef, 0xe6));
  QPainter p(&img);
  p.setPen(QPen(QColor(0xc8, 0xc2, 0xb0), 1));
  for (int i = 0; i <= 256; i += 32) {
    p.drawLine(i, 0, i, 256);
    p.drawLine(0, i, 256, i);
  }
  p.setPen(QPen(QColor(0x9a, 0x90, 0x78), 2));
  p.drawRect(1, 1, 254, 254);
  p.setPen(QColor(0x6a, 0x62, 0x50));
  QFont f = p.font();
  f.setPixelSize(14);
  p.setFont(f);
  p.drawText(QRect(0, 0, 256, 256), Qt::AlignCenter,
             QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y));
  return img;
}

void TileServer::OnConnection() {
  // One signal can stand for several waiting connections, so take them until none is left.
  while (QTcpSocket* s = server_.nextPendingConnection()) {
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    // Requests are small; read the whole head, then answer and close.
    auto head = std::make_shared<QByteArray>();
    connect(s, &QTcpSocket::readyRead, this, [this, s, head] {
      head->append(s->readAll());
      // The head may arrive in pieces; until its blank line is there, keep what came and wait for
      // the next readyRead.
      if (!head->contains("\r\n\r\n")) return;
      TileRequest r;
      const QList<QByteArray> lines = head->split('\n');
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      // value() gives an empty array for a missing part, so a malformed first line ends as a 404
      // instead of an index failure.
      r.path = QString::fromLatin1(first.value(1));
      for (const QByteArray& l : lines)
        if (l.toLower().startsWith("user-agent:")) r.userAgent = l.mid(11).trimmed();
      static const QRegularExpression kTile(QStringLiteral("^/(\\d+)/(\\d+)/(\\d+)\\.png$"));
      const auto m = kTile.match(r.path);
      QByteArray body, status = "404 Not Found", type = "text/plain";
      if (m.hasMatch()) {
        r.z = m.captured(1).toInt();
        r.x = m.captured(2).toInt();
        r.y = m.captured(3).toInt();
        QBuffer b(&body);
        b.open(QIODevice::WriteOnly);
        TilePicture(r.z, r.x, r.y).save(&b, "PNG");
        status = "200 OK";
        type = "image/png";
      }
      // Requests that got a 404 are recorded too, with z, x and y left at -1.
      requests_.push_back(r);
      const QByteArray cache = cacheable_ ? "max-age=86400" : "no-store";
      s->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nCache-Control: " + cache +
               "\r\nAccess-Control-Allow-Origin: *\r\n"
               "Connection: close\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body);
      // Closes only after the pending answer is written; the disconnected signal then deletes the
      // socket.
      s->disconnectFromHost();
    });
  }
}

QString UnreachableTemplate() {
  // Port 1 on the loopback: nothing listens there, the connection is refused.
  return QStringLiteral("http://127.0.0.1:1/{z}/{x}/{y}.png");
}

bool LoadAndWait(controls::VxWebBrowser& web, const QUrl& url, int timeoutMs) {
  // The spy must exist before Navigate(), or a load signal sent during that call would be missed.
  QSignalSpy spy(&web, &controls::VxWebBrowser::DocumentLoaded);
  if (!web.Navigate(url)) return false;
  if (!spy.wait(timeoutMs)) return false;
  return spy.takeFirst().value(0).toBool();
}

QUrl MapPage(const QString& tileTemplate) {
  QUrl url = controls::VxWebBrowser::PageUrl(vxtest::BinDir() + QStringLiteral("/web/map.html"));
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("tiles"), tileTemplate);
  url.setQuery(q);
  return url;
}

QVariantMap MapState(controls::VxWebBrowser& web) {
  QVariant v;
  // An empty map reads as not settled, so a page whose script did not run is simply asked again.
  if (web.RunScript(QStringLiteral("MapState"), {}, &v) != controls::ScriptResult::kRan) return {};
  return v.toMap();
}

bool WaitForTilesSettled(controls::VxWebBrowser& web, const TileServer* server, int timeoutMs,
                         int quietMs) {
  // This clock runs over both waits, so timeoutMs limits their sum.
  QElapsedTimer clock;
  clock.start();
  if (!vxtest::WaitFor([&] { return MapState(web).value("tilesSettled").toBool(); }, timeoutMs))
    return false;
  if (!server) return true;
  size_t count = server->Requests().size();
  QElapsedTimer quiet;
  quiet.start();
  while (quiet.elapsed() < quietMs) {
    if (clock.elapsed() > timeoutMs) return false;
    vxtest::WaitFor([] { return false; }, 50);
    // With quietMs 500, a request noticed at 300 ms starts the 500 ms anew.
    if (server->Requests().size() != count) {
      count = server->Requests().size();
      quiet.restart();
    }
  }
  return true;
}

}  // namespace webtest
