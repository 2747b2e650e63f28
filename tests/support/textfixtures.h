#pragma once

// Helpers of the text-file tests on every system: what an operation threw, files written and
// read back whole, and the report step run through.

#include "text/textfile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace tul::testsupport {

// The message of the InOutError that `op` throws, or "(no error)".
std::string FailureOf(const std::function<void()>& op);
QString QFailureOf(const std::function<void()>& op);

// "I/O error <code>", the message of a code without a text of its own.
QString IoErrorText(int code);

// Lines read through the public calls, one ReadLine per Eof that says more follows. A cap turns
// a reader that never reaches the end into a wrong count instead of a hang.
int LinesReadThrough(text::TextFile& file);

// Runs the report step with a file of its own; returns the bytes it read.
std::uint64_t ReportStepBytes();

bool WriteBytes(const QString& name, const QByteArray& bytes);
QByteArray ReadBytes(const QString& name);  // "(unreadable)" if it cannot be read

// `count` lines of `length` letters each, every one followed by `ending`.
QByteArray Lines(int count, int length, const char* ending);

}  // namespace tul::testsupport
