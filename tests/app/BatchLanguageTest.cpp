// The batch tool speaks the language the locale names, as the windows do: its messages come from
// the string table of that language.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct LocaleCase {
    const char* zintraxLang;  // nullptr: unset
    const char* lang;
    const char* expected;     // a part of the file-error text (string 61850)
};

// Runs the tool with only these language variables set; returns what it printed to stderr.
std::string RunWithLocale(const LocaleCase& c, const std::string& arguments)
{
    for (const char* name : {"ZINTRAX_LANG", "LC_ALL", "LC_MESSAGES", "LANG"})
        unsetenv(name);
    if (c.zintraxLang)
        setenv("ZINTRAX_LANG", c.zintraxLang, 1);
    setenv("LANG", c.lang, 1);
    std::string output;
    if (FILE* pipe = popen((std::string("'") + ZINTRAX_CLI + "' " + arguments + " 2>&1").c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    return output;
}

TEST(BatchLanguage, MessagesFollowTheLocale)
{
    const char* before = std::getenv("ZINTRAX_LANG");
    const std::string saved = before ? before : "";
    const LocaleCase cases[] = {
        {nullptr, "en_US.UTF-8", "was not found"},
        {nullptr, "C.UTF-8", "未找到"},
        {nullptr, "zh_CN.UTF-8", "未找到"},
        {"zh", "en_US.UTF-8", "未找到"},
        {"en", "zh_CN.UTF-8", "was not found"},
    };
    for (const LocaleCase& c : cases) {
        const std::string output = RunWithLocale(c, "info /nonexistent/zintrax-language-test.iso");
        EXPECT_NE(output.find(c.expected), std::string::npos)
            << "ZINTRAX_LANG=" << (c.zintraxLang ? c.zintraxLang : "(unset)") << " LANG=" << c.lang << ": "
            << output;
    }
    unsetenv("LANG");
    if (before)
        setenv("ZINTRAX_LANG", saved.c_str(), 1);
    else
        unsetenv("ZINTRAX_LANG");
}

}  // namespace
