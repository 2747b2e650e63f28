/*
 * Turns what the text reader does into plain values a test can compare: an error becomes its
 * message, a reading becomes a count of lines or bytes. Whole files are written and read through
 * Qt, independently of the reader.
 */
#include "textfixtures.h"

#include "text/inouterror.h"
#include "text/report.h"

#include <QFile>

namespace tul::testsupport {

std::string FailureOf(const std::function<void()>& op)
{
    try {
        op();
    } catch (const text::InOutError& e) {
        // Other exception types are not caught and reach the caller.
        return e.what();
    }
    return "(no error)";
}

QString QFailureOf(const std::function<void()>& op) { return QString::fromStdString(FailureOf(op)); }

QString IoErrorText(int code) { return QStringLiteral("I/O error %1").arg(code); }

int LinesReadThrough(text::TextFile& file)
{
    constexpr int kCap = 10'000'000;
    int lines = 0;
    while (!file.Eof() && lines < kCap) {
        file.ReadLine();
        ++lines;
    }
    return lines;
}

std::uint64_t ReportStepBytes()
{
    text::TextFile file;
    text::RunReportStep(file);
    return file.BytesRead();
}

bool WriteBytes(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    // A write cut short counts as failure too.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray ReadBytes(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

QByteArray Lines(int count, int length, const char* ending)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += QByteArray(length, char('a' + i % 26)) + ending;
    return out;
}

}  // namespace tul::testsupport
