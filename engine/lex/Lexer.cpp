#include "engine/lex/Lexer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <unordered_set>

namespace quillmere::engine::lex {

namespace {

inline bool isIdentStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#' || c >= 0x80;
}
inline bool isIdentChar(unsigned char c) {
    return isIdentStart(c) || (c >= '0' && c <= '9') || c == '@' || c == '$';
}
inline bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

std::string lower(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'A' && c <= 'Z') c += 32;
    return r;
}

bool isReserved(std::string_view word) {
    static const std::unordered_set<std::string> words = {
        "add", "all", "alter", "deallocate", "and", "any", "as", "asc", "begin", "between", "by", "cascade", "case",
        "check", "close", "column", "commit", "constraint", "create", "cross", "current", "cursor",
        "database", "declare", "default", "delete", "desc", "distinct", "drop", "else", "end", "escape",
        "except", "exec", "execute", "exists", "fetch", "for", "foreign", "from", "full", "function",
        "goto", "grant", "group", "having", "identity", "if", "in", "index", "inner", "insert",
        "intersect", "into", "is", "join", "key", "left", "like", "not", "null", "of", "off", "on",
        "open", "option", "or", "order", "outer", "over", "percent", "primary", "print", "proc", "procedure",
        "raiserror", "references", "return", "right", "rollback", "save", "select", "set", "table",
        "then", "to", "top", "tran", "transaction", "trigger", "truncate", "union", "unique", "update",
        "use", "values", "view", "when", "where", "while", "with"};
    if (word.size() > 12) return false;
    return words.count(lower(word)) != 0;
}

namespace {

// One pass over a batch: its tokens, and its shape with every literal lifted out.
class Scanner {
public:
    Scanner(std::string_view src, LexResult& out) : s_(src.data()), n_(src.size()), out_(out) {}
    void run();

private:
    const char* s_;
    const std::size_t n_;
    LexResult& out_;
    std::size_t i_ = 0;
    std::uint32_t line_ = 1;
    std::size_t shapeFrom_ = 0;  // start of text not yet copied into the shape

    void push(Tok k, std::size_t b, std::size_t e, std::uint32_t ln) {
        out_.tokens.push_back(Token{k, static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(e - b), ln});
    }
    void lift(std::size_t b, std::size_t e, char marker) {
        out_.shape.append(s_ + shapeFrom_, b - shapeFrom_);
        out_.shape.push_back('\x01');
        out_.shape.push_back(marker);
        shapeFrom_ = e;
        out_.literalTokens.push_back(static_cast<int>(out_.tokens.size()) - 1);
    }
    // The end of the token list and of the shape.
    void finish() {
        push(Tok::End, n_, n_, line_);
        out_.shape.append(s_ + shapeFrom_, n_ - shapeFrom_);
    }
    // Ends the batch at an error token from b to e.
    void fail(std::size_t b, std::size_t e, std::uint32_t ln) {
        push(Tok::Error, b, e, ln);
        finish();
    }
    bool at(std::size_t k, char c) const { return k < n_ && s_[k] == c; }
    bool blockComment();
    bool quoted(char close, bool* nul);
    void number(std::size_t b, std::uint32_t ln);
    bool op(std::size_t b, std::uint32_t ln);
    bool word(unsigned char c, std::size_t b, std::uint32_t ln);
};

// Skips /* ... */ (nested ones too); false when the batch ends inside.
bool Scanner::blockComment() {
    int depth = 0;
    while (i_ < n_) {
        if (s_[i_] == '/' && at(i_ + 1, '*')) { ++depth; i_ += 2; continue; }
        if (s_[i_] == '*' && at(i_ + 1, '/')) {
            i_ += 2;
            if (--depth == 0) return true;
            continue;
        }
        if (s_[i_] == '\n') ++line_;
        ++i_;
    }
    return depth == 0;
}

// Scans to past the closing quote (a doubled one stands for itself); false when
// the batch ends first. Notes a NUL character on the way in *nul.
bool Scanner::quoted(char close, bool* nul) {
    while (i_ < n_) {
        if (s_[i_] == close) {
            if (at(i_ + 1, close)) { i_ += 2; continue; }
            ++i_;
            return true;
        }
        if (s_[i_] == '\n') ++line_;
        if (nul && s_[i_] == '\0') *nul = true;
        ++i_;
    }
    return false;
}

void Scanner::number(std::size_t b, std::uint32_t ln) {
    auto digits = [&] {
        while (i_ < n_ && isDigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    };
    Tok k = Tok::Integer;
    digits();
    if (at(i_, '.')) {
        k = Tok::Decimal;
        ++i_;
        digits();
    }
    if (at(i_, 'e') || at(i_, 'E')) {
        std::size_t j = i_ + 1;
        if (at(j, '+') || at(j, '-')) ++j;
        if (j < n_ && isDigit(static_cast<unsigned char>(s_[j]))) {
            k = Tok::Float;
            i_ = j;
            digits();
        }
    }
    push(k, b, i_, ln);
    // The marker keeps what decides the literal's type: integer size class,
    // decimal precision and scale.
    if (k == Tok::Integer) {
        std::size_t count = i_ - b;
        lift(b, i_, count <= 9 ? 'I' : (count <= 18 ? 'L' : 'D'));
        if (count > 18) out_.shape.append(std::to_string(count));
    } else if (k == Tok::Decimal) {
        auto dot = std::string_view(s_ + b, i_ - b).find('.');
        lift(b, i_, 'D');
        out_.shape.append(std::to_string(dot));
        out_.shape.push_back(',');
        out_.shape.append(std::to_string(i_ - b - dot - 1));
    } else {
        lift(b, i_, 'F');
    }
}

constexpr std::array<bool, 256> kOperatorChars = [] {
    std::array<bool, 256> t{};
    for (unsigned char ch : std::string_view("(),.;=<>+-*/%&|^~!:")) t[ch] = true;
    return t;
}();

bool Scanner::op(std::size_t b, std::uint32_t ln) {
    const unsigned char c = static_cast<unsigned char>(s_[i_]);
    if (!kOperatorChars[c]) return false;
    // two-character operators: <> != >= <= !< !> the compound assignments += … ^= and ::
    const char next = i_ + 1 < n_ ? s_[i_ + 1] : '\0';
    bool two = (next == '=' && std::string_view("<>!+-*/%&|^").find(static_cast<char>(c)) != std::string_view::npos) ||
               (c == '<' && next == '>') || (c == '!' && (next == '<' || next == '>')) || (c == ':' && next == ':');
    i_ += two ? 2 : 1;
    push(Tok::Op, b, i_, ln);
    return true;
}

// Names and variables: word, @variable, @@global.
bool Scanner::word(unsigned char c, std::size_t b, std::uint32_t ln) {
    if (isIdentStart(c)) {
        while (i_ < n_ && isIdentChar(static_cast<unsigned char>(s_[i_]))) ++i_;
        push(Tok::Ident, b, i_, ln);
        return true;
    }
    if (c != '@') return false;
    ++i_;
    const bool global = at(i_, '@');
    if (global) ++i_;
    while (i_ < n_ && isIdentChar(static_cast<unsigned char>(s_[i_]))) ++i_;
    push(global ? Tok::GlobalVar : Tok::Variable, b, i_, ln);
    return true;
}

void Scanner::run() {
    if (n_ > 0xFFFFFFF0u) {  // offsets are 32-bit
        push(Tok::Error, 0, 0, 1);
        push(Tok::End, 0, 0, 1);
        return;
    }
    while (i_ < n_) {
        unsigned char c = static_cast<unsigned char>(s_[i_]);
        if (c == '\n') { ++line_; ++i_; continue; }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') { ++i_; continue; }
        const std::size_t b = i_;
        const std::uint32_t ln = line_;
        if (c == '-' && at(i_ + 1, '-')) {
            while (i_ < n_ && s_[i_] != '\n') ++i_;
        } else if (c == '/' && at(i_ + 1, '*')) {
            if (!blockComment()) return fail(b, n_, ln);
        } else if (c == '\'' || ((c == 'N' || c == 'n') && at(i_ + 1, '\''))) {
            const bool unicode = c != '\'';
            i_ += unicode ? 2 : 1;
            if (!quoted('\'', nullptr)) return fail(b, n_, ln);
            push(unicode ? Tok::NString : Tok::String, b, i_, ln);
            lift(b, i_, unicode ? 'N' : 'S');
        } else if (word(c, b, ln)) {
            // a name or a variable, the commonest tokens, tried early
        } else if (c == '[' || c == '"') {
            ++i_;
            bool nul = false;  // no name may hold a NUL character
            if (!quoted(c == '[' ? ']' : '"', &nul)) return fail(b, n_, ln);
            push(nul ? Tok::Error : Tok::QuotedIdent, b, i_, ln);
        } else if (c == '0' && (at(i_ + 1, 'x') || at(i_ + 1, 'X'))) {
            i_ += 2;
            while (i_ < n_ && std::isxdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            push(Tok::Binary, b, i_, ln);
            lift(b, i_, 'B');
        } else if (isDigit(c) || (c == '.' && i_ + 1 < n_ && isDigit(static_cast<unsigned char>(s_[i_ + 1])))) {
            number(b, ln);
        } else if (!op(b, ln)) {
            // Anything else (control bytes, stray quotes ...) is an error token.
            ++i_;
            return fail(b, i_, ln);
        }
    }
    finish();
}

}  // namespace

void tokenize(std::string_view src, LexResult& out) {
    out.tokens.clear();
    out.shape.clear();
    out.literalTokens.clear();
    out.tokens.reserve(src.size() / 3 + 4);
    out.shape.reserve(src.size() + 8);
    Scanner(src, out).run();
}

std::string stringValue(std::string_view src, const Token& t) {
    std::string_view body = t.text(src);
    body.remove_prefix(t.kind == Tok::NString ? 2 : 1);
    if (!body.empty()) body.remove_suffix(1);
    std::string r;
    r.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        r.push_back(body[i]);
        if (body[i] == '\'' && i + 1 < body.size() && body[i + 1] == '\'') ++i;
    }
    return r;
}

std::string identName(std::string_view src, const Token& t) {
    std::string_view v = t.text(src);
    if (t.kind == Tok::QuotedIdent && v.size() >= 2) {
        char close = v[0] == '[' ? ']' : '"';
        v = v.substr(1, v.size() - 2);
        std::string r;
        for (std::size_t i = 0; i < v.size(); ++i) {
            r.push_back(v[i]);
            if (v[i] == close && i + 1 < v.size() && v[i + 1] == close) ++i;
        }
        return r;
    }
    return std::string(v);
}

}  // namespace quillmere::engine::lex
