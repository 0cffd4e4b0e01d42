#pragma once
// 8-bit text files: every byte is one character.
//
// The analyser's files and the card files are 8-bit text. Lines read here end
// at LF, with one CR before it dropped; a last line without a line end counts.
// Lines written here end with CR LF.

#include <QString>
#include <string>
#include <vector>

namespace platform {

// Reads every line of the file as bytes. False when the file cannot be opened.
bool ReadLines8(const QString& path, std::vector<std::string>& lines);
// Writes the lines, each followed by CR LF, through a temporary file and a
// rename (nothing half-written). False on any failure.
bool WriteLinesCrLf(const QString& path, const std::vector<std::string>& lines);
// Writes raw bytes through a temporary file in the same folder, flushed, then
// renamed over the target (a link there is replaced, not followed; see
// platform/SafeWrite.h for the rules a card file adds). On failure the target
// is untouched and errorText (when given) says why.
bool WriteFileAtomic(const QString& path, const std::string& bytes, QString* errorText = nullptr);

// Latin-1: one byte per character (characters above U+00FF become '?').
std::string ToLatin1(const QString& text);
QString FromLatin1(const std::string& bytes);
// Windows-1252 (the CSV export's code page): characters outside it become '?'.
std::string ToWindows1252(const QString& text);
QString FromWindows1252(const std::string& bytes);

}  // namespace platform
