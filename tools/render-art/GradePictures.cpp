// vx-render-art grades ARTDIR OUTDIR: the analyser's score sheet grade
// pictures (one SVG, the letter and colours filled in) and its window icon
// drawn into PNGs, and the resource list rcc compiles into the analyser.
#include <QDir>
#include <QFile>

#include "tools/render-art/RenderArt.h"

namespace renderart {

namespace {

// Turns one SVG template into a PNG per grade by text replacement, adds the icon, and gathers the
// file names into a resource list along the way. Both helpers here fix the set's name and the
// smooth drawing, then hand over to the shared code. The list is written last, so a missing source
// or a picture that cannot be drawn ends the run with 1 before the list is opened. PNGs drawn up
// to then stay in the output folder.
int Fail(const QString& what) { return renderart::Fail("grades", what); }

bool Render(const QByteArray& svg, int w, int h, const QString& png) {
  return RenderSvg(svg, QSize(w, h), png, Drawing::Smooth);
}

}  // namespace

int RenderGrades(int argc, char** argv) {
  // argc counts the set's name in argv[0], so 3 means exactly the two folders.
  if (argc != 3) return Fail(QStringLiteral("usage: grades ARTDIR OUTDIR"));
  const QString art = QString::fromLocal8Bit(argv[1]), out = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(out);
  QFile f(art + QStringLiteral("/grade.svg"));
  if (!f.open(QIODevice::ReadOnly)) return Fail(QStringLiteral("cannot read grade.svg"));
  const QString grade = QString::fromUtf8(f.readAll());
  struct Picture {
    int id;
    const char *letter, *colour, *body1, *body2;
  };
  // 144 is the picture without a letter, shown before the first run.
  const Picture pictures[] = {
      {144, "", "#2a6f4f", "#b9c4cc", "#8d9aa4"},  {145, "A", "#1f8a4c", "#4fbf7f", "#2a8f57"},
      {146, "B", "#3a7d2a", "#8fcf5f", "#5f9f37"}, {147, "C", "#b08a00", "#f0cf4f", "#c9a21f"},
      {148, "D", "#c0651a", "#f29f55", "#cf7a2f"}, {149, "F", "#b3261e", "#ef6f66", "#c23b33"}};
  QString qrc = QStringLiteral("<RCC><qresource prefix=\"/verdo\">\n");
  for (const Picture& p : pictures) {
    // Each picture starts from a fresh copy, as the replacements use up the placeholders.
    QString svg = grade;
    // The closing @ keeps @LETTER@ from matching inside @LETTERCOLOUR@, so the order of the
    // replacements is free.
    svg.replace(QStringLiteral("@LETTER@"), QString::fromLatin1(p.letter))
        .replace(QStringLiteral("@LETTERCOLOUR@"), QString::fromLatin1(p.colour))
        .replace(QStringLiteral("@BODY1@"), QString::fromLatin1(p.body1))
        .replace(QStringLiteral("@BODY2@"), QString::fromLatin1(p.body2));
    const QString name = QStringLiteral("grade_%1.png").arg(p.id);
    if (!Render(svg.toUtf8(), 440, 259, out + u'/' + name))
      return Fail(QStringLiteral("cannot draw ") + name);
    // Bare names suffice because the list lies in the same folder as the PNGs; 145 becomes
    // :/verdo/grade_145.png in the resources.
    qrc += QStringLiteral("  <file>%1</file>\n").arg(name);
  }
  QFile icon(art + QStringLiteral("/icon.svg"));
  if (!icon.open(QIODevice::ReadOnly)) return Fail(QStringLiteral("cannot read icon.svg"));
  if (!Render(icon.readAll(), 128, 128, out + QStringLiteral("/icon_128.png")))
    return Fail(QStringLiteral("cannot draw the icon"));
  qrc += QStringLiteral("  <file>icon_128.png</file>\n</qresource></RCC>\n");
  QFile list(out + QStringLiteral("/verdo_art.qrc"));
  if (!list.open(QIODevice::WriteOnly) || list.write(qrc.toUtf8()) < 0)
    return Fail(QStringLiteral("cannot write the resource list"));
  return 0;
}

}  // namespace renderart
