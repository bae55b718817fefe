// Narrowing the outline to the entries whose name or class holds a text,
// with their ancestors, so that the nesting stays in sight.
#pragma once

#include "Outline.h"

#include <QString>

#include <vector>

// For every entry, whether it stays in sight under Filter (ignoring case);
// an empty filter keeps every entry.
std::vector<bool> EntriesInSight(const MemoryOutline& outline, const QString& filter);
