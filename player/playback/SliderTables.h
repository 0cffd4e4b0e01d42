#pragma once
// The engine's tables behind the main window's speed, volume and brightness
// sliders. A skin gives each slider a range; these say what the positions mean,
// so a skin (and its tests) can be checked against them.

#include <array>
#include <cstdint>

namespace playback {

// Speed slider: positions kRateFirstPosition … kRateLastPosition play at the
// rates of kRateTable in turn; any other position plays at 1.0.
inline constexpr std::array<float, 9> kRateTable = {0.2f,  0.4f, 0.6f,  0.8f, 1.0f,
                                                    1.25f, 1.5f, 1.75f, 2.0f};
inline constexpr int kRateFirstPosition = 1;
inline constexpr int kRateLastPosition = kRateFirstPosition + int(kRateTable.size()) - 1;
inline constexpr int kRateNormalPosition = 5;  // 1.0×

// Volume slider: one channel's output level grows by 6553.5 per position
// (VolumeLevel), so position kVolumeFullPosition gives kVolumeFullLevel, the
// top of a channel's 16 bits; positions above it stay at full level.
inline constexpr int kVolumeFullPosition = 10;
inline constexpr uint32_t kVolumeFullLevel = 0xFFFF;

// Brightness slider: a value v shifts the picture's luma by v levels of 255,
// so values beyond ±kBrightnessLimit change nothing further.
inline constexpr int kBrightnessLimit = 255;

}  // namespace playback
