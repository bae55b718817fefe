#include "WindowBenchmark.h"

void BenchmarkWindow(const char*, const std::string&, int, Figures&) {}

bool RunWindowBenchmarkChild(int, char*[])
{
    return false;
}
