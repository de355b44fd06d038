#include "cli/ExitCodes.h"

#include <sstream>

std::string ExitCodesHelp()
{
    constexpr size_t kWidth = 78;
    const std::string indent(5, ' ');
    std::string text = "Exit codes:\n";
    for (const ExitCodeMeaning& exit : kExitCodes)
    {
        std::string line = "  " + std::to_string(exit.code) + "  " + exit.name + ":";
        std::istringstream words(exit.meaning);
        for (std::string word; words >> word;)
        {
            if (line.size() + 1 + word.size() > kWidth)
            {
                text += line + '\n';
                line = indent + word;
            }
            else
                line += ' ' + word;
        }
        text += line + '\n';
    }
    return text;
}
