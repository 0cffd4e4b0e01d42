#pragma once
// The settings tool's application object: it creates the settings window,
// runs it, and the program ends with it.

#include <QApplication>

namespace quillon {

class CQuillonApp : public QApplication {
  Q_OBJECT
 public:
  CQuillonApp(int& argc, char** argv);
  // Runs the settings window to its end; the program's exit code.
  int Run();
};

}  // namespace quillon
