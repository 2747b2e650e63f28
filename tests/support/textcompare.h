#pragma once

// Long texts compared so that a failure says what differs: QCOMPARE of two QStrings prints both
// whole, escaped as \uXXXX and cut off at a fixed length, so the difference in a long Russian
// line is rarely in sight.

#include <QString>

namespace tul::testsupport {

// Empty if the texts are equal; otherwise, in UTF-8, where they first differ and the two
// differing parts with a little of what stands around them, one line for each text. Characters
// that do not show (spaces other than the plain one, controls) are written as <U+XXXX>.
QString TextDifference(const QString& actual, const QString& expected, const char* actualName,
                       const char* expectedName);

}  // namespace tul::testsupport

// QCOMPARE for texts: the same verdict, a message that shows the two differing parts.
#define TUL_COMPARE_TEXT(actual, expected)                                                                             \
    do {                                                                                                               \
        const QString tulDifference = ::tul::testsupport::TextDifference((actual), (expected), #actual, #expected);    \
        if (!tulDifference.isEmpty()) {                                                                                \
            QTest::qFail(tulDifference.toUtf8().constData(), __FILE__, __LINE__);                                      \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)
