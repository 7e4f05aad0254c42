// Build step of the forms: reads the forms' sources and writes a C++ file that
// holds the text of every member function definition ("Class::function") and
// every class declaration ("Class") found in them, so that a code panel shows
// the very source it was compiled from.
//
//   qm-extract-listings <output.cpp> <source>...
//
// The scan is lexical: a definition is a line starting at the first column
// with "Name::name(" (not ending in ';', so not a call or a prototype), running to the brace that closes its
// body; a declaration is a line starting with "class Name" and running to
// its closing "};". Strings, character literals and comments are skipped when
// braces are counted.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Index just past the brace that closes the one at `open`, or npos.
std::size_t closingBrace(const std::string& t, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
            i = t.find('\n', i);
            if (i == std::string::npos)
                return i;
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            i = t.find("*/", i + 2);
            if (i == std::string::npos)
                return i;
            ++i;
        } else if (c == 'R' && i + 1 < t.size() && t[i + 1] == '"') {   // raw string R"d( ... )d"
            const std::size_t paren = t.find('(', i + 2);
            if (paren == std::string::npos)
                return paren;
            const std::string end = ")" + t.substr(i + 2, paren - i - 2) + "\"";
            i = t.find(end, paren);
            if (i == std::string::npos)
                return i;
            i += end.size() - 1;
        } else if (c == '"' || c == '\'') {
            for (++i; i < t.size() && t[i] != c; ++i)
                if (t[i] == '\\')
                    ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0)
                return i + 1;
        }
    }
    return std::string::npos;
}

struct Found {
    std::string key;
    std::string text;
};

void scan(const std::string& text, std::vector<Found>& out)
{
    static const std::regex definition(R"(^(?:[\w:<>,&*]+\s+)*[&*]?([A-Za-z_]\w*)::(~?[A-Za-z_]\w*)\s*\()");
    static const std::regex declaration(R"(^class\s+([A-Za-z_]\w*)\b[^;]*$)");
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        const std::string line = text.substr(lineStart, lineEnd - lineStart);
        std::smatch m;
        std::string key;
        if (!line.empty() && line[0] != ' ' && line[0] != '\t' && line[0] != '#' && line[0] != '/') {
            const std::size_t last = line.find_last_not_of(" \t\r");
            if (std::regex_search(line, m, definition) && line[last] != ';')
                key = m[1].str() + "::" + m[2].str();
            else if (std::regex_search(line, m, declaration))
                key = m[1].str();
        }
        if (!key.empty()) {
            const std::size_t open = text.find('{', lineStart);
            const std::size_t semi = text.find(';', lineStart);
            // A declaration only ("class X;") or a prototype has no body of its own.
            if (open != std::string::npos && (semi == std::string::npos || open < semi || key.find("::") != std::string::npos)) {
                std::size_t end = closingBrace(text, open);
                if (end != std::string::npos) {
                    if (key.find("::") == std::string::npos && end < text.size() && text[end] == ';')
                        ++end;
                    out.push_back({key, text.substr(lineStart, end - lineStart)});
                    lineStart = text.find('\n', end);
                    if (lineStart == std::string::npos)
                        break;
                    ++lineStart;
                    continue;
                }
            }
        }
        lineStart = lineEnd + 1;
    }
}

std::string rawLiteral(const std::string& s)
{
    std::string delim = "qmL";
    while (s.find(")" + delim + "\"") != std::string::npos)
        delim += "x";
    return "R\"" + delim + "(" + s + ")" + delim + "\"";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: qm-extract-listings <output.cpp> <source>...\n";
        return 2;
    }
    std::vector<Found> found;
    for (int i = 2; i < argc; ++i)
        scan(readFile(argv[i]), found);

    // Overloads and repeated keys are kept together, in source order.
    std::map<std::string, std::string> byKey;
    for (const Found& f : found) {
        std::string& t = byKey[f.key];
        if (!t.empty())
            t += "\n\n";
        t += f.text;
    }

    std::ostringstream o;
    o << "// Written by qm-extract-listings from the forms' sources; do not edit.\n"
         "#include \"forms/common/Listings.h\"\n\n"
         "namespace quillmere::forms::detail {\n\n"
         "const ListingEntry kListings[] = {\n";
    for (const auto& [key, text] : byKey)
        o << "    {\"" << key << "\", " << rawLiteral(text) << "},\n";
    o << "};\nconst int kListingCount = " << byKey.size() << ";\n\n}  // namespace quillmere::forms::detail\n";

    // Rewritten only when it changed, so that nothing recompiles needlessly.
    const std::string out = o.str();
    if (readFile(argv[1]) != out) {
        std::ofstream f(argv[1], std::ios::binary);
        f << out;
        if (!f) {
            std::cerr << "qm-extract-listings: cannot write " << argv[1] << "\n";
            return 1;
        }
    }
    return 0;
}
