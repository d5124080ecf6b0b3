#pragma once

#include <cctype>
#include <string>

// A test name made of the letters and digits of a table case's description.
inline std::string caseName(const char *what)
{
    std::string name;
    for (; *what; ++what)
        if (std::isalnum(static_cast<unsigned char>(*what)))
            name += *what;
    return name;
}
