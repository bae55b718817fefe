// Reading a file a piece at a time, for work that needs to see every byte
// once but never the whole file at once.
#pragma once

#include "FileDiskTools.h"

#include <functional>
#include <string>
#include <string_view>

// Hands the file's bytes to Take in order, in pieces of at most ChunkSize
// bytes; Take returns false to stop early. Never throws of its own.
ReadStatus ReadFileInChunks(const std::string& fileName, const std::function<bool(std::string_view)>& take,
                            std::size_t chunkSize = 1 << 20);
