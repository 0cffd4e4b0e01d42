#pragma once
// vx-render-art, the build's one SVG-to-PNG tool: the skin's and read-outs'
// pictures (files), the analyser's grade pictures and icon (grades) and the
// settings tool's window pictures (settings). Each set is drawn by its own
// function below; they share the drawing and the error report. Runs at build
// time on the offscreen platform; writes only into the output folder it is
// given.

#include <QByteArray>
#include <QSize>
#include <QString>

namespace renderart {

// How a picture is drawn. Plain: straight ARGB, the renderer's own hints
// (the skin's pictures, one SVG unit a pixel, stay as crisp as drawn).
// Smooth: premultiplied, antialiased shapes and text (pictures scaled to a
// size of their own).
enum class Drawing { Plain, Smooth };

// Draws the SVG text at `size` into the PNG file `png`. False when the SVG
// does not parse or the file cannot be written.
bool RenderSvg(const QByteArray& svg, QSize size, const QString& png, Drawing drawing);
// The size the SVG gives itself; empty when it does not parse.
QSize DefaultSize(const QByteArray& svg);
// The whole file into *out; false when it cannot be read.
bool ReadWhole(const QString& path, QByteArray* out);
// Prints "vx-render-art <set>: <what>" to the error output; returns 1.
int Fail(const char* set, const QString& what);

// The sets; argv[0] is the set's name, the rest its arguments.
//   files OUTDIR FILE.svg...         each SVG at its own size as OUTDIR/<name>.png
//   grades ARTDIR OUTDIR             the grade pictures, the icon, verdo_art.qrc
//   settings ARTDIR OUTDIR [TEXTS LANGUAGE]   art/pictures.txt's pictures, quillon_art.qrc
int RenderFiles(int argc, char** argv);
int RenderGrades(int argc, char** argv);
int RenderSettings(int argc, char** argv);

}  // namespace renderart
