/*
 * Turns the command line into a start mode and a path by comparing text alone, without checking
 * that a file exists. ChooseMode works on one joined text, as CommandLineText builds it, whereas
 * ParsedFileName looks at the separate arguments.
 */
#include "shell/Startup.h"

#include "platform/CommandLine.h"

namespace shell {

namespace {

bool IsBlankOrQuote(char c)
{
    return c == ' ' || c == '\t' || c == '"';
}

std::string_view SkipBlanksAndQuotes(std::string_view text)
{
    while (!text.empty() && IsBlankOrQuote(text.front()))
        text.remove_prefix(1);
    return text;
}

}  // namespace

// The order matters: whole-text matches come first, then the prefixes that carry a path. For
// example "/RUN" "/tmp/a b.YCD" is trimmed to /RUN" "/tmp/a b.YCD, and skipping blanks and quotes
// after the four switch characters leaves /tmp/a b.YCD.
CStartChoice ChooseMode(std::string_view commandLine)
{
    std::string_view text = SkipBlanksAndQuotes(commandLine);
    while (!text.empty() && IsBlankOrQuote(text.back()))
        text.remove_suffix(1);

    struct CSwitch {
        std::string_view text;
        StartMode mode;
    };
    for (const CSwitch s : {CSwitch{"/INSTALL", StartMode::Install}, CSwitch{"/UNINSTALL", StartMode::Uninstall},
                            CSwitch{"/CONVERT", StartMode::Converter}, CSwitch{"/EXPLORE", StartMode::Explorer}})
        if (text == s.text)
            return {s.mode, {}};
    // The explorer may be given an image to open: the switch, a blank, then the path.
    if (text.starts_with("/EXPLORE") && text.size() > 8 && (text[8] == ' ' || text[8] == '\t'))
        return {StartMode::Explorer, std::string(SkipBlanksAndQuotes(text.substr(8)))};
    if (text.starts_with("/EDIT"))
        return {StartMode::AssistantEditor, std::string(SkipBlanksAndQuotes(text.substr(5)))};
    if (text.starts_with("/RUN"))
        return {StartMode::AssistantRun, std::string(SkipBlanksAndQuotes(text.substr(4)))};
    // The path stays empty for a project too; ParsedFileName is what extracts a file name from the
    // arguments.
    return {text.empty() ? StartMode::Builder : StartMode::BuilderWithFile, {}};
}

std::string CommandLineText(const std::vector<std::string>& arguments)
{
    return platform::JoinCommandLine(arguments);
}

std::string ParsedFileName(const std::vector<std::string>& arguments)
{
    for (const auto& a : arguments) {
        // The search starts at 1 to pass over the leading slash: /INSTALL has no second one and is
        // a switch, /tmp/a.XCD has one and is a file.
        const bool isSwitch = a.starts_with("-") || (a.starts_with("/") && a.find('/', 1) == std::string::npos);
        if (!isSwitch)
            return a;
    }
    return {};
}

}  // namespace shell
