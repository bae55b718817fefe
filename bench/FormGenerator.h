// Deterministic generator of realistic, well-formed text form files, for the
// benchmark and for property tests. The same size and seed always give the
// same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FormGeneratorOptions {
    std::size_t targetBytes = 1 << 20;  // the form grows until it reaches this size
    std::uint64_t seed = 1;
    int maxDepth = 6;                   // nesting of containers below the root
    const char* lineBreak = "\r\n";
};

// A form holding nested panels and controls, grids with column collections,
// action bars whose items hold nested item collections, inline frames,
// inherited headers, string lists and images as hex data in braces.
std::string GenerateForm(const FormGeneratorOptions& options);
