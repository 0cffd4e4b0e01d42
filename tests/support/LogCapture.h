#pragma once
// Catches the messages of one logging category while it lives, so a test can
// check what a library traces. With `enable`, the category's warnings are
// turned on by a filter rule, as QT_LOGGING_RULES would; without it the
// category keeps the rules it has (the test checks that it stays silent).
// Messages of other categories go on to the handler installed before.

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <cstring>
#include <string>

namespace vxtest {

class LogCapture {
 public:
  LogCapture(const char* category, bool enable) : category_(category) {
    Current() = this;
    previous_ = qInstallMessageHandler(&LogCapture::Handle);
    if (enable)
      QLoggingCategory::setFilterRules(QString::fromLatin1(category) +
                                       QStringLiteral(".warning=true"));
  }
  ~LogCapture() {
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous_);
    Current() = nullptr;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The warnings caught so far, in order.
  QStringList Warnings() const {
    QMutexLocker lock(&mutex_);
    return warnings_;
  }
  // The caught warnings joined by newlines (for failure messages).
  std::string Text() const { return Warnings().join(u'\n').toStdString(); }
  // Any other message type caught (none is expected from a library's trace).
  int Others() const {
    QMutexLocker lock(&mutex_);
    return others_;
  }

 private:
  static LogCapture*& Current() {
    static LogCapture* current = nullptr;
    return current;
  }
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    LogCapture* self = Current();
    if (self && context.category && std::strcmp(context.category, self->category_) == 0) {
      QMutexLocker lock(&self->mutex_);
      if (type == QtWarningMsg)
        self->warnings_.append(text);
      else
        ++self->others_;
      return;
    }
    if (self && self->previous_) self->previous_(type, context, text);
  }

  const char* category_;
  QtMessageHandler previous_ = nullptr;
  mutable QMutex mutex_;
  QStringList warnings_;
  int others_ = 0;
};

}  // namespace vxtest
