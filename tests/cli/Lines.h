// What quorvexctl printed, line by line.
#pragma once

#include <sstream>
#include <string>
#include <vector>

// Splits text at each newline, dropping it; a trailing newline adds no empty last line, and
// carriage returns stay.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}
