/*
 * Tests a word against the four block keywords and upper-cases a class name.
 */
#include "BinaryFormat.h"

#include "StrTools.h"

bool IsBlockWord(std::string_view word)
{
    for (const std::string_view block : {"object", "inherited", "inline", "end"}) {
        if (SameIgnoringCase(word, block))
            return true;
    }
    return false;
}

std::string DesignerResourceName(std::string_view rootClass)
{
    std::string name(rootClass);
    for (char& c : name) {
        // Only a to z change, whatever the locale: TForm1 gives TFORM1.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return name;
}
