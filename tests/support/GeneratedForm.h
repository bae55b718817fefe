// Forms of the benchmark's generator, as the tests take them: the generator
// itself stays with the benchmark.
#pragma once

#include <cstdint>
#include <string>

// A small form of the benchmark's generator, its size, depth and line
// breaks varying with Seed.
std::string SmallGeneratedForm(std::uint64_t seed);
