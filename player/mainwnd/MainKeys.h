#pragma once
// The main window's skin keys, each named once, its control numbers and the
// table that registers them: which kind of control each key is and the
// number the window's commands know it by. The layout, the playback commands
// and the window use these names, never the key texts themselves.

#include <span>

#include "player/skin/SkinDescription.h"

namespace mainwnd {

namespace key {
inline constexpr char kImageTitle[] = "main.image.title";
inline constexpr char kImageSubtitle[] = "main.image.subtitle";
inline constexpr char kButtonSetting[] = "main.button.setting";
inline constexpr char kButtonGsensor[] = "main.button.gsensor";
inline constexpr char kButtonPassword[] = "main.button.password";
inline constexpr char kButtonCapture[] = "main.button.capture";
inline constexpr char kButtonAbout[] = "main.button.about";
inline constexpr char kButtonVerdo[] = "main.button.verdo";
inline constexpr char kButtonRoute[] = "main.button.route";
inline constexpr char kButtonMin[] = "main.button.min";
inline constexpr char kButtonMax[] = "main.button.max";
inline constexpr char kButtonReal[] = "main.button.real";
inline constexpr char kButtonNor[] = "main.button.nor";
inline constexpr char kButtonExit[] = "main.button.exit";
inline constexpr char kButtonPrev[] = "main.button.prev";
inline constexpr char kButtonPlay[] = "main.button.play";
inline constexpr char kButtonStop[] = "main.button.stop";
inline constexpr char kButtonNext[] = "main.button.next";
inline constexpr char kButtonRew[] = "main.button.rew";
inline constexpr char kButtonFf[] = "main.button.ff";
inline constexpr char kButtonFps[] = "main.button.fps";
inline constexpr char kButtonOpen[] = "main.button.open";
inline constexpr char kButtonSave[] = "main.button.save";
inline constexpr char kButtonTabnormal[] = "main.button.tabnormal";
inline constexpr char kButtonTabevent[] = "main.button.tabevent";
// Our own: the trip mode of the list, beside the two tabs.
inline constexpr char kButtonTabtrip[] = "main.button.tabtrip";
inline constexpr char kButtonPwrusr[] = "main.button.pwrusr";
inline constexpr char kVideoFront[] = "main.video.front";
inline constexpr char kButtonFinf[] = "main.button.finf";
inline constexpr char kButtonFinr[] = "main.button.finr";
inline constexpr char kButtonFinm[] = "main.button.finm";
inline constexpr char kSliderTime[] = "main.slider.time";
inline constexpr char kImageSpeed0[] = "main.image.speed0";
inline constexpr char kImageSpeed1[] = "main.image.speed1";
inline constexpr char kSliderSpeed[] = "main.slider.speed";
inline constexpr char kImageBright[] = "main.image.bright";
inline constexpr char kSliderBright[] = "main.slider.bright";
inline constexpr char kButtonVolume[] = "main.button.volume";
inline constexpr char kSliderVolume[] = "main.slider.volume";
inline constexpr char kImageFile[] = "main.image.file";
inline constexpr char kTextFile[] = "main.text.file";
inline constexpr char kTextCurtime[] = "main.text.curtime";
inline constexpr char kTextDuration[] = "main.text.duration";
// Our own: the playback rate beside the speed slider.
inline constexpr char kTextRate[] = "main.text.rate";
inline constexpr char kFileList[] = "main.listbox.filelist";
inline constexpr char kVideoRear[] = "main.video.rear";
inline constexpr char kButtonRinf[] = "main.button.rinf";
inline constexpr char kButtonRinr[] = "main.button.rinr";
inline constexpr char kButtonRinm[] = "main.button.rinm";
inline constexpr char kMap[] = "main.web.map";
inline constexpr char kButtonFrchange[] = "main.button.frchange";
inline constexpr char kButtonSpeedunit[] = "main.button.speedunit";
inline constexpr char kButtonTabmanual[] = "main.button.tabmanual";
inline constexpr char kButtonTabmotion[] = "main.button.tabmotion";
}  // namespace key

// Control numbers of the main window's template.
enum MainControl : int {
  kCtlTitle = 1000,
  kCtlSetting = 1001,
  kCtlGSensor = 1002,
  kCtlCapture = 1003,
  kCtlAbout = 1004,
  kCtlFrontVideo = 1006,
  kCtlMap = 1007,
  kCtlRearVideo = 1008,
  kCtlMin = 1009,
  kCtlMax = 1010,
  kCtlRestore = 1011,
  kCtlExit = 1012,
  kCtlVerdo = 1013,
  kCtlFrontFront = 1014,
  kCtlRearFront = 1015,
  kCtlRearMap = 1016,
  kCtlTabNormal = 1017,
  kCtlTabEvent = 1018,
  kCtlTabTrip = 1061,
  kCtlTimeSlider = 1021,
  kCtlFrontRear = 1033,
  kCtlPassword = 1034,
  kCtlFrontMap = 1035,
  kCtlVolumeSlider = 1036,
  kCtlPrev = 1037,
  kCtlPlay = 1038,
  kCtlStop = 1039,
  kCtlNext = 1040,
  kCtlRew = 1041,
  kCtlFf = 1042,
  kCtlFps = 1043,
  kCtlOpen = 1044,
  kCtlSave = 1045,
  kCtlFileList = 1046,
  kCtlVolume = 1047,
  kCtlRearRear = 1048,
  kCtlRealSize = 1049,
  kCtlRoute = 1050,
  kCtlPwrUsr = 1051,
  kCtlSpeedUnit = 1052,
  kCtlSwap = 1032,
  kCtlSubtitle = 1031,
  kCtlSpeedImage0 = 1026,
  kCtlSpeedImage1 = 1028,
  kCtlSpeedSlider = 1027,
  kCtlBrightImage = 1029,
  kCtlBrightSlider = 1030,
  kCtlFileImage = 1022,
  kCtlFileText = 1023,
  kCtlCurTimeText = 1024,
  kCtlDurationText = 1025,
  kCtlRateText = 1060,
};

// The skin keys the main window registers, in registration order.
std::span<const skin::ControlBinding> MainWindowKeys();

}  // namespace mainwnd
