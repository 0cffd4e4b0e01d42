// Loads the skin pack beside this program file and reports what it found:
// exit 0 with the application description's brand on stdout, 1 without a pack.
#include <cstdio>

#include "player/skin/ApplicationDescription.h"
#include "player/skin/SkinPack.h"

int main() {
  skin::SkinPack pack;
  if (!pack.Load()) return 1;
  skin::ApplicationDescription app;
  if (!app.Load(&pack)) return 2;
  std::printf("%s|%s\n", app.Brand().toUtf8().constData(), app.MapPagePath().toUtf8().constData());
  return 0;
}
