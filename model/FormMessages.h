// The sentences the window and tessel-cli show for what the model reports.
// The model reports kinds and places; the words are made here, once.
#pragma once

#include "BlockScan.h"
#include "FormFile.h"
#include "Removal.h"

#include <string>

// The sentence shown for a failed read. A missing or blank file keeps its
// long-standing sentence, which names no file; every other names FileName.
std::string LoadFailureMessage(const std::string& fileName, const LoadStatus& status);

// The sentence shown when clearing an object was refused.
std::string ClearFailureMessage(const ClearResult& result);

// The sentence of a warning after a removal, without its file and line.
std::string RemovalWarningText(const RemovalWarning& warning);
