// vxpack: the skin pack tool.
//   vxpack build DIR -o FILE        entries named by DIR/pack.manifest
//   vxpack list FILE
//   vxpack extract FILE DIR
//   vxpack preview FILE SKIN MODE -o out.png [--size WxH] [--state NAME] [--no-samples]
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <string>

#include "platform/TextFile8.h"
#include "player/skin/PackWriter.h"
#include "player/skin/SkinGrammar.h"
#include "player/skin/SkinPack.h"
#include "tools/vxpack/Preview.h"

using skin::PackWriter;
using skin::SkinKey;
using skin::SkinPack;

namespace {

int Fail(const QString& message) {
  std::fprintf(stderr, "vxpack: %s\n", qPrintable(message));
  return 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: vxpack build DIR -o FILE\n"
               "       vxpack list FILE\n"
               "       vxpack extract FILE DIR\n"
               "       vxpack preview FILE SKIN MODE -o out.png [--size WxH] [--state NAME]"
               " [--no-samples]\n");
  return 2;
}

// Reads a whole input file. Anything but a regular file is refused before it
// is opened: a FIFO would wait for a writer, a device might never end.
bool ReadFile(const QString& path, QByteArray* out, QString* why) {
  const QFileInfo info(path);
  if (info.exists() && !info.isFile()) {
    *why = QStringLiteral("not a regular file");
    return false;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    *why = f.errorString();
    return false;
  }
  *out = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    *why = f.errorString();
    return false;
  }
  return true;
}

// Writes through a temporary file of its own beside the target and a rename,
// so that a failed run (a full disk) leaves no half file and the target as it was.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* why) {
  return platform::WriteFileAtomic(path, bytes.toStdString(), why);
}

// The manifest: one entry per line, "text NAME" or "image NAME" (the file
// DIR/NAME, packed under NAME), or "images FOLDER" (every .png of DIR/FOLDER
// in name order, packed under its file name). "#" starts a comment. Text
// entries are packed in manifest order, then the image entries.
int Build(const QString& dir, const QString& outPath) {
  const QString manifestPath = dir + QStringLiteral("/pack.manifest");
  QByteArray manifestBytes;
  QString why;
  if (!ReadFile(manifestPath, &manifestBytes, &why))
    return Fail(QStringLiteral("no manifest %1: %2").arg(manifestPath, why));
  QBuffer manifest(&manifestBytes);
  manifest.open(QIODevice::ReadOnly | QIODevice::Text);
  PackWriter writer;
  int lineNo = 0;
  while (!manifest.atEnd()) {
    ++lineNo;
    QString line = QString::fromUtf8(manifest.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const qsizetype space = line.indexOf(u' ');
    const QString kind = line.left(space);
    const QString arg = space < 0 ? QString() : line.mid(space + 1).trimmed();
    if (arg.isEmpty()) return Fail(QStringLiteral("manifest line %1: no name").arg(lineNo));
    QStringList files, names;
    if (kind == u"images") {
      const QDir folder(dir + u'/' + arg);
      if (!folder.exists())
        return Fail(QStringLiteral("manifest line %1: no folder %2").arg(lineNo).arg(arg));
      for (const QString& f :
           folder.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        files << folder.filePath(f);
        names << f;
      }
    } else if (kind == u"text" || kind == u"image") {
      files << dir + u'/' + arg;
      names << arg;
    } else {
      return Fail(QStringLiteral("manifest line %1: unknown kind %2").arg(lineNo).arg(kind));
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
      QByteArray data;
      if (!ReadFile(files[i], &data, &why))
        return Fail(QStringLiteral("cannot read %1: %2").arg(files[i], why));
      const std::string name = names[i].toStdString();
      const QString why = PackWriter::NameError(name);
      if (!why.isEmpty()) return Fail(QStringLiteral("%1: %2").arg(names[i], why));
      const bool ok = kind == u"text" ? writer.AddText(name, data) : writer.AddImage(name, data);
      if (!ok) return Fail(QStringLiteral("%1: entry too long").arg(names[i]));
    }
  }
  QByteArray bytes;
  QString error;
  if (!writer.Build(&bytes, &error)) return Fail(error);
  // What we write must read back as the same archive.
  SkinPack check;
  if (!check.LoadBytes(bytes)) return Fail(QStringLiteral("the archive does not read back"));
  if (!WriteFileAtomically(outPath, bytes, &why))
    return Fail(QStringLiteral("cannot write %1: %2").arg(outPath, why));
  std::printf("%s: %d text entries, %d image entries, %lld bytes\n", qPrintable(outPath),
              writer.TextCount(), writer.ImageCount(), static_cast<long long>(bytes.size()));
  return 0;
}

bool LoadPack(const QString& path, SkinPack* pack) {
  const QFileInfo info(path);
  if (info.exists() && !info.isFile()) {
    Fail(QStringLiteral("%1 is not a regular file").arg(path));
    return false;
  }
  if (pack->LoadFile(path)) return true;
  Fail(QStringLiteral("%1 is not a readable skin pack").arg(path));
  return false;
}

int List(const QString& path) {
  SkinPack pack;
  if (!LoadPack(path, &pack)) return 1;
  QTextStream out(stdout);
  out << "texts " << pack.TextRecords().size() << ", images " << pack.ImageRecords().size() << "\n";
  for (const auto& r : pack.TextRecords())
    out << "text  " << qSetFieldWidth(9) << r.length << qSetFieldWidth(0) << "  "
        << QString::fromUtf8(r.name.data(), qsizetype(r.name.size())) << "\n";
  for (const auto& r : pack.ImageRecords())
    out << "image " << qSetFieldWidth(9) << r.length << qSetFieldWidth(0) << "  "
        << QString::fromUtf8(r.name.data(), qsizetype(r.name.size())) << "\n";
  return 0;
}

// Entry names come from the archive: only plain relative names below DIR are
// written, never a path that climbs out of it or starts at the root.
bool SafeEntryName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
      name.find(':') != std::string::npos)
    return false;
  for (const QString& part : QString::fromUtf8(name.c_str()).split(u'/'))
    if (part.isEmpty() || part == u"." || part == u"..") return false;
  return true;
}

int Extract(const QString& path, const QString& dir) {
  SkinPack pack;
  if (!LoadPack(path, &pack)) return 1;
  if (!QDir().mkpath(dir)) return Fail(QStringLiteral("cannot create %1").arg(dir));
  QByteArray manifest = "# written by vxpack extract\n";
  int refused = 0;
  auto write = [&](const std::string& name, const QByteArray& data, const char* kind) {
    if (!SafeEntryName(name)) {
      Fail(QStringLiteral("refused entry name %1").arg(QString::fromUtf8(name.c_str())));
      ++refused;
      return;
    }
    const QString target = dir + u'/' + QString::fromUtf8(name.c_str());
    QDir().mkpath(QFileInfo(target).absolutePath());
    QString why;
    if (!WriteFileAtomically(target, data, &why)) {
      Fail(QStringLiteral("cannot write %1: %2").arg(target, why));
      ++refused;
      return;
    }
    manifest += QByteArray(kind) + ' ' + QByteArray::fromStdString(name) + '\n';
  };
  for (int i = 0; i < pack.TextCount(); ++i)
    write(pack.TextNameAt(i), QByteArray::fromStdString(pack.TextDataAt(i)), "text");
  for (int i = 0; i < pack.ImageCount(); ++i) {
    SkinKey name;
    int32_t length = 0;
    const char* data = pack.ImageAt(i, &name, &length);
    write(name.Text().toStdString(), QByteArray(data, length), "image");
  }
  QString why;
  if (!WriteFileAtomically(dir + QStringLiteral("/pack.manifest"), manifest, &why))
    return Fail(QStringLiteral("cannot write the manifest: %1").arg(why));
  return refused ? 1 : 0;
}

int Preview(int argc, char** argv) {
  if (argc < 5) return Usage();
  const QString file = QString::fromLocal8Bit(argv[2]);
  PreviewOptions o;
  o.skinName = QString::fromLocal8Bit(argv[3]);
  bool ok = false;
  o.mode = QString::fromLocal8Bit(argv[4]).toInt(&ok);
  if (!ok) return Usage();
  QString out;
  for (int i = 5; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a == u"-o" && i + 1 < argc) {
      out = QString::fromLocal8Bit(argv[++i]);
    } else if (a == u"--size" && i + 1 < argc) {
      const QStringList wh = QString::fromLocal8Bit(argv[++i]).split(u'x');
      if (wh.size() != 2) return Usage();
      o.screen = QSize(wh[0].toInt(), wh[1].toInt());
      if (o.screen.isEmpty()) return Usage();
    } else if (a == u"--state" && i + 1 < argc) {
      o.buttonState = skin::ParseButtonState(argv[++i]);
      if (o.buttonState == skin::kStateNone) return Fail(QStringLiteral("unknown button state"));
    } else if (a == u"--no-samples") {
      o.sampleTexts = false;
    } else {
      return Usage();
    }
  }
  if (out.isEmpty()) return Usage();
  SkinPack pack;
  if (!LoadPack(file, &pack)) return 1;
  QString error;
  const QImage img = RenderPreview(pack, QFileInfo(file).absolutePath(), o, &error);
  if (img.isNull()) return Fail(error);
  // Encoded in memory first, then written whole: a failed write leaves no half picture.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!img.save(&buffer, "PNG")) return Fail(QStringLiteral("cannot encode %1").arg(out));
  if (!WriteFileAtomically(out, png, &error))
    return Fail(QStringLiteral("cannot write %1: %2").arg(out, error));
  std::printf("%s: %dx%d\n", qPrintable(out), img.width(), img.height());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string cmd = argv[1];
  if (cmd == "build" && argc == 5 && std::string(argv[3]) == "-o")
    return Build(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[4]));
  if (cmd == "list" && argc == 3) return List(QString::fromLocal8Bit(argv[2]));
  if (cmd == "extract" && argc == 4)
    return Extract(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  if (cmd == "preview") {
    // Captions need the font system, which needs a (windowless) application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return Preview(argc, argv);
  }
  return Usage();
}
