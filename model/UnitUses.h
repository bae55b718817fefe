// The units a unit names: the entries of a Pascal unit's uses clauses
// (interface and implementation), or the files a C++Builder unit includes,
// with where a new one would go.
#pragma once

#include "UnitScanner.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct NamedUnit {
    std::string name;       // as the uses clause writes it (dotted: Vcl.StdCtrls); an #include's file
                            // without its folder and extension
    std::size_t line = 0;
};

struct UnitUses {
    std::vector<NamedUnit> units;
    std::vector<ByteSpan> clauses;                // Pascal: each uses clause, from "uses" to its ';'
    std::optional<std::size_t> interfaceUsesEnd;  // Pascal: the ';' of the interface's uses clause
    std::optional<std::size_t> interfaceEnd;      // Pascal: the end of the word "interface"
    std::optional<std::size_t> lastInclude;       // C++: where the last #include starts
    // Where a new unit would be named: the line of the interface uses
    // clause's ';' (else of "interface"), or of the last #include; 0 for none.
    std::size_t addLine = 0;
};

UnitUses ReadUnitUses(std::string_view text, UnitLanguage language);

// Whether two unit names are one unit: the same name in any case, or one
// the other's last dotted part (StdCtrls and Vcl.StdCtrls).
bool SameUnit(std::string_view a, std::string_view b);
