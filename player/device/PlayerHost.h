#pragma once
// What the password, capture, export and companion commands need from the
// main window, so that they act on it without knowing its class: the open
// recording, the engine's state and frames, the layout and ending the window.
// The main window's adapter implements it; tests give a fake.
//
// User-interface thread only.

#include <QImage>
#include <QString>

#include "player/playback/PlaybackEngine.h"

class QWidget;

namespace device {

class PlayerHost {
 public:
  virtual ~PlayerHost() = default;
  // The window the commands' dialogs belong to.
  virtual QWidget* Window() = 0;
  // The path of the open recording, empty when none is open.
  virtual QString RecordingPath() const = 0;
  virtual playback::PlayState EngineState() const = 0;
  virtual void Pause() = 0;
  virtual void Play() = 0;
  // Channel 0 front, 1 rear: the current frame at the full video size.
  virtual bool GrabFrame(int channel, QImage* picture) = 0;
  virtual int StreamCount() const = 0;
  // The open recording's look again, as right after it was opened.
  virtual void ShowOpened() = 0;
  // Hands the option-camera lock to the layout.
  virtual void SetLock(int lock) = 0;
  // The playlist's current index (-1 none) and the path of that row.
  virtual int CurrentIndex() const = 0;
  virtual QString CurrentRowPath() const = 0;
  // Stops playback and closes the recording (update timer off).
  virtual void StopAndClose() = 0;
  // Ends the main window with a result.
  virtual void EndWindow(int result) = 0;

  bool RecordingOpen() const { return !RecordingPath().isEmpty(); }
};

}  // namespace device
