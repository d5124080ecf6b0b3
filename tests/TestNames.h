#pragma once

#include <gtest/gtest.h>
#include <string>

// A readable, stable test-name suffix from a case's description: letters and digits are kept,
// every other run of characters becomes one "_".
inline std::string caseName(const std::string &text)
{
    std::string name;
    bool gap = false;
    for (char c : text) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!keep) {
            gap = !name.empty();
            continue;
        }
        if (gap)
            name += '_';
        gap = false;
        name += c;
    }
    return name.empty() ? std::string("empty") : name;
}

// Names the cases of a table by one of their text members, e.g. CaseNamedBy<&Case::what>.
template <auto Member>
struct CaseNamedBy {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case> &info) const
    {
        return caseName(info.param.*Member);
    }
};
