// 100 KB of path data and 100 KB of style declarations read by the SVG readers, against strtod
// reading the same numbers (already cut out of the text) in the same run: the cost of finding
// and splitting, beyond the conversion that any reader pays.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tarsel/glint/svg/PathData.h"
#include "tarsel/glint/svg/StyleDeclarations.h"

namespace {

using namespace tarsel::glint::svg;

constexpr std::size_t textSize = 100 * 1024;

std::string number(std::mt19937& random) {
    std::uniform_real_distribution<double> value(-500.0, 500.0);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", value(random));
    return buffer;
}

/// Path data as drawing programs write it: commands with groups of coordinates.
const std::string& pathText() {
    static const std::string text = [] {
        std::mt19937 random(1);
        const char* commands[] = {"M", "L", "C", "c", "l", "Q", "S", "A", "H", "v", "z"};
        const int counts[] = {2, 2, 6, 6, 2, 4, 4, 7, 1, 1, 0};
        std::string t;
        while (t.size() < textSize) {
            const int k = static_cast<int>(random() % 11);
            t += commands[k];
            for (int i = 0; i < counts[k]; ++i) t += (i ? "," : "") + number(random);
            t += ' ';
        }
        return t;
    }();
    return text;
}

/// Declarations of the kinds that skins write.
const std::string& declarationText() {
    static const std::string text = [] {
        std::mt19937 random(2);
        std::string t;
        while (t.size() < textSize) {
            t += "stroke-width: " + number(random) + "px; fill: #a0b0c0; stroke: darkgrey; opacity: 0.5; ";
            t += "font-size: " + number(random) + "; stroke-dasharray: " + number(random) + ", " + number(random) +
                 "; stroke-miterlimit: " + number(random) + "; font-family: arial;\n";
        }
        return t;
    }();
    return text;
}

/// The numbers of a text, as the texts that strtod is given.
std::vector<std::string> numbersOf(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    for (const char c : text) {
        if ((c >= '0' && c <= '9') || c == '.' || (c == '-' && current.empty())) {
            current += c;
        } else if (!current.empty()) {
            out.push_back(current);
            current.clear();
        }
    }
    if (!current.empty()) out.push_back(current);
    return out;
}

void strtodBaseline(benchmark::State& state, const std::string& text) {
    const auto numbers = numbersOf(text);
    for (auto _ : state) {
        double sum = 0;
        for (const auto& n : numbers) sum += std::strtod(n.c_str(), nullptr);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["numbers"] = static_cast<double>(numbers.size());
}

void readPathData100KB(benchmark::State& state) {
    const std::string& text = pathText();
    for (auto _ : state) {
        PathInstructions list;
        parsePathData(text, list);
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(readPathData100KB)->Unit(benchmark::kMicrosecond);

void strtodPathNumbers(benchmark::State& state) { strtodBaseline(state, pathText()); }
BENCHMARK(strtodPathNumbers)->Unit(benchmark::kMicrosecond);

void readDeclarations100KB(benchmark::State& state) {
    const std::string& text = declarationText();
    for (auto _ : state) {
        graphicElements::Style style;
        parseStyleDeclarations(text, style);
        benchmark::DoNotOptimize(style);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(readDeclarations100KB)->Unit(benchmark::kMicrosecond);

void strtodDeclarationNumbers(benchmark::State& state) { strtodBaseline(state, declarationText()); }
BENCHMARK(strtodDeclarationNumbers)->Unit(benchmark::kMicrosecond);

}  // namespace
