#include "cli/ExitCodes.h"

#include <sstream>

// Lays out each code as "  4  no-library" padded to column 21, then fills its meaning word by word
// up to 78 columns, continuing on lines indented to column 21.
std::string ExitCodesHelp()
{
    constexpr size_t kWidth = 78;
    constexpr size_t kNameWidth = 16;
    const std::string indent(5 + kNameWidth, ' ');
    std::string text = "Exit codes:\n";
    for (const ExitCodeMeaning& exit : kExitCodes)
    {
        std::string line = "  " + std::to_string(exit.code) + "  " + exit.name;
        line.resize(indent.size(), ' ');
        std::istringstream words(exit.meaning);
        for (std::string word; words >> word;)
        {
            // The first word of a line is always added, even when too long, so a word wider than
            // the column never loops.
            if (line.size() > indent.size() && line.size() + 1 + word.size() > kWidth)
            {
                text += line + '\n';
                line = indent;
            }
            line += (line.size() > indent.size() ? " " : "") + word;
        }
        text += line + '\n';
    }
    return text;
}
