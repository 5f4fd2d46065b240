// A second, independent reading of type names (a backtracking regular expression), for checking
// the parser against on short texts, where backtracking is cheap.
#pragma once

#include <algorithm>
#include <limits>
#include <string>

#include <boost/regex.hpp>

#include "tarsel/com/TypeName.h"

namespace tarsel::com::testing {

inline tarsel::com::TypeName parse(const std::string& input) {
    static const boost::regex pattern(
        "gwl\\.([A-Za-z0-9-]+)\\.([A-Za-z0-9-]+)\\.([A-Za-z0-9-]+)"
        "(?:\\([ \\t\\n\\v\\f\\r]*'(.*?)'[ \\t\\n\\v\\f\\r]*\\)"
        "|\\([ \\t\\n\\v\\f\\r]*([0-9]+)[ \\t\\n\\v\\f\\r]*,[ \\t\\n\\v\\f\\r]+([0-9]+)[ \\t\\n\\v\\f\\r]*\\))*"
        "(?=\\r?\\n|\\z)",
        boost::regex::perl);
    tarsel::com::TypeName result;
    boost::smatch match;
    if (!boost::regex_search(input, match, pattern)) return result;
    result.nameSpace = match[1].str();
    result.package = match[2].str();
    result.name = match[3].str();
    if (match[4].matched) result.text = match[4].str();
    if (match[5].matched) {
        // The digits without their leading zeros must be a number of at most 32 bits.
        auto number = [](std::string digits) -> long long {
            digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
            return digits.size() > 10 ? -1 : std::stoll(digits);
        };
        const long long x = number(match[5].str());
        const long long y = number(match[6].str());
        if (x < 0 || y < 0 || x > std::numeric_limits<int>::max() || y > std::numeric_limits<int>::max()) {
            return tarsel::com::TypeName();
        }
        result.x = static_cast<int>(x);
        result.y = static_cast<int>(y);
    }
    return result;
}

}  // namespace tarsel::com::testing
