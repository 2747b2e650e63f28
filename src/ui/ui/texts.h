#pragma once

// Texts of the main window that are shown elsewhere too: the printed answer sheet gives the
// window's title and the instruction word for word.

namespace tul::ui {

// The main window's title, which is also the program's name on the desktop and on paper.
inline constexpr const char* WindowTitle = "Тест тулографии";

// The instruction that opens on-screen mode (Memo1), line by line as the design has it, the
// spaces at the ends of lines included. The printed answer sheet gives the same text.
inline constexpr const char* InstructionText = "Инструкция\n"
                                               "\n"
                                               "    Вам будут предложены пары противоположных утверждений.\n"
                                               "Ваша задача — выбрать в каждой паре то, что, на ваш взгляд, точнее \n"
                                               "соответствует действительности, и отметить одну из цифр: 1, 2 или \n"
                                               "3, в зависимости от того, насколько вы уверены в сделанном выборе \n"
                                               "(или 0, если оба утверждения кажутся вам одинаково верными).";

// The documents that come with the program: the guide and the printable answer sheet.
inline constexpr const char* GuideFileName = "guide-ru.html";
inline constexpr const char* SheetFileName = "answer-sheet.pdf";

// The captions of the six result labels before a respondent's scores are put after them: the
// title, one space and a line of underscores (the total's ends in one more space), the same for
// the first respondent of a run as for every later one. In label order: ojLab, s1Lab, s2Lab,
// s3lab, s4lab, s5lab.
inline constexpr const char* ResultCaptions[6] = {
    "Осмысленность жизни ______ ", "Цели ____________________", "Процесс __________________",
    "Результат ________________",  "Локус-контроль - Я ______", "Локус-контроль - жизнь __",
};

}  // namespace tul::ui
