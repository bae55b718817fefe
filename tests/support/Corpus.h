// Where the shared corpus of real forms lives: beside the repository, in
// ../shared/corpus, or where TESSEL_CORPUS says. Tests that read it skip
// themselves when it is missing.
#pragma once

#include <cstdlib>
#include <string>

inline std::string CorpusDir()
{
    if (const char* dir = std::getenv("TESSEL_CORPUS"))
        return dir;
    return TESSEL_DEFAULT_CORPUS;
}
