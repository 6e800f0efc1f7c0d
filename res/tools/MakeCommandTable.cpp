// Build-time generator: reads commands.txt (the commands, accelerator tables, menus and toolbars;
// the file's own header describes its lines) and writes a C++ source with the tables. Any
// malformed line, unknown command, key bound twice in one table or misplaced separator stops the
// build with the line named. With --english commands_en.txt it also writes the English tables: that
// file gives the English menu texts of commands ("command NUMBER TEXT") and the English titles of
// the menu bars' menus ("popup MENU POSITION TEXT", position 0 the first); whatever it leaves out
// keeps the Chinese text, and a line naming no such command or menu stops the build.

#include "GeneratorText.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using restool::CLiteral;
using restool::OpenInput;
using restool::ParseNumber;
using restool::Unescape;
using restool::WriteFile;

// Sixteen numbers kept out of commands.txt. ParseCommand refuses 57616 to 57631, and
// CheckReferences then refuses a key, menu item or button that names one, because no command entry
// can exist for it.
constexpr long long kFirstRecentFile = 57616;
constexpr long long kLastRecentFile = 57631;

// An empty text is allowed: such a command can still sit behind a key or a toolbar button, but
// CheckReferences refuses it in a menu. check is pasted after "CommandCheck::" in the output, so
// it must be spelled like the enumerator.
struct Command {
    std::string text;
    std::string check;  // "None", "Check" or "Radio"
};

// keys holds the spelling from the file, for messages and the output; modifiers and key hold what
// ParseKeys made of it and are what duplicates are judged by. line is kept because the command is
// looked up after the whole file is read, when lineNo has moved on.
struct Key {
    long long table;
    std::string keys;
    // Bits: 1 Ctrl, 2 Shift, 4 Alt, so "Ctrl+Alt+X" has 1 + 4 = 5.
    int modifiers;
    std::string key;
    long long command;
    int line;
};

// An item of a popup or a button of a toolbar; command 0 is a separator.
struct Item {
    long long command;
    bool checked;
    int line;
};

struct Popup {
    std::string text;
    std::vector<Item> items;
    int line;
};

struct Menu {
    long long id;
    std::vector<Popup> popups;
    int line;
};

struct Toolbar {
    long long id;
    std::vector<Item> buttons;
    int line;
};

// Keeps empty fields, so n tabs give n + 1 fields and the result holds at least one; callers rely
// on that when they read f[0] unchecked. A line of command, tab, 5, tab gives three fields, the
// last empty.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// Names are case-sensitive. "F" alone counts as the letter; "F" with a number must lie in F1 to
// F24, and a leading zero as in "F01" is refused, so that one key has one spelling for the
// duplicate check in ParseKey.
bool IsKeyName(const std::string& name)
{
    static const std::set<std::string> named = {"Insert", "Delete", "Escape", "Home", "End", "PageUp",
                                                "PageDown", "Enter", "Tab", "Backspace", "Space"};
    if (name.size() == 1)
        return (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9');
    if (name.size() >= 2 && name[0] == 'F' && name[1] != '0') {
        long long n = 0;
        return ParseNumber(name.substr(1), n) && n >= 1 && n <= 24;
    }
    return named.count(name) != 0;
}

// "Ctrl+Alt+X": modifiers, each at most once, then one key.
bool ParseKeys(const std::string& keys, int& modifiers, std::string& key)
{
    modifiers = 0;
    std::size_t start = 0;
    for (;;) {
        const auto plus = keys.find('+', start);
        // What follows the last plus is the key. "Ctrl+" leaves an empty key here, which IsKeyName
        // refuses, and the plus sign itself cannot be a key.
        if (plus == std::string::npos) {
            key = keys.substr(start);
            return IsKeyName(key);
        }
        const std::string part = keys.substr(start, plus - start);
        // 0 stands for an unknown modifier. Since the bits are merged, the order of the modifiers
        // is lost: Ctrl+Shift+A and Shift+Ctrl+A both give 3 and count as the same binding.
        const int bit = part == "Ctrl" ? 1 : part == "Shift" ? 2 : part == "Alt" ? 4 : 0;
        if (bit == 0 || (modifiers & bit) != 0)
            return false;
        modifiers |= bit;
        start = plus + 1;
    }
}

// The English texts of commands.txt's commands and menu titles.
struct English {
    std::map<long long, std::string> commands;
    std::map<std::pair<long long, long long>, std::string> popups;  // (menu, position) -> title
};

// Holds the parsed tables and the state of the block being read. Parse must succeed before
// ParseEnglish, which looks up its lines in commands and menus, and Generate comes last; after a
// failure the tables may be incomplete.
class Parser {
public:
    explicit Parser(const char* filePath) : path(filePath) {}

    // The last block has no following line to close it, so EndBlock runs once more after the
    // input. References are checked at the very end, which lets a key or an item stand before the
    // command it names.
    bool Parse(std::istream& in)
    {
        if (!ForEachLine(in, [this](const std::string& line) { return ParseLine(SplitTabs(line)); }))
            return false;
        if (!EndBlock())
            return false;
        // An empty list would also give an array without elements in the output, which C++ does
        // not allow.
        if (commands.empty() || keys.empty() || menus.empty() || toolbars.empty())
            return Fail("expected commands, keys, menus and toolbars");
        return CheckReferences();
    }

    // Reads commands_en.txt; every line must name a command with a menu text or an existing menu.
    bool ParseEnglish(std::istream& in, const char* filePath);

    std::string Generate() const;

private:
    bool Fail(const std::string& message, int line = 0) const
    {
        std::cerr << path << ":" << (line ? line : lineNo) << ": " << message << "\n";
        return false;
    }

    // Refusing 0 here keeps it free to mark separators in Item::command.
    bool Number(const std::string& field, long long& value, const char* what) const
    {
        if (!ParseNumber(field, value) || value <= 0 || value > 65535)
            return Fail(std::string("expected ") + what + " (1 to 65535), found \"" + field + "\"");
        return true;
    }

    bool ParseLine(const std::vector<std::string>& f)
    {
        const std::string& kind = f[0];
        if (kind == "command")
            return ParseCommand(f);
        if (kind == "key")
            return ParseKey(f);
        if (kind == "menu" || kind == "toolbar")
            return ParseBlock(f);
        if (kind == "popup") {
            if (f.size() > 2)
                return Fail("expected popup<TAB>TEXT");
            if (!menu)
                return Fail("popup outside a menu");
            std::string text;
            if (f.size() == 2 && !Unescape(f[1], text))
                return Fail("bad escape in the popup's text");
            // The previous popup of this menu is complete now, so its list is checked before the
            // next one is added; the last popup is checked by EndBlock.
            if (!EndPopup())
                return false;
            menu->popups.push_back({text, {}, lineNo});
            return true;
        }
        if (kind == "item" || kind == "button")
            return ParseItem(f);
        if (kind == "separator") {
            if (f.size() != 1)
                return Fail("expected separator alone");
            std::vector<Item>* items = CurrentItems();
            if (!items)
                return Fail("separator outside a popup or toolbar");
            // Refuses a separator at the start of a list and a second one in a row. One at the end
            // cannot be seen yet and is left to EndItems.
            if (items->empty() || items->back().command == 0)
                return Fail("a separator must follow an item");
            items->push_back({0, false, lineNo});
            return true;
        }
        return Fail("unknown line \"" + kind + "\"");
    }

    bool ParseCommand(const std::vector<std::string>& f)
    {
        long long id = 0;
        std::string text;
        if (f.size() < 2 || f.size() > 4)
            return Fail("expected command<TAB>NUMBER<TAB>TEXT[<TAB>check|radio]");
        if (!Number(f[1], id, "a command number"))
            return false;
        if (id >= kFirstRecentFile && id <= kLastRecentFile)
            return Fail("the recent-file numbers are made at run time");
        if (f.size() >= 3 && !Unescape(f[2], text))
            return Fail("bad escape in the command's text");
        std::string check = "None";
        if (f.size() == 4) {
            if (f[3] == "check")
                check = "Check";
            else if (f[3] == "radio")
                check = "Radio";
            else
                return Fail("expected check or radio, found \"" + f[3] + "\"");
        }
        if (!commands.emplace(id, Command{text, check}).second)
            return Fail("command " + std::to_string(id) + " appears twice");
        return true;
    }

    bool ParseKey(const std::vector<std::string>& f)
    {
        Key key{0, {}, 0, {}, 0, lineNo};
        if (f.size() != 4)
            return Fail("expected key<TAB>TABLE<TAB>KEYS<TAB>NUMBER");
        if (!Number(f[1], key.table, "a table number") || !Number(f[3], key.command, "a command number"))
            return false;
        key.keys = f[2];
        if (!ParseKeys(key.keys, key.modifiers, key.key))
            return Fail("bad keys \"" + key.keys + "\"");
        // Compares the parsed keys rather than their spelling. The same keys may be bound again in
        // another table.
        for (const Key& other : keys)
            if (other.table == key.table && other.modifiers == key.modifiers && other.key == key.key)
                return Fail(key.keys + " is bound twice in table " + std::to_string(key.table));
        keys.push_back(key);
        return true;
    }

    bool ParseBlock(const std::vector<std::string>& f)
    {
        long long id = 0;
        if (f.size() != 2)
            return Fail("expected " + f[0] + "<TAB>NUMBER");
        // EndBlock must run before the push_back calls below: they can move the vector's elements,
        // and menu or toolbar would then point at freed memory. It also clears both, so that just
        // one is set afterwards.
        if (!Number(f[1], id, "a resource number") || !EndBlock())
            return false;
        // Menus and toolbars are numbered separately: a menu and a toolbar may share a number,
        // since their generated names differ.
        if (f[0] == "menu") {
            for (const Menu& m : menus)
                if (m.id == id)
                    return Fail("menu " + std::to_string(id) + " appears twice");
            menus.push_back({id, {}, lineNo});
            menu = &menus.back();
        } else {
            for (const Toolbar& t : toolbars)
                if (t.id == id)
                    return Fail("toolbar " + std::to_string(id) + " appears twice");
            toolbars.push_back({id, {}, lineNo});
            toolbar = &toolbars.back();
        }
        return true;
    }

    bool ParseItem(const std::vector<std::string>& f)
    {
        const bool isItem = f[0] == "item";
        long long id = 0;
        if (f.size() < 2 || f.size() > (isItem ? 3u : 2u))
            return Fail(isItem ? "expected item<TAB>NUMBER[<TAB>checked]" : "expected button<TAB>NUMBER");
        if (!Number(f[1], id, "a command number"))
            return false;
        const bool checked = f.size() == 3;
        if (checked && f[2] != "checked")
            return Fail("expected checked, found \"" + f[2] + "\"");
        // Picks the list by the kind of line, so a button inside a menu or an item inside a
        // toolbar finds no list and is refused. An item also needs a popup line first.
        std::vector<Item>* items = isItem ? (menu && !menu->popups.empty() ? &menu->popups.back().items : nullptr)
                                          : (toolbar ? &toolbar->buttons : nullptr);
        if (!items)
            return Fail(isItem ? "item outside a popup" : "button outside a toolbar");
        // Unique within this list alone; another popup or toolbar may hold the same command.
        // Separators are 0 and cannot match, as Number has refused 0.
        for (const Item& other : *items)
            if (other.command == id)
                return Fail("command " + std::to_string(id) + " appears twice here");
        items->push_back({id, checked, lineNo});
        return true;
    }

    // The list a separator line goes to, or null when no block is open or the menu has no popup
    // yet. EndBlock clears both pointers before a new block, so menu and toolbar are not set
    // together.
    std::vector<Item>* CurrentItems()
    {
        if (menu)
            return menu->popups.empty() ? nullptr : &menu->popups.back().items;
        return toolbar ? &toolbar->buttons : nullptr;
    }

    bool EndItems(const std::vector<Item>& items, int line)
    {
        if (items.empty())
            return Fail("no items", line);
        if (items.back().command == 0)
            return Fail("a separator cannot end the list", items.back().line);
        return true;
    }

    bool EndPopup()
    {
        return !menu || menu->popups.empty() || EndItems(menu->popups.back().items, menu->popups.back().line);
    }

    bool EndBlock()
    {
        if (menu) {
            if (menu->popups.empty())
                return Fail("menu without popups", menu->line);
            if (!EndPopup())
                return false;
        }
        if (toolbar && !EndItems(toolbar->buttons, toolbar->line))
            return false;
        menu = nullptr;
        toolbar = nullptr;
        return true;
    }

    // Runs after the whole input is read, when commands is complete. Menu items need a command
    // with a text, and one marked checked needs a check or radio kind; keys and buttons need just
    // an existing command.
    bool CheckReferences() const
    {
        for (const Key& key : keys)
            if (!commands.count(key.command))
                return Fail("unknown command " + std::to_string(key.command), key.line);
        for (const Menu& m : menus)
            for (const Popup& p : m.popups)
                for (const Item& item : p.items) {
                    if (item.command == 0)
                        continue;
                    const auto it = commands.find(item.command);
                    if (it == commands.end())
                        return Fail("unknown command " + std::to_string(item.command), item.line);
                    if (it->second.text.empty())
                        return Fail("command " + std::to_string(item.command) + " has no menu text", item.line);
                    if (item.checked && it->second.check == "None")
                        return Fail("command " + std::to_string(item.command) + " cannot be checked", item.line);
                }
        for (const Toolbar& t : toolbars)
            for (const Item& button : t.buttons)
                if (button.command != 0 && !commands.count(button.command))
                    return Fail("unknown command " + std::to_string(button.command), button.line);
        return true;
    }

    // The entry lines of in, lineNo counting them for Fail.
    template <class Handle>
    bool ForEachLine(std::istream& in, Handle handle)
    {
        // The qualified name is needed: a bare ForEachLine would find this member and not the
        // shared function.
        return restool::ForEachLine(in, lineNo, handle);
    }

    std::string CommandTable(const char* name, bool english) const;
    std::string MenuTables(const char* suffix, bool english) const;

    // The file named in messages; ParseEnglish switches it to the English file.
    const char* path;
    int lineNo = 0;
    // Affects just the first line of the output; the English tables are written either way and
    // without an English file repeat the Chinese text.
    bool hasEnglish = false;
    English translations;
    std::map<long long, Command> commands;
    std::vector<Key> keys;
    // Lists grow only at their ends while a block is open, so these point at the last element;
    // they are reset before the next block is pushed.
    std::vector<Menu> menus;
    std::vector<Toolbar> toolbars;
    Menu* menu = nullptr;
    Toolbar* toolbar = nullptr;
};

bool Parser::ParseEnglish(std::istream& in, const char* filePath)
{
    path = filePath;
    hasEnglish = true;
    return ForEachLine(in, [this](const std::string& line) {
        const std::vector<std::string> f = SplitTabs(line);
        std::string text;
        if (f[0] == "command") {
            long long id = 0;
            if (f.size() != 3)
                return Fail("expected command<TAB>NUMBER<TAB>TEXT");
            if (!Number(f[1], id, "a command number"))
                return false;
            const auto it = commands.find(id);
            if (it == commands.end() || it->second.text.empty())
                return Fail("command " + f[1] + " has no menu text in commands.txt");
            if (!Unescape(f[2], text) || text.empty())
                return Fail("bad escape or empty text");
            if (!translations.commands.emplace(id, text).second)
                return Fail("command " + f[1] + " appears twice");
        } else if (f[0] == "popup") {
            long long id = 0, position = -1;
            if (f.size() != 4)
                return Fail("expected popup<TAB>MENU<TAB>POSITION<TAB>TEXT");
            if (!Number(f[1], id, "a menu number"))
                return false;
            const auto menuIt = std::find_if(menus.begin(), menus.end(), [&](const Menu& m) { return m.id == id; });
            // The order of these tests matters: the menu must be found before menuIt is read, and
            // the position must lie within its popups before it is used as an index. A menu with
            // three popups accepts 0 to 2.
            if (!ParseNumber(f[2], position) || menuIt == menus.end() || position < 0 ||
                position >= static_cast<long long>(menuIt->popups.size()) ||
                menuIt->popups[static_cast<std::size_t>(position)].text.empty())
                return Fail("menu " + f[1] + " has no titled popup at position " + f[2]);
            if (!Unescape(f[3], text) || text.empty())
                return Fail("bad escape or empty text");
            if (!translations.popups.emplace(std::make_pair(id, position), text).second)
                return Fail("popup " + f[2] + " of menu " + f[1] + " appears twice");
        } else {
            return Fail("unknown line \"" + f[0] + "\"");
        }
        return true;
    });
}

std::string Parser::CommandTable(const char* name, bool english) const
{
    std::ostringstream out;
    out << "constexpr CCommandEntry " << name << "[] = {\n";
    for (const auto& [id, command] : commands) {
        // end() stands for no translation in both cases, when Chinese is asked for and when the
        // English file has no line for the command, and the next line then falls back to the
        // command's own text.
        const auto it = english ? translations.commands.find(id) : translations.commands.end();
        const std::string& text = it != translations.commands.end() ? it->second : command.text;
        out << "    {" << id << "u, " << CLiteral(text) << ", CommandCheck::" << command.check << "},\n";
    }
    out << "};\n\n";
    return out.str();
}

// The popups of every menu with their titles in one language; the items are shared.
std::string Parser::MenuTables(const char* suffix, bool english) const
{
    // For menu 5 and suffix "En" this writes kMenu5En, whose rows point at the item arrays
    // kMenu5_0, kMenu5_1 and so on. Generate must have written those before, as C++ needs them
    // declared.
    std::ostringstream out;
    for (const Menu& m : menus) {
        out << "constexpr CMenuPopup kMenu" << m.id << suffix << "[] = {\n";
        for (std::size_t p = 0; p < m.popups.size(); ++p) {
            const auto it = english ? translations.popups.find({m.id, static_cast<long long>(p)})
                                    : translations.popups.end();
            const std::string& text = it != translations.popups.end() ? it->second : m.popups[p].text;
            out << "    {" << CLiteral(text) << ", kMenu" << m.id << "_" << p << "},\n";
        }
        out << "};\n";
    }
    out << "constexpr CMenuEntry kMenus" << suffix << "[] = {\n";
    for (const Menu& m : menus)
        out << "    {" << m.id << ", kMenu" << m.id << suffix << "},\n";
    out << "};\n\n";
    return out.str();
}

// Order matters in the output, since a constexpr array must be declared before another names it:
// item arrays, then the popups, then the list of menus, and button arrays before the list of
// toolbars.
std::string Parser::Generate() const
{
    std::ostringstream out;
    out << "// Generated from commands.txt" << (hasEnglish ? " and commands_en.txt" : "")
        << "; edit those files instead.\n"
           "#include \"res/CommandTable.h\"\n\n"
           "namespace res::detail {\n\n"
           "namespace {\n\n";
    out << CommandTable("kCommands", false) << CommandTable("kCommandsEn", true);

    // Grouped by table, each table in file order.
    std::vector<Key> sortedKeys = keys;
    std::stable_sort(sortedKeys.begin(), sortedKeys.end(),
                     [](const Key& a, const Key& b) { return a.table < b.table; });
    out << "constexpr CAcceleratorEntry kAccelerators[] = {\n";
    for (const Key& key : sortedKeys)
        out << "    {" << key.table << ", " << CLiteral(key.keys) << ", " << key.modifiers << ", "
            << CLiteral(key.key) << ", " << key.command << "u},\n";
    out << "};\n\n";

    for (const Menu& m : menus) {
        for (std::size_t p = 0; p < m.popups.size(); ++p) {
            out << "constexpr CMenuItem kMenu" << m.id << "_" << p << "[] = {\n";
            for (const Item& item : m.popups[p].items)
                out << "    {" << item.command << "u, " << (item.checked ? "true" : "false") << "},\n";
            out << "};\n";
        }
    }
    out << MenuTables("", false) << MenuTables("En", true);

    for (const Toolbar& t : toolbars) {
        out << "constexpr std::uint32_t kToolbar" << t.id << "[] = {";
        for (const Item& button : t.buttons)
            out << button.command << "u, ";
        out << "};\n";
    }
    out << "constexpr CToolbarEntry kToolbars[] = {\n";
    for (const Toolbar& t : toolbars)
        out << "    {" << t.id << ", kToolbar" << t.id << "},\n";
    out << "};\n\n"
           "}  // namespace\n\n"
           "std::span<const CCommandEntry> GeneratedCommands() { return kCommands; }\n"
           "std::span<const CCommandEntry> GeneratedCommandsEn() { return kCommandsEn; }\n"
           "std::span<const CAcceleratorEntry> GeneratedAccelerators() { return kAccelerators; }\n"
           "std::span<const CMenuEntry> GeneratedMenus() { return kMenus; }\n"
           "std::span<const CMenuEntry> GeneratedMenusEn() { return kMenusEn; }\n"
           "std::span<const CToolbarEntry> GeneratedToolbars() { return kToolbars; }\n\n"
           "}  // namespace res::detail\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv)
{
    const char* englishPath = nullptr;
    int i = 1;
    if (argc > 2 && std::string(argv[1]) == "--english") {
        englishPath = argv[2];
        i = 3;
    }
    // Exactly two arguments must remain. With the option argc is 5 and i is 3, without it 3 and 1.
    if (argc - i != 2) {
        std::cerr << "usage: MakeCommandTable [--english commands_en.txt] commands.txt out.cpp\n";
        return 2;
    }
    std::ifstream in;
    if (!OpenInput(in, argv[i]))
        return 1;
    Parser parser(argv[i]);
    if (!parser.Parse(in))
        return 1;
    if (englishPath) {
        std::ifstream english;
        if (!OpenInput(english, englishPath))
            return 1;
        if (!parser.ParseEnglish(english, englishPath))
            return 1;
    }
    // Reached after all input has passed, so a bad input file leaves an existing output untouched.
    // The exit code is 1 for a bad file and 2 for wrong arguments.
    return WriteFile(argv[i + 1], parser.Generate()) ? 0 : 1;
}
