/*
 * Turns a seed into generator options by arithmetic alone: seed 7 asks for 1279 bytes, depth 2 and
 * LF breaks.
 */
#include "GeneratedForm.h"

#include "FormGenerator.h"

std::string SmallGeneratedForm(std::uint64_t seed)
{
    static const char* const breaks[] = {"\r\n", "\n", "\r"};
    FormGeneratorOptions options;
    options.seed = seed;
    options.targetBytes = 600 + seed * 97 % 3000;
    options.maxDepth = 1 + static_cast<int>(seed % 6);
    options.lineBreak = breaks[seed % 3];
    return GenerateForm(options);
}
