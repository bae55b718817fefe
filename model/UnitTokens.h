// The tokens of a form's unit: a Delphi or Lazarus unit (.pas, .pp) or a
// C++Builder header or source (.h, .cpp). Comments, strings and compiler
// directives come out as tokens of their own, so that nothing inside them is
// ever read as code. The text is bytes: any byte from 0x80 up is a letter
// (UTF-8 and ANSI names alike), and a UTF-8 byte-order mark is skipped.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

enum class UnitLanguage { Pascal, Cpp };

// The language of a unit by its file name: .h, .hpp, .cpp, .cc and .cxx are
// C++, anything else Pascal. Letters of any case alike.
UnitLanguage LanguageOfUnitFile(std::string_view fileName);

enum class UnitTokenKind {
    Word,       // a name or a reserved word
    Number,
    String,     // Pascal 'text' and #13, C++ "text" and 'c'
    Symbol,     // one byte of punctuation; C++ "::" is one symbol
    Comment,
    Directive,  // Pascal {$...} and (*$...*), C++ a # line
};

struct UnitToken {
    UnitTokenKind kind = UnitTokenKind::Symbol;
    std::size_t offset = 0;
    std::size_t size = 0;
    std::size_t line = 1;  // of its first byte; CR LF, lone CR and lone LF each end a line

    std::size_t end() const { return offset + size; }
    std::string_view In(std::string_view text) const { return text.substr(offset, size); }
};

// Every token of Text, in order; blanks and line breaks between them are not
// tokens. An unclosed comment or string runs to the end of its text (a
// string to the end of its line).
std::vector<UnitToken> TokenizeUnit(std::string_view text, UnitLanguage language);

// What a conditional directive does to the nesting of conditionals.
enum class ConditionalStep { None, Opens, Closes };

// Pascal: {$IF}, {$IFDEF}, {$IFNDEF}, {$IFOPT} open, {$ENDIF} and {$IFEND}
// close. C++: #if, #ifdef, #ifndef open, #endif closes. Else-branches
// neither open nor close.
ConditionalStep ConditionalStepOf(std::string_view directive, UnitLanguage language);

// ASCII letters of any case alike, as Pascal compares names.
bool SameNameAnyCase(std::string_view a, std::string_view b);
