#pragma once
// The dashcam's nine device settings and its vehicle number, as the settings
// window holds them between loading the card file and saving it.

#include <array>
#include <string>

namespace quillon {

struct DevicePreferences {
  // The values the window starts with, before any file is read.
  int parkingMode = 0;     // 0 off, 1 always, 2-4 motion detection low/middle/high
  int micLevel = 2;        // 0 off .. 3 high
  int speakerLevel = 2;    // voice guidance: 0 off .. 3 high
  int frameRateLevel = 2;  // 0 low, 1 middle, 2 high
  int channelMode = 2;     // 0 front only, 1 front and rear, 2 automatic
  int echo = 0;            // 0 off, 1 on; no control of its own, kept as loaded
  int videoOutput = 2;     // 0 front, 1 rear, 2 both
  int gSensorLevel = 6;    // 0 off, 1 (most sensitive) .. 8
  int ignoreVertical = 0;  // 1: vertical vibration is left out of G = X+Y+Z
  // Always exactly six 8-bit characters.
  std::array<char, 6> vehicleNumber{' ', ' ', ' ', ' ', ' ', ' '};

  std::string VehicleNumber() const {
    return std::string(vehicleNumber.data(), vehicleNumber.size());
  }
  // Sets the number from exactly six bytes; false (and nothing changed) otherwise.
  bool SetVehicleNumber(const std::string& six);

  bool operator==(const DevicePreferences&) const = default;
};

// Space, "-", "_", 0-9, A-Z, a-z: the characters the camera accepts in a number.
bool IsVehicleNumberChar(char c);

}  // namespace quillon
