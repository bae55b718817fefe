// The rules that must hold for any bytes given as a form file: the outline,
// the marking scan and the clearing of every entry, checked against a small
// reading of the lines of its own. Shared by the fuzz targets and by the
// replay of their corpus in the normal test run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct InvariantOptions {
    // Clearing every entry costs a copy of the text per entry; the outline
    // target leaves it out to get through longer inputs.
    bool clearEveryEntry = true;
    // At most this many entries are cleared, spread evenly over the outline:
    // a fuzzer gains more from many inputs than from every entry of one.
    std::size_t clearLimit = static_cast<std::size_t>(-1);
};

// The first rule the bytes break, in words; empty when every rule holds.
std::string CheckFormInvariants(std::string_view bytes, const InvariantOptions& options = {});
