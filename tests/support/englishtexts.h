// SPDX-License-Identifier: MIT
#pragma once

#include "language.h"

// The tool's English texts, from the translation built into the program
// (translations/ksw560m_en.ts), installed the way the start form installs
// them, for as long as this object lives. Texts built with tr() meanwhile
// come out in English; the run is Chinese again afterwards.
class EnglishTexts
{
public:
    EnglishTexts() { language::apply(language::kEnglish); }
    ~EnglishTexts() { language::apply(language::kChinese); }
    EnglishTexts(const EnglishTexts &) = delete;
    EnglishTexts &operator=(const EnglishTexts &) = delete;
};
