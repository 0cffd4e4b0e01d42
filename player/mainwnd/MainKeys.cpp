/*
 * Ties each skin key of the main window to its kind of control and its control number, in one
 * constant table handed out as a span. A new control needs its name and number in MainKeys.h and a
 * row here; MainLayout.cpp needs a row as well, or PhaseCellOf reports it hidden.
 */
#include "player/mainwnd/MainKeys.h"

namespace mainwnd {

namespace {

// Names and numbers do not always match by word: kButtonNor carries kCtlRestore and
// kButtonFrchange carries kCtlSwap. In the picture buttons the area comes first and the picture
// last, so kButtonFinr is the front area's button for the rear picture (1033) and kButtonRinf the
// rear area's button for the front picture (1015). Rows follow registration order, not number
// order.
constexpr skin::ControlBinding kMainWindowKeys[] = {
    {key::kImageTitle, skin::kKindImage, kCtlTitle},
    {key::kImageSubtitle, skin::kKindImage, kCtlSubtitle},
    {key::kButtonSetting, skin::kKindButton, kCtlSetting},
    {key::kButtonGsensor, skin::kKindButton, kCtlGSensor},
    {key::kButtonPassword, skin::kKindButton, kCtlPassword},
    {key::kButtonCapture, skin::kKindButton, kCtlCapture},
    {key::kButtonAbout, skin::kKindButton, kCtlAbout},
    {key::kButtonVerdo, skin::kKindButton, kCtlVerdo},
    {key::kButtonRoute, skin::kKindButton, kCtlRoute},
    {key::kButtonMin, skin::kKindButton, kCtlMin},
    {key::kButtonMax, skin::kKindButton, kCtlMax},
    {key::kButtonReal, skin::kKindButton, kCtlRealSize},
    {key::kButtonNor, skin::kKindButton, kCtlRestore},
    {key::kButtonExit, skin::kKindButton, kCtlExit},
    {key::kButtonPrev, skin::kKindButton, kCtlPrev},
    {key::kButtonPlay, skin::kKindButton, kCtlPlay},
    {key::kButtonStop, skin::kKindButton, kCtlStop},
    {key::kButtonNext, skin::kKindButton, kCtlNext},
    {key::kButtonRew, skin::kKindButton, kCtlRew},
    {key::kButtonFf, skin::kKindButton, kCtlFf},
    {key::kButtonFps, skin::kKindButton, kCtlFps},
    {key::kButtonOpen, skin::kKindButton, kCtlOpen},
    {key::kButtonSave, skin::kKindButton, kCtlSave},
    {key::kButtonTabnormal, skin::kKindButton, kCtlTabNormal},
    {key::kButtonTabevent, skin::kKindButton, kCtlTabEvent},
    {key::kButtonPwrusr, skin::kKindButton, kCtlPwrUsr},
    {key::kVideoFront, skin::kKindVideo, kCtlFrontVideo},
    {key::kButtonFinf, skin::kKindButton, kCtlFrontFront},
    {key::kButtonFinr, skin::kKindButton, kCtlFrontRear},
    {key::kButtonFinm, skin::kKindButton, kCtlFrontMap},
    {key::kSliderTime, skin::kKindSlider, kCtlTimeSlider},
    {key::kImageSpeed0, skin::kKindImage, kCtlSpeedImage0},
    {key::kImageSpeed1, skin::kKindImage, kCtlSpeedImage1},
    {key::kSliderSpeed, skin::kKindSlider, kCtlSpeedSlider},
    {key::kImageBright, skin::kKindImage, kCtlBrightImage},
    {key::kSliderBright, skin::kKindSlider, kCtlBrightSlider},
    {key::kButtonVolume, skin::kKindButton, kCtlVolume},
    {key::kSliderVolume, skin::kKindSlider, kCtlVolumeSlider},
    {key::kImageFile, skin::kKindImage, kCtlFileImage},
    {key::kTextFile, skin::kKindText, kCtlFileText},
    {key::kTextCurtime, skin::kKindText, kCtlCurTimeText},
    {key::kTextDuration, skin::kKindText, kCtlDurationText},
    {key::kTextRate, skin::kKindText, kCtlRateText},
    {key::kFileList, skin::kKindList, kCtlFileList},
    {key::kVideoRear, skin::kKindVideo, kCtlRearVideo},
    {key::kButtonRinf, skin::kKindButton, kCtlRearFront},
    {key::kButtonRinr, skin::kKindButton, kCtlRearRear},
    {key::kButtonRinm, skin::kKindButton, kCtlRearMap},
    {key::kMap, skin::kKindMap, kCtlMap},
    {key::kButtonFrchange, skin::kKindButton, kCtlSwap},
    {key::kButtonSpeedunit, skin::kKindButton, kCtlSpeedUnit},
};

}  // namespace

// The span refers to a constant array with static lifetime, so a caller may keep it. It copies
// nothing, and its length follows the table when rows are added.
std::span<const skin::ControlBinding> MainWindowKeys() { return kMainWindowKeys; }

}  // namespace mainwnd
