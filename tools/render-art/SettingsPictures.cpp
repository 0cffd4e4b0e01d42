// vx-render-art settings ARTDIR OUTDIR [TEXTS LANGUAGE]: every picture of
// the settings tool's window drawn from its SVG source (art/pictures.txt says
// which) into PNGs, and the resource list rcc compiles into the tool.
#include <QDir>
#include <QFile>
#include <QTextStream>

#include "tools/render-art/RenderArt.h"

namespace renderart {

namespace {

struct Family {
  const char* name;
  const char* templatePrefix;
  QStringList states;
};

const Family kFamilies[] = {
    {"option", "option", {"off", "on", "grey"}},
    {"check", "check", {"off", "on"}},
    {"primary", "primary", {"normal", "pressed"}},
    {"secondary", "secondary", {"normal", "pressed"}},
};

QString XmlEscaped(const QString& s) { return s.toHtmlEscaped(); }

bool Render(const QByteArray& svg, int w, int h, const QString& png) {
  return RenderSvg(svg, QSize(w, h), png, Drawing::Smooth);
}

// Fills a template's placeholders for a picture of w x h with the text.
// inset and visibleWidth place the drawn face inside a wider picture (rows
// whose buttons overlap keep their faces apart that way).
QByteArray Instantiate(QString svg, int w, int h, const QString& text, int inset,
                       int visibleWidth) {
  // Text size follows the picture's height: the small G-sensor labels, the
  // option rows, and the push buttons.
  const double fs = h <= 13 ? 9.5 : h <= 19 ? 11.0 : 14.0;
  const double baseline = h / 2.0 + fs * 0.36;
  auto num = [](double v) { return QString::number(v, 'f', 1); };
  svg.replace("@W1@", QString::number(visibleWidth - 1))
      .replace("@RX@", num(inset + 0.5))
      .replace("@H1@", QString::number(h - 1))
      .replace("@W@", QString::number(w))
      .replace("@H@", QString::number(h))
      .replace("@CX@", num(inset + visibleWidth / 2.0))
      .replace("@TYP@", num(baseline + 1))
      .replace("@TY@", num(baseline))
      .replace("@FS@", num(fs))
      .replace("@TEXT@", XmlEscaped(text));
  return svg.toUtf8();
}

int Fail(const QString& what) { return renderart::Fail("settings", what); }

}  // namespace

int RenderSettings(int argc, char** argv) {
  if (argc != 3 && argc != 5) return Fail("usage: settings ARTDIR OUTDIR [TEXTS LANGUAGE]");
  const QString artDir = QString::fromLocal8Bit(argv[1]);
  const QString outDir = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(outDir);

  const auto readFile = ReadWhole;

  // A language's pictures: every text drawn in them (a button's label, the
  // texts of a whole picture) replaced by its line in the texts table
  // ("<Japanese>\t<translation>"), listed under the language's resources so
  // Qt picks them when the application's locale is that language.
  QString language;
  QList<QPair<QString, QString>> translations;
  if (argc == 5) {
    QByteArray texts;
    if (!readFile(QString::fromLocal8Bit(argv[3]), &texts)) return Fail("cannot read the texts");
    for (const QString& line : QString::fromUtf8(texts).split('\n')) {
      if (line.trimmed().isEmpty() || line.startsWith('#')) continue;
      const QStringList f = line.split('\t');
      if (f.size() != 2) return Fail("texts: not <Japanese><tab><translation>: " + line);
      translations << qMakePair(f[0], f[1]);
    }
    language = QString::fromLocal8Bit(argv[4]);
  }
  auto translated = [&translations](const QString& text) {
    for (const auto& t : translations)
      if (t.first == text) return t.second;
    return text;
  };
  // A line whose Japanese starts with "<picture>:" applies to that picture
  // alone (where the English needs another word to fit) and goes first.
  auto translatedSvg = [&translations](QByteArray svg, const QString& picture) {
    QString s = QString::fromUtf8(svg);
    const QString scope = picture + ':';
    for (const auto& t : translations)
      if (t.first.startsWith(scope))
        s.replace('>' + XmlEscaped(t.first.mid(scope.size())) + '<',
                  '>' + XmlEscaped(t.second) + '<');
    for (const auto& t : translations)
      s.replace('>' + XmlEscaped(t.first) + '<', '>' + XmlEscaped(t.second) + '<');
    return s.toUtf8();
  };

  QByteArray table;
  if (!readFile(artDir + "/pictures.txt", &table)) return Fail("cannot read pictures.txt");
  QStringList resources;
  int lineNo = 0;
  for (const QString& line : QString::fromUtf8(table).split('\n')) {
    ++lineNo;
    if (line.trimmed().isEmpty() || line.startsWith('#')) continue;
    const QStringList f = line.split('\t');
    if (f.size() < 4) return Fail(QString("pictures.txt line %1: too few fields").arg(lineNo));
    const QString name = f[0], family = f[1];
    const int w = f[2].toInt(), h = f[3].toInt();
    const QString text = translated(f.size() > 4 ? f[4] : QString());
    const int inset = f.size() > 5 ? f[5].toInt() : 0;
    const int visible = f.size() > 6 ? f[6].toInt() : w - inset;
    if (w <= 0 || h <= 0 || inset < 0 || visible <= 0 || inset + visible > w)
      return Fail(QString("pictures.txt line %1: bad size").arg(lineNo));

    if (family == "whole") {
      QByteArray svg;
      if (!readFile(artDir + '/' + name + ".svg", &svg))
        return Fail("cannot read " + name + ".svg");
      const QString png = name + ".png";
      if (!Render(translatedSvg(svg, name), w, h, outDir + '/' + png))
        return Fail("cannot draw " + name + ".svg");
      resources << png;
      continue;
    }
    const Family* fam = nullptr;
    for (const Family& k : kFamilies)
      if (family == QLatin1String(k.name)) fam = &k;
    if (!fam)
      return Fail(QString("pictures.txt line %1: unknown family %2").arg(lineNo).arg(family));
    for (const QString& state : fam->states) {
      const QString tmpl = QString("%1/%2-%3.svg").arg(artDir, fam->templatePrefix, state);
      QByteArray svg;
      if (!readFile(tmpl, &svg)) return Fail("cannot read " + tmpl);
      const QString png = name + '_' + state + ".png";
      if (!Render(
              Instantiate(QString::fromUtf8(translatedSvg(svg, name)), w, h, text, inset, visible),
              w, h, outDir + '/' + png))
        return Fail("cannot draw " + png);
      resources << png;
    }
  }

  QFile qrc(outDir + "/quillon_art.qrc");
  if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return Fail("cannot write the resource list");
  QTextStream s(&qrc);
  s << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/quillon\"";
  if (!language.isEmpty()) s << " lang=\"" << language << '"';
  s << ">\n";
  for (const QString& r : resources) s << "  <file>" << r << "</file>\n";
  s << "</qresource>\n</RCC>\n";
  return 0;
}

}  // namespace renderart
