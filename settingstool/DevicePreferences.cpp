/*
 * Holds the vehicle number's character test and its setter; the setter checks the length alone, so
 * testing the characters is left to callers.
 */
#include "settingstool/DevicePreferences.h"

namespace quillon {

bool IsVehicleNumberChar(char c) {
  return c == ' ' || c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

bool DevicePreferences::SetVehicleNumber(const std::string& six) {
  if (six.size() != vehicleNumber.size()) return false;
  for (size_t i = 0; i < vehicleNumber.size(); ++i) vehicleNumber[i] = six[i];
  return true;
}

}  // namespace quillon
