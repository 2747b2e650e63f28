#pragma once

// How a result caption of the main window reads to a screen reader.

#include <QString>

namespace tul::ui {

// A result caption as a listener hears it: "Цели ____ 26" and "Цели" with padding and 26 both
// read "Цели: 26"; "Цели —", a score not given, "Цели: не подсчитан, нет ответа"; a caption without a
// score reads as its title alone. The result labels'
// spoken names follow their captions through this (platform::SpeechDesign::reading).
QString SpokenScore(const QString& caption);

}  // namespace tul::ui
