// Quillon, the settings tool for the dashcam's settings file.
#include "platform/StandardOptions.h"
#include "settingstool/QuillonApp.h"

int main(int argc, char** argv) {
  static const char* const kUsage = "Usage: Setting_2CH_k7qx";
  if (auto code = platform::HandleStandardOptions(
          argc, argv, "Setting_2CH_k7qx", VX_VERSION,
          "Quillon: edits the dashcam's settings file HX_Setting.cfg on the SD card\n"
          "(the first removable volume labelled QRV-SD, folder SETTING), or the one\n"
          "beside the program when no card is present."))
    return *code;
  // The tool takes no options of its own; a mistyped one is said so rather
  // than ignored.
  if (auto code = platform::RejectUnknownOptions(argc, argv, "Setting_2CH_k7qx", kUsage))
    return *code;
  quillon::CQuillonApp app(argc, argv);
  return app.Run();
}
