#pragma once
// Writing a file whole, never through a link: the one way every program of
// the suite puts a file on a card or in the user's folders.
//
// A write goes into a temporary file created in the target's own folder with
// O_CREAT|O_EXCL under a name no other process can hold (".NAME.part-PID-
// RANDOM"), is flushed to the device (fdatasync), then renamed over the final
// name with renameat, and the folder is flushed so the rename survives a
// pulled card. The rename replaces a link at the final name instead of
// following it, so a link planted on a card never redirects the write onto a
// file of the user's. Rules can make the write refuse instead: a target folder
// that resolves outside the place it belongs (a "SETTING" folder that is a
// link leaving the card), or a final name that is a link (a card file the
// camera reads, which must be the card's own file).
//
// Threads: any; nothing is shared between calls. Paths are QStrings that may
// carry raw name bytes (see platform/PathBytes.h). Results are booleans with
// the reason in words; nothing throws.

#include <sys/types.h>

#include <QByteArray>
#include <QString>

namespace platform {

struct WriteRules {
  // When not empty: the target's folder must resolve to this folder or one
  // inside it; otherwise the write is refused before anything is created.
  QString confineTo;
  // Refuse a final name that is a link instead of replacing the link.
  bool refuseLinkAtTarget = false;
  // The file holds secrets: it is created (and kept) readable by its owner only.
  bool ownerOnly = false;
};

// The temporary file of one write, beside its target. Removed by the
// destructor unless Commit put it in place. Not copyable.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Checks the rules against the target and creates the temporary file
  // (mode 0666 less the umask, 0600 for owner-only files). False with the
  // reason when the folder cannot be opened, a rule refuses, or no name
  // could be created.
  bool Create(const QString& target, const WriteRules& rules, QString* error);
  // The open temporary file (-1 once closed). The caller writes into it.
  int Fd() const { return fd_; }
  // Its full path (for writers that open it themselves, e.g. a media sink).
  const QByteArray& Path() const { return path_; }
  // Closes the caller's descriptor now (a writer that reopens the path).
  void CloseFd();
  // Flushes the file, gives it the mode the old target had (or the owner-only
  // mode), checks the rules again and renames it over the target; then
  // flushes the folder. False with the reason (the temporary file is removed
  // then, the target untouched).
  bool Commit(QString* error);
  // Removes the temporary file now.
  void Discard();

 private:
  int dirFd_ = -1;
  int fd_ = -1;
  QByteArray folder_;
  QByteArray name_;      // the final name inside the folder
  QByteArray tempName_;  // the temporary name inside the folder
  QByteArray path_;      // folder + "/" + temporary name
  WriteRules rules_;
};

// Writes bytes to target under the rules. On failure the target is untouched
// and error (when given) says why. Nothing is logged: the caller says what
// the file was.
bool WriteFileSafely(const QString& target, const QByteArray& bytes, const WriteRules& rules,
                     QString* error = nullptr);

// Writes len bytes to fd whole (EINTR and short writes repeated). False with
// errno set.
bool WriteAll(int fd, const char* data, size_t len);

// The prefix of every temporary file of the target named `name`: ".NAME.part-".
QByteArray TemporaryPrefix(const QByteArray& name);
// Removes, in folder, the temporary files ".*.part-PID-*" whose process PID
// no longer runs (left behind by a program that was killed mid-write). Files
// of running processes, and names of any other form, are left alone. Returns
// how many were removed.
int RemoveStaleTemporaries(const QString& folder);

// The system's reason for errno value err, in words ("No space left on device").
QString SystemReason(int err);

}  // namespace platform
