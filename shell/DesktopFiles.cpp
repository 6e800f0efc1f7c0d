/*
 * Builds the desktop entries and the MIME package as texts in memory, without touching the disk.
 * Entries lists the applications as data with their texts looked up in the string and caption
 * tables, DesktopEntry turns each row into a file's text, and DesktopFiles adds the XML package at
 * the end. Text missing in English falls back to Chinese, and the writers then see two equal texts
 * and leave the English line out.
 */
#include "shell/DesktopFiles.h"

#include <cstdint>

#include "res/Captions.h"
#include "res/Language.h"
#include "res/Strings.h"
#include "shell/Registration.h"
#include "shell/ShellText.h"

namespace shell {

namespace {

using res::Language;

constexpr std::uint32_t kTemplateStrings = 128;  // title, ..., type name: seven fields
constexpr std::uint32_t kAssistantTitle = 174, kAssistantTypeName = 178, kEditVerb = 179;
constexpr std::uint32_t kConvertTip = 32842, kExploreTip = 32843, kAssistantTip = 32864;
constexpr std::int32_t kConverterDialog = 169;

// A text in both languages; the English one may be empty or equal, and is then left out.
struct CText {
    std::string chinese;
    std::string english;
};

// The first entry with the id wins, even if its text is empty. The search falls back at most once,
// from another language to Chinese; an id missing there too gives an empty string.
std::string StringIn(Language language, std::uint32_t id)
{
    for (const res::CStringEntry& e : res::StringTable(language))
        if (e.id == id)
            return std::string(e.text);
    return language == Language::Chinese ? std::string() : StringIn(Language::Chinese, id);
}

// "编辑(&E)" -> "编辑", "&Edit" -> "Edit": menu mnemonics mean nothing on the desktop.
std::string WithoutMnemonic(const std::string& text)
{
    // Without "(&" the find gives npos and the whole text is kept. Otherwise everything from the
    // bracket on goes, including anything after its closing half.
    std::string out = text.substr(0, text.find("(&"));
    std::erase(out, '&');
    return out;
}

CText Text(std::uint32_t id, std::size_t line = 0)
{
    return {LineOf(StringIn(Language::Chinese, id), line), LineOf(StringIn(Language::English, id), line)};
}

CText Verb(std::uint32_t id)
{
    const CText t = Text(id);
    return {WithoutMnemonic(t.chinese), WithoutMnemonic(t.english)};
}

// Only rows with control 0 count here; the fallback to Chinese works as in StringIn.
std::string CaptionIn(Language language, std::int32_t dialog)
{
    for (const res::CCaptionEntry& e : res::CaptionTable(language))
        if (e.dialog == dialog && e.control == 0)
            return std::string(e.text);
    return language == Language::Chinese ? std::string() : CaptionIn(Language::Chinese, dialog);
}

// The plain key is the default, and the [en] line appears only when it adds something: the
// explorer's name is the same in both languages and gives one line. The text is written as it
// stands, so it has to be a single line.
std::string Localized(const char* key, const CText& text)
{
    std::string out = std::string(key) + "=" + text.chinese + "\n";
    if (!text.english.empty() && text.english != text.chinese)
        out += std::string(key) + "[en]=" + text.english + "\n";
    return out;
}

// Quotes are left alone, so the result suits element content but not attribute values.
std::string XmlText(std::string_view text)
{
    return Escaped(text, {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}});
}

// Entries fills these by position, so the order of the fields matters. The pointers own nothing
// and must refer to constants.
struct CEntry {
    const char* path;
    CText name;
    CText comment;
    const char* icon;
    const char* arguments;  // after the program: switches and field codes
    const char* mimeType;   // nullptr: opens no document type
    bool hidden;            // not in the menus: only the handler of a document type
    bool editAction;        // the assistant document's Edit verb
};

std::vector<CEntry> Entries()
{
    const CText explorer{"ZINTRA Explorer", "ZINTRA Explorer"};
    const CText converter{CaptionIn(Language::Chinese, kConverterDialog), CaptionIn(Language::English, kConverterDialog)};
    return {
        {"applications/zintrax.desktop", Text(kTemplateStrings, 0), {}, "zintrax", "%f", kDocumentMimeType, false, false},
        {"applications/zintrax-explorer.desktop", explorer, Text(kExploreTip), "zintrax-explorer", "/EXPLORE %f", kImageMimeType,
         false, false},
        {"applications/zintrax-converter.desktop", converter, Text(kConvertTip), "zintrax-converter", "/CONVERT",
         nullptr, false, false},
        {"applications/zintrax-assistant-editor.desktop", Text(kAssistantTitle), Text(kAssistantTip, 0),
         "zintrax-assistant", "/EDIT", nullptr, false, false},
        // Opening an assistant document runs it; editing it is the second verb, as with the
        // shell's Open and Edit.
        {"applications/zintrax-assistant.desktop", Text(kAssistantTitle), {}, "zintrax-assistant", "/RUN %f",
         kAssistantMimeType, true, true},
    };
}

std::string DesktopEntry(const CEntry& e, std::string_view program)
{
    std::string out = "[Desktop Entry]\nType=Application\n" + Localized("Name", e.name);
    // The Chinese text decides alone, since a localized Comment line needs the plain one beside
    // it.
    if (!e.comment.chinese.empty())
        out += Localized("Comment", e.comment);
    out += "Icon=" + std::string(e.icon) + "\nExec=" + std::string(program) + " " + e.arguments + "\n";
    if (e.mimeType != nullptr)
        out += "MimeType=" + std::string(e.mimeType) + ";\n";
    out += "Terminal=false\nCategories=Utility;\n";
    if (e.hidden)
        out += "NoDisplay=true\n";
    // This has to stay last: the action's header opens a new group, and any key written after it
    // would belong to the action instead of the application. The main Exec line runs the document
    // with /RUN, this one edits it with /EDIT.
    if (e.editAction)
        out += "Actions=Edit;\n\n[Desktop Action Edit]\n" + Localized("Name", Verb(kEditVerb)) +
               "Exec=" + std::string(program) + " /EDIT %f\n";
    return out;
}

// Only the comments are escaped; type and glob go in unchanged and must hold no XML special
// characters.
std::string MimeType(const char* type, const CText& comment, const char* glob)
{
    std::string out = "  <mime-type type=\"" + std::string(type) + "\">\n    <comment>" + XmlText(comment.chinese) +
                      "</comment>\n";
    if (!comment.english.empty() && comment.english != comment.chinese)
        out += "    <comment xml:lang=\"en\">" + XmlText(comment.english) + "</comment>\n";
    return out + "    <glob pattern=\"" + glob + "\"/>\n  </mime-type>\n";
}

}  // namespace

// program is copied unchanged into the Exec lines, so any quoting must be done by the caller.
std::vector<CDesktopFile> DesktopFiles(std::string_view program)
{
    std::vector<CDesktopFile> files;
    for (const CEntry& e : Entries())
        files.push_back({e.path, DesktopEntry(e, program)});
    files.push_back({"mime/packages/zintrax.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
                         MimeType(kDocumentMimeType, Text(kTemplateStrings, 6), "*.xcd") +
                         MimeType(kAssistantMimeType, Text(kAssistantTypeName), "*.ycd") + "</mime-info>\n"});
    return files;
}

std::vector<std::string> DesktopFilePaths()
{
    std::vector<std::string> paths;
    // The program name affects only the texts, which are dropped here, so any name gives the same
    // paths. Building the full list keeps the order equal to that of DesktopFiles.
    for (CDesktopFile& f : DesktopFiles("zintrax"))
        paths.push_back(std::move(f.path));
    return paths;
}

}  // namespace shell
