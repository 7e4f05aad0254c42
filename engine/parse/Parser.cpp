#include "engine/parse/Parser.h"

#include "engine/Errors.h"
#include "engine/messages/Messages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <charconv>
#include <set>
#include <cstring>

namespace quillmere::engine::parse {

using namespace ast;
using lex::Tok;
using lex::Token;

namespace {

struct SyntaxError {
    Message message;
};

// SQL Server's binary operators by precedence, loosest first. NOT and the
// predicates (comparisons, BETWEEN, IN, LIKE, IS NULL) bind between AND and
// the arithmetic levels, and the prefix operators - + ~ bind tightest.
struct BinaryLevel {
    ExprKind kind;
    bool words;                             // the operators are keywords
    std::array<std::string_view, 5> ops;
    bool guarded;                           // each entry counts toward the nesting limit
};
constexpr BinaryLevel kBinaryLevels[] = {
    {ExprKind::Or, true, {"or"}, false},
    {ExprKind::And, true, {"and"}, false},
    {ExprKind::Binary, false, {"+", "-", "&", "|", "^"}, true},
    {ExprKind::Binary, false, {"*", "/", "%"}, false},
};
constexpr std::size_t kPredicateLevel = 2;  // the first level below NOT and the predicates

class Parser {
public:
    Parser(std::string_view src, const lex::LexResult& lx) : src_(src), toks_(lx.tokens) {
        slotOf_.assign(toks_.size(), -1);
        for (std::size_t i = 0; i < lx.literalTokens.size(); ++i) slotOf_[lx.literalTokens[i]] = static_cast<int>(i);
    }

    void parseBatch(Batch& out) {
        batch_ = &out;
        bool first = true;
        while (true) {
            while (isOp(";")) ++pos_;
            if (peek().kind == Tok::End) break;
            out.statements.push_back(parseStatement(first));
            first = false;
        }
        for (const auto& [label, at] : gotos_)
            if (!labels_.count(lex::lower(label))) compileError(133, {label}, at);
    }

    ExprPtr parseStandaloneExpr(Batch& b) {
        batch_ = &b;
        auto e = parseExpr();
        if (peek().kind != Tok::End) fail();
        return e;
    }

private:
    std::string_view src_;
    const std::vector<Token>& toks_;
    std::vector<int> slotOf_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    std::size_t predicateAt_ = 0;  // where the predicate being read has its operator
    int selectListDepth_ = 0;
    int chain_ = 0;  // operators chained at one level (a + b + c ...): they nest in the tree

    void chained() {
        if (++chain_ > kMaxChain) {
            Message m = qmError(191);
            m.line = static_cast<int>(peek().line);
            throw SyntaxError{m};
        }
    }
    Batch* batch_ = nullptr;

    struct DepthGuard {
        Parser& p;
        explicit DepthGuard(Parser& parser) : p(parser) {
            if (++p.depth_ > kMaxDepth) {
                Message m = qmError(191);
                m.line = static_cast<int>(p.peek().line);
                throw SyntaxError{m};
            }
        }
        ~DepthGuard() { --p.depth_; }
    };

    // ---- token helpers ----
    const Token& peek(std::size_t ahead = 0) const {
        std::size_t i = pos_ + ahead;
        return i < toks_.size() ? toks_[i] : toks_.back();
    }
    std::string_view text(const Token& t) const { return t.text(src_); }
    bool isKw(std::string_view kw, std::size_t ahead = 0) const {
        const Token& t = peek(ahead);
        return t.kind == Tok::Ident && lex::iequals(text(t), kw);
    }
    bool isOp(std::string_view op, std::size_t ahead = 0) const {
        const Token& t = peek(ahead);
        return t.kind == Tok::Op && text(t) == op;
    }
    bool acceptKw(std::string_view kw) {
        if (isKw(kw)) { ++pos_; return true; }
        return false;
    }
    bool acceptOp(std::string_view op) {
        if (isOp(op)) { ++pos_; return true; }
        return false;
    }
    // item [, item]...: appends what parse returns for each item
    template <class List, class ParseItem>
    void commaList(List& out, ParseItem parse) {
        do {
            out.push_back(parse());
        } while (acceptOp(","));
    }
    void expectKw(std::string_view kw) {
        if (!acceptKw(kw)) fail();
    }
    void expectOp(std::string_view op) {
        if (!acceptOp(op)) fail();
    }
    int line() const { return static_cast<int>(peek().line); }

    [[noreturn]] void fail() const { failAt(pos_); }
    [[noreturn]] void failAt(std::size_t at) const {
        if (at >= toks_.size()) at = toks_.size() - 1;
        const Token* t = &toks_[at];
        Message m;
        if (t->kind == Tok::Error) {
            std::string_view body = text(*t);
            if (!body.empty() && (body[0] == '\'' || (body.size() > 1 && body[1] == '\''))) {
                std::string rest(body.substr(body[0] == '\'' ? 1 : 2));
                m = qmError(105, {rest});
            } else if (body.size() >= 2 && body[0] == '/' && body[1] == '*') {
                m = qmError(113);
            } else if (!body.empty() && (body[0] == '[' || body[0] == '"') && body.find('\0') != std::string_view::npos &&
                       body.size() > 1 && body.back() == (body[0] == '[' ? ']' : '"')) {
                m = qmError(102, {std::string(body)});  // a closed name with a NUL character in it
            } else if (!body.empty() && (body[0] == '[' || body[0] == '"')) {
                m = qmError(105, {std::string(body.substr(1))});
            } else {
                m = qmError(102, {std::string(body)});
            }
            m.line = static_cast<int>(t->line);
            throw SyntaxError{m};
        }
        if (t->kind == Tok::End && at > 0) t = &toks_[at - 1];
        std::string near(text(*t));
        if (t->kind == Tok::Ident && lex::isReserved(near))
            m = qmError(156, {near});
        else
            m = qmError(102, {near});
        m.line = static_cast<int>(t->line);
        throw SyntaxError{m};
    }

    bool isName(const Token& t) const {
        return t.kind == Tok::QuotedIdent || (t.kind == Tok::Ident && !lex::isReserved(text(t)));
    }
    std::string name() {
        const Token& t = peek();
        if (!isName(t)) fail();
        ++pos_;
        return lex::identName(src_, t);
    }
    // Also accepts reserved words (after a dot, as in t.[key] written plainly).
    std::string anyName() {
        const Token& t = peek();
        if (t.kind != Tok::Ident && t.kind != Tok::QuotedIdent) fail();
        ++pos_;
        return lex::identName(src_, t);
    }
    std::vector<std::string> qualifiedName() {
        std::vector<std::string> parts;
        if (peek().kind == Tok::Variable) {  // a table variable
            parts.push_back(lex::lower(text(peek())));
            ++pos_;
            return parts;
        }
        if (isOp(".")) parts.emplace_back();  // ..table, .schema.table: the default for what is left out
        else parts.push_back(name());
        while (isOp(".")) {
            ++pos_;
            if (isOp(".")) { parts.emplace_back(); continue; }  // db..table
            parts.push_back(anyName());
        }
        return parts;
    }
    // = or a compound assignment (+= -= *= /= %= &= |= ^=) at the current token.
    bool isAssignOp(std::size_t k = 0) const {
        const Token& t = peek(k);
        if (t.kind != Tok::Op) return false;
        std::string_view o = text(t);
        return o == "=" || (o.size() == 2 && o[1] == '=' && std::strchr("+-*/%&|^", o[0]));
    }
    // target op= value as target = target op value.
    ExprPtr compound(std::string_view op, ExprPtr target, ExprPtr value) {
        if (op == "=") return value;
        auto b = make(ExprKind::Binary, value->line);
        b->op = std::string(op.substr(0, 1));
        b->args.push_back(std::move(target));
        b->args.push_back(std::move(value));
        return b;
    }
    ExprPtr variableRef(const std::string& name, int ln) {
        auto v = make(ExprKind::Variable, ln);
        v->op = name;
        return v;
    }
    std::string variableName() {
        const Token& t = peek();
        if (t.kind != Tok::Variable) fail();
        ++pos_;
        return lex::lower(text(t));
    }
    int slotHere(std::size_t tokIndex) const { return slotOf_[tokIndex]; }
    std::int64_t integerToken(bool structural = true) {
        const Token& t = peek();
        if (t.kind != Tok::Integer) fail();
        std::int64_t v = 0;
        auto sv = text(t);
        auto r = std::from_chars(sv.data(), sv.data() + sv.size(), v);
        if (r.ec != std::errc()) fail();
        if (structural && slotOf_[pos_] >= 0) batch_->structuralSlots.push_back(slotOf_[pos_]);
        ++pos_;
        return v;
    }

    // ---- types ----
    SqlType parseType() {
        std::size_t at = pos_;
        const Token& t = peek();
        if (t.kind != Tok::Ident && t.kind != Tok::QuotedIdent) fail();
        std::string tname = lex::identName(src_, t);
        ++pos_;
        if (lex::iequals(tname, "sys") || lex::iequals(tname, "dbo")) {
            if (acceptOp(".")) tname = anyName();
        }
        if (lex::iequals(tname, "double") && acceptKw("precision")) tname = "float";
        if ((lex::iequals(tname, "char") || lex::iequals(tname, "character")) && acceptKw("varying")) tname = "varchar";
        std::string full = tname;
        std::int64_t size = 0;
        if (acceptOp("(")) {
            full += "(";
            if (acceptKw("max")) {
                full += "max";
            } else {
                size = integerToken();
                full += std::to_string(size);
                if (acceptOp(",")) full += "," + std::to_string(integerToken());
            }
            expectOp(")");
            full += ")";
        }
        auto parsed = SqlType::parse(full);
        if (!parsed) {
            // a known type with a size past its limit: 131 (lengths) or 2750 (precision)
            auto plain = SqlType::parse(tname);
            Message m = qmError(2715, {tname});
            const bool sized = plain && (plain->isCharacter() || plain->id == TypeId::Binary || plain->id == TypeId::VarBinary);
            if (sized) {
                const int limit = plain->id == TypeId::NChar || plain->id == TypeId::NVarChar ? 4000 : 8000;
                if (size > limit) m = qmError(131, {std::to_string(size), lex::lower(tname), std::to_string(limit)});
            } else if (plain && plain->id == TypeId::Numeric && size > 38) {
                m = qmError(2750, {std::to_string(size)});
            }
            m.line = static_cast<int>(toks_[at].line);
            throw SyntaxError{m};
        }
        return *parsed;
    }

    // ---- expressions ----
    ExprPtr make(ExprKind k, int ln) {
        auto e = std::make_unique<Expr>();
        e->kind = k;
        e->line = ln;
        return e;
    }

    ExprPtr parseExpr() {
        DepthGuard g(*this);
        int saved = chain_;  // chains count along one path of the tree only
        auto e = parseOr();
        chain_ = saved;
        return e;
    }
    // An expression in a value's place. Comparisons and the other predicates are
    // not values in T-SQL: one there (not inside a CASE WHEN, IIF or subquery
    // condition) is a syntax error at its operator, before anything of the batch runs.
    ExprPtr parseValue() {
        auto e = parseExpr();
        checkValue(*e);
        return e;
    }
    // An expression in a condition's place (WHERE, ON, IF ...): its operands are values.
    ExprPtr parseCondition() {
        auto e = parseExpr();
        checkCondition(*e);
        return e;
    }
    static bool isPredicate(ExprKind k) {
        switch (k) {
        case ExprKind::Compare: case ExprKind::And: case ExprKind::Or: case ExprKind::Not: case ExprKind::IsNull:
        case ExprKind::Like: case ExprKind::Between: case ExprKind::InList: case ExprKind::InSelect:
        case ExprKind::Exists: case ExprKind::Quantified:
            return true;
        default:
            return false;
        }
    }
    void checkValue(const Expr& e) const {
        if (isPredicate(e.kind)) failAt(e.opTok);
        checkOperands(e);
    }
    void checkCondition(const Expr& e) const {
        if (isPredicate(e.kind)) {
            const bool logical = e.kind == ExprKind::And || e.kind == ExprKind::Or || e.kind == ExprKind::Not;
            for (const auto& a : e.args)
                if (a) logical ? checkCondition(*a) : checkValue(*a);
        } else {
            checkOperands(e);
        }
    }
    // The operands of a value: values, but for the conditions of a searched CASE and of IIF.
    void checkOperands(const Expr& e) const {
        for (std::size_t i = 0; i < e.args.size(); ++i) {
            if (!e.args[i]) continue;
            bool condition = false;
            if (e.kind == ExprKind::Case && !e.hasOperand)
                condition = i % 2 == 0 && !(e.hasElse && i + 1 == e.args.size());
            else if (e.kind == ExprKind::Call && e.op == "iif")
                condition = i == 0;
            condition ? checkCondition(*e.args[i]) : checkValue(*e.args[i]);
        }
    }

    // A run of one precedence level's binary operators, left to right.
    ExprPtr parseBinary(std::size_t level) {
        const BinaryLevel& lv = kBinaryLevels[level];
        std::optional<DepthGuard> g;
        if (lv.guarded) g.emplace(*this);
        auto operand = [&] {
            if (level + 1 == kPredicateLevel) return parseNot();
            return level + 1 < std::size(kBinaryLevels) ? parseBinary(level + 1) : parseUnary();
        };
        auto left = operand();
        while (true) {
            const Token& t = peek();
            if (t.kind != (lv.words ? Tok::Ident : Tok::Op)) break;
            std::string_view op = text(t);
            auto match = [&](std::string_view o) { return !o.empty() && (lv.words ? lex::iequals(op, o) : op == o); };
            if (std::none_of(lv.ops.begin(), lv.ops.end(), match)) break;
            chained();
            auto e = make(lv.kind, line());
            e->opTok = pos_;
            ++pos_;
            if (!lv.words) e->op = std::string(op);
            e->args.push_back(std::move(left));
            e->args.push_back(operand());
            left = std::move(e);
        }
        return left;
    }
    ExprPtr parseOr() { return parseBinary(0); }
    ExprPtr parseNot() {
        if (isKw("not")) {
            DepthGuard g(*this);
            int ln = line();
            auto e = make(ExprKind::Not, ln);
            e->opTok = pos_++;
            e->args.push_back(parseNot());
            return e;
        }
        return parsePredicate();
    }
    // A predicate's node over its left operand.
    ExprPtr predicate(ExprKind k, int ln, ExprPtr left, bool negated = false) {
        auto e = make(k, ln);
        e->opTok = predicateAt_;
        e->negated = negated;
        e->args.push_back(std::move(left));
        return e;
    }
    ExprPtr parsePredicate() {
        if (isKw("exists")) {
            int ln = line();
            auto e = make(ExprKind::Exists, ln);
            e->opTok = pos_++;
            expectOp("(");
            e->select = parseSelect();
            expectOp(")");
            return e;
        }
        auto left = parseAdditive();
        int ln = line();
        predicateAt_ = pos_;
        const Token& t = peek();
        if (t.kind == Tok::Op) {
            std::string_view op = text(t);
            if (op == "=" || op == "<>" || op == "!=" || op == "<" || op == ">" || op == "<=" || op == ">=" ||
                op == "!<" || op == "!>") {
                ++pos_;
                std::string cmp = op == "!=" ? "<>" : op == "!<" ? ">=" : op == "!>" ? "<=" : std::string(op);
                if ((isKw("all") || isKw("any") || isKw("some")) && isOp("(", 1)) {
                    auto q = predicate(ExprKind::Quantified, ln, std::move(left));
                    q->star = isKw("all");
                    pos_ += 2;
                    q->op = cmp;
                    q->select = parseSelect();
                    expectOp(")");
                    return q;
                }
                auto e = predicate(ExprKind::Compare, ln, std::move(left));
                e->op = cmp;
                e->args.push_back(parseAdditive());
                return e;
            }
        }
        bool negated = false;
        if (isKw("not") && (isKw("between", 1) || isKw("in", 1) || isKw("like", 1))) {
            negated = true;
            ++pos_;
        }
        if (acceptKw("between")) {
            auto e = predicate(ExprKind::Between, ln, std::move(left), negated);
            e->args.push_back(parseAdditive());
            expectKw("and");
            e->args.push_back(parseAdditive());
            return e;
        }
        if (acceptKw("in")) {
            expectOp("(");
            if (isKw("select")) {
                auto e = predicate(ExprKind::InSelect, ln, std::move(left), negated);
                e->select = parseSelect();
                expectOp(")");
                return e;
            }
            auto e = predicate(ExprKind::InList, ln, std::move(left), negated);
            commaList(e->args, [&] { return parseExpr(); });
            expectOp(")");
            return e;
        }
        if (acceptKw("like")) {
            auto e = predicate(ExprKind::Like, ln, std::move(left), negated);
            e->args.push_back(parseAdditive());
            if (acceptKw("escape")) e->args.push_back(parseAdditive());
            return e;
        }
        if (negated) fail();
        if (acceptKw("is")) {
            auto e = predicate(ExprKind::IsNull, ln, std::move(left), acceptKw("not"));
            expectKw("null");
            return e;
        }
        return left;
    }
    ExprPtr parseAdditive() { return parseBinary(kPredicateLevel); }
    ExprPtr parseUnary() {
        if (isOp("-") || isOp("+") || isOp("~")) {
            DepthGuard g(*this);
            int ln = line();
            std::string op(text(peek()));
            ++pos_;
            auto e = make(ExprKind::Unary, ln);
            e->op = op;
            e->args.push_back(parseUnary());
            return e;
        }
        auto e = parsePrimary();
        while (isKw("collate")) {  // x COLLATE name
            auto c = make(ExprKind::Collate, line());
            ++pos_;
            c->op = anyName();
            c->args.push_back(std::move(e));
            e = std::move(c);
        }
        return e;
    }

    ExprPtr parsePrimary() {
        const Token& t = peek();
        int ln = static_cast<int>(t.line);
        switch (t.kind) {
        case Tok::String:
        case Tok::NString:
        case Tok::Integer:
        case Tok::Decimal:
        case Tok::Float:
        case Tok::Binary: {
            auto e = make(ExprKind::Literal, ln);
            e->slot = slotOf_[pos_];
            e->litKind = t.kind;
            if (t.kind == Tok::Float) {
                // past a float's range the batch does not compile (168); the value is part of
                // the plan's key, so a cached plan never skips this check
                if (!std::isfinite(std::strtod(std::string(text(t)).c_str(), nullptr)))
                    compileError(168, {text(t), "8"}, pos_);
                if (e->slot >= 0) batch_->structuralSlots.push_back(e->slot);
            }
            if (selectListDepth_ > 0 && e->slot >= 0 && t.kind != Tok::Float) batch_->structuralSlots.push_back(e->slot);
            ++pos_;
            return e;
        }
        case Tok::Variable:
        case Tok::GlobalVar: {
            auto e = make(t.kind == Tok::Variable ? ExprKind::Variable : ExprKind::GlobalVar, ln);
            e->op = lex::lower(text(t));
            ++pos_;
            return e;
        }
        case Tok::Op:
            if (text(t) == "(") {
                DepthGuard g(*this);
                ++pos_;
                if (isKw("select")) {
                    auto e = make(ExprKind::Subquery, ln);
                    e->select = parseSelect();
                    expectOp(")");
                    return e;
                }
                auto inner = parseExpr();
                expectOp(")");
                return inner;
            }
            fail();
        case Tok::Ident:
        case Tok::QuotedIdent:
            break;
        default:
            fail();
        }
        if (t.kind == Tok::Ident)
            if (ExprPtr e = parseWordExpr(ln)) return e;
        // function call or column reference
        if (isOp("(", 1)) return parseCall(ln);
        return parseNameRef(ln);
    }

    // NULL, CASE, DEFAULT, CAST and CONVERT; null for a name.
    ExprPtr parseWordExpr(int ln) {
        const Token& t = peek();
        std::string_view w = text(t);
        if (lex::iequals(w, "null")) {
            ++pos_;
            return make(ExprKind::Null, ln);
        }
        if (lex::iequals(w, "case")) return parseCase();
        if (lex::iequals(w, "default")) {
            ++pos_;
            return make(ExprKind::Default, ln);
        }
        if ((lex::iequals(w, "cast") || lex::iequals(w, "try_cast")) && isOp("(", 1)) {
            pos_ += 2;
            auto e = make(ExprKind::Cast, ln);
            e->op = lex::lower(w);  // try_cast: NULL instead of an error
            e->args.push_back(parseExpr());
            expectKw("as");
            e->type = parseTypeForCast();
            expectOp(")");
            return e;
        }
        if ((lex::iequals(w, "convert") || lex::iequals(w, "try_convert")) && isOp("(", 1)) {
            pos_ += 2;
            auto e = make(ExprKind::Cast, ln);
            e->op = lex::lower(w);
            e->isConvert = true;
            e->type = parseTypeForCast();
            expectOp(",");
            e->args.push_back(parseExpr());
            if (acceptOp(",")) e->args.push_back(parseExpr());
            expectOp(")");
            return e;
        }
        // LEFT(...), RIGHT(...), and UPDATE(column) of a trigger are calls
        if (lex::isReserved(w) &&
            !(isOp("(", 1) && (lex::iequals(w, "left") || lex::iequals(w, "right") || lex::iequals(w, "update"))))
            fail();
        return nullptr;
    }

    // name(arguments) [WITHIN GROUP (...)] [OVER (...)]
    ExprPtr parseCall(int ln) {
        const Token& t = peek();
        auto e = make(ExprKind::Call, ln);
        e->op = lex::lower(lex::identName(src_, t));
        pos_ += 2;
        DepthGuard g(*this);
        if (isOp(")")) {
            ++pos_;
            return withOver(std::move(e));
        }
        if (isOp("*")) {
            ++pos_;
            e->star = true;
            expectOp(")");
            return withOver(std::move(e));
        }
        if (acceptKw("distinct")) e->distinct = true;
        else acceptKw("all");
        commaList(e->args, [&] { return parseExpr(); });
        expectOp(")");
        return withOver(std::move(e));
    }

    // A column reference (name, table.name ...) or a schema-qualified function call.
    ExprPtr parseNameRef(int ln) {
        const Token& t = peek();
        auto e = make(ExprKind::Column, ln);
        e->parts.push_back(lex::identName(src_, t));
        ++pos_;
        while (isOp(".")) {
            ++pos_;
            if (isOp(".")) { e->parts.emplace_back(); continue; }
            if (isOp("*")) { --pos_; break; }  // t.* handled by the select list
            e->parts.push_back(anyName());
        }
        if (e->parts.size() > 4) failAt(pos_ - 1);
        // schema-qualified function call: dbo.f(...)
        if (isOp("(") && e->parts.size() == 2) {
            auto c = make(ExprKind::Call, ln);
            c->op = lex::lower(e->parts[1]);
            ++pos_;
            if (!isOp(")")) {
                commaList(c->args, [&] { return parseExpr(); });
            }
            expectOp(")");
            return c;
        }
        return e;
    }

    // expression [ASC | DESC] of a window's or WITHIN GROUP's ORDER BY
    std::pair<ExprPtr, bool> windowOrderItem() {
        auto x = parseExpr();
        bool desc = acceptKw("desc");
        if (!desc) acceptKw("asc");
        return {std::move(x), desc};
    }

    ExprPtr withOver(ExprPtr e) {
        if (isKw("within") && isKw("group", 1) && isOp("(", 2)) {
            pos_ += 3;
            auto w = std::make_unique<Window>();
            if (!(isKw("order") && isKw("by", 1))) failAt(pos_);
            pos_ += 2;
            commaList(w->order, [&] { return windowOrderItem(); });
            expectOp(")");
            e->within = std::move(w);
        }
        if (!isKw("over")) return e;
        ++pos_;
        expectOp("(");
        auto w = std::make_unique<Window>();
        if (isKw("partition") && isKw("by", 1)) {
            pos_ += 2;
            commaList(w->partition, [&] { return parseExpr(); });
        }
        if (isKw("order") && isKw("by", 1)) {
            pos_ += 2;
            commaList(w->order, [&] { return windowOrderItem(); });
        }
        if (isKw("rows") || isKw("range")) w->frame = windowFrame();
        expectOp(")");
        e->over = std::move(w);
        return e;
    }

    // ROWS|RANGE { bound | BETWEEN bound AND bound }, bound: UNBOUNDED PRECEDING|FOLLOWING,
    // CURRENT ROW, n PRECEDING|FOLLOWING (n an integer written in the text)
    std::string windowFrame() {
        std::string f = isKw("rows") ? "ROWS " : "RANGE ";
        ++pos_;
        auto bound = [&] {
            if (acceptKw("unbounded")) {
                if (acceptKw("preceding")) return std::string("UNBOUNDED PRECEDING");
                if (acceptKw("following")) return std::string("UNBOUNDED FOLLOWING");
                failAt(pos_);
            }
            if (acceptKw("current")) {
                if (!acceptKw("row")) failAt(pos_);
                return std::string("CURRENT ROW");
            }
            std::string n = std::to_string(integerToken());
            if (acceptKw("preceding")) return n + " PRECEDING";
            if (acceptKw("following")) return n + " FOLLOWING";
            failAt(pos_);
        };
        if (acceptKw("between")) {
            f += "BETWEEN " + bound();
            if (!acceptKw("and")) failAt(pos_);
            f += " AND " + bound();
        } else {
            f += bound();
        }
        return f;
    }

    SqlType parseTypeForCast() {
        // CAST(x AS varchar) without a length is varchar(30).
        std::size_t at = pos_;
        SqlType ty = parseType();
        bool hadLength = pos_ - at > 1;
        if (!hadLength && ty.isCharacter() && ty.id != TypeId::Text && ty.id != TypeId::NText) ty.length = 30;
        if (!hadLength && (ty.id == TypeId::Binary || ty.id == TypeId::VarBinary)) ty.length = 30;
        return ty;
    }

    ExprPtr parseCase() {
        DepthGuard g(*this);
        auto e = make(ExprKind::Case, line());
        ++pos_;
        if (!isKw("when")) {
            e->hasOperand = true;
            e->args.push_back(parseExpr());
        }
        if (!isKw("when")) fail();
        while (acceptKw("when")) {
            e->args.push_back(parseExpr());
            expectKw("then");
            e->args.push_back(parseExpr());
        }
        if (acceptKw("else")) {
            e->hasElse = true;
            e->args.push_back(parseExpr());
        }
        expectKw("end");
        return e;
    }

    // ---- SELECT ----
    // OPTION (hint, ...) after a query: MAXRECURSION n is kept, other hints are
    // accepted and have no effect here.
    void parseQueryOptions(Select& sel) {
        if (!isKw("option") || !isOp("(", 1)) return;
        pos_ += 2;
        do {
            if (peek().kind == Tok::Ident && lex::iequals(text(peek()), "maxrecursion")) {
                ++pos_;
                sel.maxRecursion = parsePrimary();
                continue;
            }
            int depth = 0;
            while (peek().kind != Tok::End) {
                if (isOp("(")) ++depth;
                else if (isOp(")")) { if (depth == 0) break; --depth; }
                else if (isOp(",") && depth == 0) break;
                ++pos_;
            }
        } while (acceptOp(","));
        expectOp(")");
    }

    // Inside CREATE PROCEDURE/FUNCTION/TRIGGER (RETURN may give a value there).
    int moduleDepth_ = 0;
    bool returnsTable_ = false;  // in the body of a function that returns a table variable
    int whileDepth_ = 0;
    std::set<std::string> labels_;                       // labels of the batch (lower case)
    std::vector<std::pair<std::string, std::size_t>> gotos_;  // GOTO targets and their tokens

    // WHERE of UPDATE and DELETE: a condition, or CURRENT OF [GLOBAL] cursor or
    // @cursor_variable (the row the cursor stands on)
    void whereOfDml(Stmt& s) {
        if (isKw("current") && isKw("of", 1)) {
            pos_ += 2;
            s.currentOf = cursorName();
            return;
        }
        s.where = parseExpr();
    }

    // An error the server finds while compiling the batch: nothing of it runs.
    [[noreturn]] void compileError(int number, std::initializer_list<std::string_view> args, std::size_t at) {
        Message m = qmError(number, args);
        m.line = static_cast<int>(toks_[std::min(at, toks_.size() - 1)].line);
        throw SyntaxError{m};
    }
    struct ModuleScope {
        int& depth;
        explicit ModuleScope(int& d) : depth(d) { ++depth; }
        ~ModuleScope() { --depth; }
    };

    SelectPtr parseSelect() {
        DepthGuard g(*this);
        SelectPtr head;
        if (isOp("(")) {
            ++pos_;
            head = parseSelect();
            expectOp(")");
        } else {
            head = parseSelectCore();
        }
        Select* last = head.get();
        while (isKw("union") || isKw("except") || isKw("intersect")) {
            std::string op = lex::lower(text(peek()));
            ++pos_;
            if (op == "union" && acceptKw("all")) op = "union all";
            SelectPtr next;
            if (isOp("(")) {
                ++pos_;
                next = parseSelect();
                expectOp(")");
            } else {
                next = parseSelectCore();
            }
            last->setOp = op;
            last->setNext = std::move(next);
            last = last->setNext.get();
        }
        if (isKw("order") && isKw("by", 1)) {
            pos_ += 2;
            // literals here may be column positions: they shape the plan
            struct ListDepth { int& d; explicit ListDepth(int& x) : d(x) { ++d; } ~ListDepth() { --d; } } ld(selectListDepth_);
            do {
                OrderItem item;
                item.expr = parseExpr();
                if (acceptKw("desc")) item.desc = true;
                else acceptKw("asc");
                head->orderBy.push_back(std::move(item));
            } while (acceptOp(","));
            if (acceptKw("offset")) {
                head->offset = parseAdditive();
                if (!acceptKw("rows")) expectKw("row");
                if (acceptKw("fetch")) {
                    if (!acceptKw("next")) expectKw("first");
                    head->fetch = parseAdditive();
                    if (!acceptKw("rows")) expectKw("row");
                    expectKw("only");
                }
            }
        }
        if (isKw("for") && isKw("xml", 1)) parseForXml(*head);
        return head;
    }

    // FOR XML PATH[('element')]: the rows as one string (the element's literal shapes the plan)
    void parseForXml(Select& sel) {
        std::size_t at = pos_;
        pos_ += 2;
        if (!acceptKw("path")) compileError(40517, {"FOR XML RAW/AUTO/EXPLICIT"}, at);
        sel.forXml = true;
        if (acceptOp("(")) {
            const Token& t = peek();
            if (t.kind != Tok::String && t.kind != Tok::NString) fail();
            sel.forXmlSlot = slotOf_[pos_];
            if (sel.forXmlSlot >= 0) batch_->structuralSlots.push_back(sel.forXmlSlot);
            ++pos_;
            expectOp(")");
        }
        if (isOp(",")) compileError(40517, {"FOR XML PATH 的 TYPE/ROOT/ELEMENTS 选项"}, at);
    }

    SelectPtr parseSelectCore() {
        auto s = std::make_unique<Select>();
        s->line = line();
        expectKw("select");
        if (acceptKw("distinct")) s->distinct = true;
        else acceptKw("all");
        if (acceptKw("top")) {
            s->top = parsePrimary();  // a number, or an expression or subquery in parentheses
            if (acceptKw("percent")) s->topPercent = true;
            s->withTies = acceptKw("with") && acceptKw("ties");
        }
        ++selectListDepth_;
        commaList(s->items, [&] { return parseSelectItem(); });
        --selectListDepth_;
        if (acceptKw("into")) s->into = qualifiedName();
        if (acceptKw("from")) {
            commaList(s->from, [&] { return parseTableSource(); });
        }
        if (acceptKw("where")) s->where = parseCondition();
        if (isKw("group") && isKw("by", 1)) {
            pos_ += 2;
            commaList(s->groupBy, [&] { return parseExpr(); });
        }
        if (acceptKw("having")) s->having = parseCondition();
        return s;
    }

    SelectItem parseSelectItem() {
        SelectItem item;
        if (isOp("*")) {
            ++pos_;
            item.star = true;
            return item;
        }
        // qualifier.*
        {
            std::size_t k = 0;
            while (isName(peek(k)) && isOp(".", k + 1)) k += 2;
            if (k > 0 && isOp("*", k)) {
                while (!isOp("*")) {
                    item.starQualifier.push_back(lex::identName(src_, peek()));
                    pos_ += 2;
                }
                ++pos_;
                item.star = true;
                return item;
            }
        }
        // @v = expr, @v += expr ...
        if (peek().kind == Tok::Variable && isAssignOp(1)) {
            std::string_view op = text(peek(1));
            item.assignVar = lex::lower(text(peek()));
            int ln = line();
            pos_ += 2;
            --selectListDepth_;
            auto value = parseValue();
            ++selectListDepth_;
            item.expr = compound(op, variableRef(item.assignVar, ln), std::move(value));
            return item;
        }
        // alias = expr
        if ((isName(peek()) || peek().kind == Tok::String) && isOp("=", 1)) {
            item.alias = peek().kind == Tok::String ? lex::stringValue(src_, peek()) : lex::identName(src_, peek());
            item.hasAlias = true;
            pos_ += 2;
            item.expr = parseValue();
            return item;
        }
        item.expr = parseValue();
        if (acceptKw("as")) {
            if (peek().kind == Tok::String) {
                item.alias = lex::stringValue(src_, peek());
                ++pos_;
            } else {
                item.alias = anyName();
            }
            item.hasAlias = true;
        } else if (isName(peek())) {
            item.alias = name();
            item.hasAlias = true;
        } else if (peek().kind == Tok::String) {
            item.alias = lex::stringValue(src_, peek());
            ++pos_;
            item.hasAlias = true;
        }
        return item;
    }

    bool atPivot() const { return (isKw("pivot") || isKw("unpivot")) && isOp("(", 1); }

    std::string optionalAlias() {
        if (atPivot()) return {};
        if (acceptKw("as")) return anyName();
        if (isName(peek())) return name();
        return {};
    }

    void skipTableHints() {
        if (isKw("with") && isOp("(", 1)) {
            pos_ += 2;
            int depth = 1;
            while (depth > 0 && peek().kind != Tok::End) {
                if (isOp("(")) ++depth;
                if (isOp(")")) --depth;
                ++pos_;
            }
        }
    }

    TableRefPtr parsePrimarySource() {
        DepthGuard g(*this);
        auto r = std::make_unique<TableRef>();
        r->line = line();
        if (isOp("(")) {
            if (isKw("values", 1)) {
                pos_ += 2;
                parseValuesSource(*r);
                return r;
            }
            if (isKw("select", 1) || isOp("(", 1)) {
                std::size_t save = pos_;
                ++pos_;
                if (isKw("select")) {
                    r->kind = TableRef::Derived;
                    r->select = parseSelect();
                    expectOp(")");
                    r->alias = optionalAlias();
                    if (r->alias.empty()) fail();
                    parseDerivedColumns(*r);
                    return r;
                }
                pos_ = save;
            }
            ++pos_;
            auto inner = parseTableSource();
            expectOp(")");
            return inner;
        }
        r->kind = TableRef::Named;
        r->parts = qualifiedName();
        if (isOp("(") && !isOldStyleHint()) {
            // a table-valued function: name (arguments) [[AS] alias [(columns)]]
            r->kind = TableRef::Function;
            ++pos_;
            if (!isOp(")")) commaList(r->args, [&] { return parseExpr(); });
            expectOp(")");
            r->alias = optionalAlias();
            if (!r->alias.empty()) parseDerivedColumns(*r);
            return r;
        }
        r->alias = optionalAlias();
        skipTableHints();
        if (isOldStyleHint()) pos_ += 3;
        return r;
    }

    // table (NOLOCK) and the like: a hint without WITH
    bool isOldStyleHint() const {
        return isOp("(") && peek(1).kind == Tok::Ident && isOp(")", 2) &&
               (isKw("nolock", 1) || isKw("readpast", 1) || isKw("updlock", 1) || isKw("holdlock", 1) ||
                isKw("tablock", 1));
    }

    // source PIVOT (aggregate(value column) FOR pivot column IN ([v1], ...)) [AS] alias
    // source UNPIVOT (value column FOR name column IN (c1, ...)) [AS] alias
    TableRefPtr parsePivot(TableRefPtr source) {
        auto r = std::make_unique<TableRef>();
        r->line = line();
        r->kind = isKw("pivot") ? TableRef::Pivot : TableRef::Unpivot;
        pos_ += 2;
        if (r->kind == TableRef::Pivot) {
            r->on = parseExpr();
            if (r->on->kind != ExprKind::Call || r->on->args.size() != 1 || r->on->star || r->on->over ||
                r->on->args[0]->kind != ExprKind::Column)
                fail();
            expectKw("for");
            r->parts = qualifiedName();
        } else {
            r->parts.push_back(anyName());
            expectKw("for");
            r->parts.push_back(anyName());
        }
        expectKw("in");
        r->columns = nameList();
        expectOp(")");
        r->alias = optionalAlias();
        if (r->alias.empty()) fail();
        r->left = std::move(source);
        return r;
    }

    TableRefPtr parseTableSource() {
        auto left = parsePrimarySource();
        while (true) {
            std::string type;
            int ln = line();
            if (atPivot()) {
                left = parsePivot(std::move(left));
                continue;
            }
            if (acceptKw("join")) type = "inner";
            else if (isKw("inner") && isKw("join", 1)) { pos_ += 2; type = "inner"; }
            else if (isKw("cross") && isKw("join", 1)) { pos_ += 2; type = "cross"; }
            else if ((isKw("cross") || isKw("outer")) && isKw("apply", 1)) {
                type = isKw("cross") ? "cross apply" : "outer apply";
                pos_ += 2;
            }
            else if (isKw("left") || isKw("right") || isKw("full")) {
                type = lex::lower(text(peek()));
                ++pos_;
                acceptKw("outer");
                expectKw("join");
            } else break;
            auto j = std::make_unique<TableRef>();
            j->kind = TableRef::Join;
            j->line = ln;
            j->joinType = type;
            j->left = std::move(left);
            j->right = parsePrimarySource();
            if (type != "cross" && type != "cross apply" && type != "outer apply") {
                expectKw("on");
                j->on = parseCondition();
            }
            left = std::move(j);
        }
        return left;
    }

    // ---- statements ----
    StmtPtr newStmt(StmtKind k, std::size_t startTok) {
        auto s = std::make_unique<Stmt>();
        s->kind = k;
        s->line = static_cast<int>(toks_[startTok].line);
        s->textBegin = toks_[startTok].begin;
        return s;
    }
    void finish(Stmt& s) {
        std::size_t last = pos_ > 0 ? pos_ - 1 : 0;
        s.textEnd = toks_[last].begin + toks_[last].length;
    }

    StmtPtr parseStatement(bool firstInBatch) {
        DepthGuard g(*this);
        std::size_t start = pos_;
        StmtPtr s = parseStatementInner(firstInBatch);
        if (s->textBegin == 0 && start > 0) s->textBegin = toks_[start].begin;
        if (s->textEnd == 0) finish(*s);
        return s;
    }

    StmtPtr parseStatementInner(bool firstInBatch) {
        std::size_t start = pos_;
        const Token& t = peek();
        if ((t.kind == Tok::Op && text(t) == "(") || isKw("select")) {
            auto s = newStmt(StmtKind::Select, start);
            s->select = parseSelect();
            parseQueryOptions(*s->select);
            return s;
        }
        if (t.kind != Tok::Ident) {
            if (firstInBatch && t.kind == Tok::QuotedIdent) return parseExecBody(start);
            fail();
        }
        std::string kw = lex::lower(text(t));
        if (kw == "with") return parseWith(start);
        if (kw == "throw") return parseThrow(start);
        if (kw == "open" || kw == "close" || kw == "deallocate") return parseCursorState(kw, start);
        if (kw == "fetch") return parseFetch(start);
        if (kw == "merge") return parseMerge();
        if (kw == "waitfor") return parseWaitfor(start);
        if (kw == "insert") return parseInsert();
        if (kw == "update") return parseUpdate();
        if (kw == "delete") return parseDelete();
        if (kw == "create") return parseCreate(firstInBatch);
        if (kw == "alter") return parseAlter(firstInBatch, start);
        if (kw == "drop") return parseDrop();
        if (kw == "exec" || kw == "execute") return parseExec(start);
        if (kw == "declare") return parseDeclare();
        if (kw == "set") return parseSet();
        if (kw == "if") return parseIf(start);
        if (kw == "while") return parseWhile(start);
        if (kw == "begin") return parseBegin(start);
        if (kw == "commit" || kw == "rollback") return parseCommit(kw, start);
        if (kw == "save") {
            auto s = newStmt(StmtKind::SaveTran, start);
            ++pos_;
            if (!acceptKw("tran")) expectKw("transaction");
            s->name = name();
            return s;
        }
        if (kw == "print") {
            auto s = newStmt(StmtKind::Print, start);
            ++pos_;
            s->expr = parseValue();
            return s;
        }
        if (kw == "return") return parseReturn(start);
        if (kw == "break" || kw == "continue") {
            if (whileDepth_ == 0) compileError(kw == "break" ? 135 : 136, {}, start);
            ++pos_;
            return newStmt(kw == "break" ? StmtKind::Break : StmtKind::Continue, start);
        }
        if (kw == "goto") return parseGoto(start);
        if (isName(t) && isOp(":", 1)) return parseLabel(start);
        if (kw == "use") {
            auto s = newStmt(StmtKind::Use, start);
            ++pos_;
            s->name = name();
            return s;
        }
        if (kw == "truncate") {
            auto s = newStmt(StmtKind::Truncate, start);
            ++pos_;
            expectKw("table");
            s->target = qualifiedName();
            return s;
        }
        if (kw == "raiserror") return parseRaiserror(start);
        if (firstInBatch && !lex::isReserved(kw)) return parseExecBody(start);
        fail();
    }

    // Statements up to END (then END TRY / END CATCH when a word is given), past it.
    void statementsUntil(std::vector<StmtPtr>& body, std::string_view word) {
        while (true) {
            while (isOp(";")) ++pos_;
            if (word.empty() ? acceptKw("end") : isKw("end") && isKw(word, 1)) break;
            if (peek().kind == Tok::End) fail();
            body.push_back(parseStatement(false));
        }
        if (!word.empty()) pos_ += 2;
    }

    // WITH common tables SELECT ...
    StmtPtr parseWith(std::size_t start) {
        ++pos_;
        std::vector<CommonTable> ctes = parseCommonTables();
        if (isKw("merge")) {
            auto s = parseMerge();
            s->merge->with = std::move(ctes);
            return s;
        }
        if (!isKw("select")) fail();
        auto s = newStmt(StmtKind::Select, start);
        s->select = parseSelect();
        s->select->with = std::move(ctes);
        parseQueryOptions(*s->select);
        return s;
    }

    // name [(columns)] AS (query), ... after WITH
    std::vector<CommonTable> parseCommonTables() {
        std::vector<CommonTable> ctes;
        do {
            CommonTable c;
            c.name = name();
            if (acceptOp("(")) {
                commaList(c.columns, [&] { return anyName(); });
                expectOp(")");
            }
            expectKw("as");
            expectOp("(");
            c.select = parseSelect();
            expectOp(")");
            ctes.push_back(std::move(c));
        } while (acceptOp(","));
        return ctes;
    }

    StmtPtr parseThrow(std::size_t start) {
        auto s = newStmt(StmtKind::Throw, start);
        ++pos_;
        if (startsExpression()) {
            for (int i = 0; i < 3; ++i) {
                if (i) expectOp(",");
                s->args.emplace_back();
                s->args.back().value = parseExpr();
            }
        }
        return s;
    }

    // OPEN / CLOSE / DEALLOCATE cursor
    StmtPtr parseCursorState(const std::string& kw, std::size_t start) {
        auto s = newStmt(kw == "open" ? StmtKind::OpenCursor : kw == "close" ? StmtKind::CloseCursor
                                                                             : StmtKind::DeallocateCursor, start);
        ++pos_;
        s->name = cursorName();
        return s;
    }

    // [GLOBAL] name, or a cursor variable (lower case, with its @)
    std::string cursorName() {
        if (peek().kind == Tok::Variable) return variableName();
        if (isKw("global") && (peek(1).kind == Tok::Ident || peek(1).kind == Tok::QuotedIdent)) ++pos_;
        return lex::lower(anyName());
    }

    StmtPtr parseFetch(std::size_t start) {
        auto s = newStmt(StmtKind::FetchCursor, start);
        ++pos_;
        // the orientation in op (NEXT when none is given); ABSOLUTE and RELATIVE take expr
        s->op = "next";
        if (acceptKw("next") || acceptKw("prior") || acceptKw("first") || acceptKw("last")) {
            s->op = lex::lower(text(toks_[pos_ - 1]));
        } else if (acceptKw("absolute") || acceptKw("relative")) {
            s->op = lex::lower(text(toks_[pos_ - 1]));
            s->expr = parseUnary();
        }
        acceptKw("from");
        s->name = cursorName();
        if (acceptKw("into")) {
            do {
                SetItem it;
                it.variable = variableName();
                s->sets.push_back(std::move(it));
            } while (acceptOp(","));
        }
        return s;
    }

    // WAITFOR DELAY 'hh:mm:ss' | TIME 'hh:mm:ss': name says which
    StmtPtr parseWaitfor(std::size_t start) {
        auto s = newStmt(StmtKind::Waitfor, start);
        ++pos_;
        if (acceptKw("delay")) s->name = "delay";
        else if (acceptKw("time")) s->name = "time";
        else compileError(40517, {"WAITFOR"}, start);
        s->expr = parsePrimary();
        return s;
    }

    StmtPtr parseAlter(bool firstInBatch, std::size_t start) {
        if (isKw("table", 1)) {
            pos_ += 2;
            batch_->cacheable = false;
            return parseAlterTable(start);
        }
        // ALTER PROCEDURE / VIEW / TRIGGER / FUNCTION: a new definition for an existing module
        auto s = parseCreate(firstInBatch);
        s->replace = Replace::Alter;
        return s;
    }

    StmtPtr parseExec(std::size_t start) {
        ++pos_;
        if (isOp("(")) {
            auto s = newStmt(StmtKind::ExecString, start);
            ++pos_;
            s->expr = parseExpr();
            expectOp(")");
            return s;
        }
        return parseExecBody(start);
    }

    StmtPtr parseIf(std::size_t start) {
        auto s = newStmt(StmtKind::If, start);
        ++pos_;
        s->expr = parseCondition();
        s->thenStmt = parseStatement(false);
        while (isOp(";")) ++pos_;
        if (acceptKw("else")) s->elseStmt = parseStatement(false);
        return s;
    }

    StmtPtr parseWhile(std::size_t start) {
        auto s = newStmt(StmtKind::While, start);
        ++pos_;
        s->expr = parseCondition();
        ++whileDepth_;
        s->thenStmt = parseStatement(false);
        --whileDepth_;
        return s;
    }

    // BEGIN TRAN, BEGIN TRY ... END CATCH, BEGIN ... END
    StmtPtr parseBegin(std::size_t start) {
        ++pos_;
        if (acceptKw("tran") || acceptKw("transaction")) {
            auto s = newStmt(StmtKind::BeginTran, start);
            if (isName(peek()) && !isKw("with")) ++pos_;
            return s;
        }
        if (isKw("try")) {
            ++pos_;
            auto s = newStmt(StmtKind::TryCatch, start);
            statementsUntil(s->body, "try");
            while (isOp(";")) ++pos_;
            expectKw("begin");
            expectKw("catch");
            statementsUntil(s->catchBody, "catch");
            return s;
        }
        if (isKw("catch")) fail();
        auto s = newStmt(StmtKind::Block, start);
        statementsUntil(s->body, "");
        return s;
    }

    StmtPtr parseCommit(const std::string& kw, std::size_t start) {
        auto s = newStmt(kw == "commit" ? StmtKind::Commit : StmtKind::Rollback, start);
        ++pos_;
        if (acceptKw("tran") || acceptKw("transaction") || acceptKw("work")) {
            if (isName(peek())) {
                s->name = name();
            }
        }
        return s;
    }

    StmtPtr parseReturn(std::size_t start) {
        auto s = newStmt(StmtKind::Return, start);
        ++pos_;
        if (startsExpression()) {
            // a value is returned only by procedures and functions
            if (moduleDepth_ == 0 || returnsTable_) {
                Message m = qmError(178);
                m.line = static_cast<int>(toks_[start].line);
                throw SyntaxError{m};
            }
            s->expr = parseValue();
        }
        return s;
    }

    StmtPtr parseGoto(std::size_t start) {
        auto s = newStmt(StmtKind::Goto, start);
        ++pos_;
        std::string spelled = anyName();
        s->name = lex::lower(spelled);
        gotos_.emplace_back(spelled, start);
        return s;
    }

    // label:
    StmtPtr parseLabel(std::size_t start) {
        auto s = newStmt(StmtKind::Label, start);
        std::string spelled = name();
        s->name = lex::lower(spelled);
        ++pos_;
        if (!labels_.insert(s->name).second) compileError(132, {spelled}, start);
        return s;
    }

    StmtPtr parseRaiserror(std::size_t start) {
        auto s = newStmt(StmtKind::Raiserror, start);
        ++pos_;
        expectOp("(");
        do {
            s->args.emplace_back();
            s->args.back().value = parseExpr();
        } while (acceptOp(","));
        expectOp(")");
        if (acceptKw("with")) {
            do { anyName(); } while (acceptOp(","));
        }
        return s;
    }

    bool startsExpression() const {
        const Token& t = peek();
        switch (t.kind) {
        case Tok::String: case Tok::NString: case Tok::Integer: case Tok::Decimal: case Tok::Float:
        case Tok::Variable: case Tok::GlobalVar: case Tok::Binary:
            return true;
        case Tok::Op:
            return text(t) == "(" || text(t) == "-" || text(t) == "+" || text(t) == "~";
        case Tok::Ident:
            return lex::iequals(text(t), "null") || lex::iequals(text(t), "case") ||
                   (!lex::isReserved(text(t)) && isOp("(", 1));
        default:
            return false;
        }
    }

    // OUTPUT items [INTO target [(columns)]] of a data change
    void parseOutput(Stmt& s) {
        if (!acceptKw("output")) return;
        ++selectListDepth_;
        do {
            s.output.push_back(parseSelectItem());
            if (!s.output.back().assignVar.empty()) fail();
        } while (acceptOp(","));
        --selectListDepth_;
        if (acceptKw("into")) {
            s.outputInto = qualifiedName();
            if (isOp("(") && !isKw("select", 1)) {
                ++pos_;
                commaList(s.outputColumns, [&] { return anyName(); });
                expectOp(")");
            }
        }
    }

    StmtPtr parseInsert() {
        auto s = newStmt(StmtKind::Insert, pos_);
        ++pos_;
        parseDmlTop(*s);  // limits the rows inserted
        acceptKw("into");
        s->target = qualifiedName();
        skipTableHints();
        if (isOp("(") && !isKw("select", 1)) {
            ++pos_;
            commaList(s->columns, [&] { return anyName(); });
            expectOp(")");
        }
        parseOutput(*s);
        if (acceptKw("values")) {
            do {
                s->values.push_back(exprRow());
                if (s->values.size() > 1000) {  // the server's limit, checked before reading on
                    Message m = qmError(10738);
                    m.line = static_cast<int>(peek().line);
                    throw SyntaxError{m};
                }
            } while (acceptOp(","));
        } else if (isKw("select") || isOp("(")) {
            s->select = parseSelect();
        } else if (s->top) {
            fail();
        } else if (isKw("default") && isKw("values", 1)) {
            pos_ += 2;
            s->defaultValues = true;
        } else if (isKw("exec") || isKw("execute")) {
            std::size_t st = pos_;
            ++pos_;
            if (isOp("(")) {
                auto e = newStmt(StmtKind::ExecString, st);
                ++pos_;
                e->expr = parseExpr();
                expectOp(")");
                s->execSource = std::move(e);
            } else {
                s->execSource = parseExecBody(st);
            }
        } else {
            fail();
        }
        return s;
    }

    // TOP (n) [PERCENT] of INSERT, UPDATE and DELETE: the parentheses are required there
    void parseDmlTop(Stmt& s) {
        if (!acceptKw("top")) return;
        if (!isOp("(")) fail();
        s.top = parsePrimary();  // an expression or a subquery
        s.topPercent = acceptKw("percent");
    }

    // [FROM table_source, ...] [WHERE condition] of UPDATE and DELETE
    void parseDmlFromWhere(Stmt& s) {
        if (acceptKw("from")) commaList(s.from, [&] { return parseTableSource(); });
        if (acceptKw("where")) whereOfDml(s);
    }

    StmtPtr parseUpdate() {
        auto s = newStmt(StmtKind::Update, pos_);
        ++pos_;
        parseDmlTop(*s);
        s->target = qualifiedName();
        skipTableHints();
        expectKw("set");
        commaList(s->sets, [&] { return parseSetItem(); });
        parseOutput(*s);
        parseDmlFromWhere(*s);
        return s;
    }

    // column = value, @v = value or @v = column = value of UPDATE ... SET
    SetItem parseSetItem() {
        SetItem item;
        int ln = line();
        if (peek().kind == Tok::Variable) {
            item.variable = variableName();
            // SET @v = col = expr: the column takes expr, the variable its new value
            if (isOp("=") && isName(peek(1)) && isAssignOp(2)) {
                ++pos_;
                item.column.push_back(name());
            }
        } else {
            item.column = qualifiedName();
        }
        if (!isAssignOp()) fail();
        std::string_view o = text(peek());
        ++pos_;
        item.value = parseValue();
        if (o != "=") {
            ExprPtr target;
            if (!item.column.empty()) {
                target = make(ExprKind::Column, ln);
                target->parts = item.column;
            } else {
                target = variableRef(item.variable, ln);
            }
            item.value = compound(o, std::move(target), std::move(item.value));
        }
        return item;
    }

    // (VALUES (a, b), (c, d)) [AS] alias (columns): the "(VALUES" is read
    void parseValuesSource(TableRef& r) {
        r.kind = TableRef::Values;
        commaList(r.rows, [&] { return exprRow(); });
        expectOp(")");
        r.alias = optionalAlias();
        if (r.alias.empty()) fail();
        parseDerivedColumns(r);
    }

    // alias (a, b, ...) after a derived table or table constructor
    void parseDerivedColumns(TableRef& r) {
        if (isOp("(")) r.columns = nameList();
    }

    // (expression, expression, ...): a row of VALUES
    std::vector<ExprPtr> exprRow() {
        std::vector<ExprPtr> row;
        expectOp("(");
        commaList(row, [&] { return parseValue(); });
        expectOp(")");
        return row;
    }

    // (a, b, ...)
    std::vector<std::string> nameList() {
        std::vector<std::string> names;
        expectOp("(");
        commaList(names, [&] { return anyName(); });
        expectOp(")");
        return names;
    }

    // [WITH ...] MERGE [INTO] target [[AS] alias] USING source ON condition
    // WHEN [NOT] MATCHED [BY TARGET | BY SOURCE] [AND condition] THEN action ... [OUTPUT ...];
    StmtPtr parseMerge() {
        auto s = newStmt(StmtKind::Merge, pos_);
        ++pos_;
        s->merge = std::make_unique<MergeSpec>();
        MergeSpec& m = *s->merge;
        parseDmlTop(*s);
        acceptKw("into");
        s->target = qualifiedName();
        skipTableHints();
        if (!isKw("using")) m.targetAlias = optionalAlias();
        expectKw("using");
        m.source = parseTableSource();
        expectKw("on");
        m.on = parseCondition();
        while (isKw("when")) {
            std::size_t at = pos_++;
            MergeClause c;
            c.line = line();
            if (!acceptKw("matched")) {
                expectKw("not");
                expectKw("matched");
                c.when = MergeClause::NotMatchedByTarget;
                if (acceptKw("by")) {
                    if (acceptKw("source")) c.when = MergeClause::NotMatchedBySource;
                    else expectKw("target");
                }
            }
            if (acceptKw("and")) c.condition = parseCondition();
            expectKw("then");
            const char* clause = c.when == MergeClause::Matched ? "WHEN MATCHED"
                                 : c.when == MergeClause::NotMatchedBySource ? "WHEN NOT MATCHED BY SOURCE"
                                                                             : "WHEN NOT MATCHED";
            if (c.when == MergeClause::NotMatchedByTarget) {
                if (isKw("update") || isKw("delete"))
                    compileError(10710, {isKw("update") ? "UPDATE" : "DELETE", clause}, pos_);
                expectKw("insert");
                c.action = 'I';
                if (isOp("(")) c.columns = nameList();
                if (isKw("default") && isKw("values", 1)) {
                    pos_ += 2;
                    c.defaultValues = true;
                } else {
                    expectKw("values");
                    c.values = exprRow();
                }
            } else if (acceptKw("update")) {
                c.action = 'U';
                expectKw("set");
                do {
                    c.sets.push_back(parseSetItem());
                    if (!c.sets.back().variable.empty()) fail();
                } while (acceptOp(","));
            } else if (acceptKw("delete")) {
                c.action = 'D';
            } else {
                if (isKw("insert")) compileError(10711, {"INSERT", clause}, pos_);
                fail();
            }
            // at most two WHEN MATCHED (and two BY SOURCE) clauses, one of each action, the first
            // of two with a condition; one WHEN NOT MATCHED
            for (const auto& other : m.clauses) {
                if (other.when != c.when) continue;
                if (other.action == c.action || c.when == MergeClause::NotMatchedByTarget)
                    compileError(10714, {clause, c.action == 'U' ? "UPDATE" : c.action == 'D' ? "DELETE" : "INSERT"}, at);
                if (!other.condition) compileError(10712, {clause}, at);
            }
            m.clauses.push_back(std::move(c));
        }
        if (m.clauses.empty()) fail();
        parseOutput(*s);
        if (!isOp(";")) compileError(10713, {}, pos_ < toks_.size() ? pos_ : toks_.size() - 1);
        return s;
    }

    StmtPtr parseDelete() {
        auto s = newStmt(StmtKind::Delete, pos_);
        ++pos_;
        parseDmlTop(*s);
        acceptKw("from");
        s->target = qualifiedName();
        skipTableHints();
        parseOutput(*s);
        parseDmlFromWhere(*s);
        return s;
    }

    StmtPtr parseExecBody(std::size_t start) {
        auto s = newStmt(StmtKind::Exec, start);
        if (peek().kind == Tok::Variable && isOp("=", 1)) {
            s->returnVar = variableName();
            ++pos_;
        }
        s->target = qualifiedName();
        if (peek().kind == Tok::End || isOp(";")) return s;
        if (!startsArgument()) return s;
        do {
            ExecArg a;
            if (peek().kind == Tok::Variable && isOp("=", 1)) {
                a.name = variableName();
                ++pos_;
            }
            if (isKw("default")) {
                ++pos_;
                a.isDefault = true;
            } else if (peek().kind == Tok::Ident && !lex::iequals(text(peek()), "null") && !isOp("(", 1) &&
                       !lex::isReserved(text(peek()))) {
                a.isBareWord = true;
                a.bareWord = std::string(text(peek()));
                ++pos_;
            } else if (peek().kind == Tok::QuotedIdent) {
                a.isBareWord = true;
                a.bareWord = lex::identName(src_, peek());
                ++pos_;
            } else {
                a.value = parseAdditive();
            }
            if (acceptKw("output") || acceptKw("out")) a.output = true;
            s->args.push_back(std::move(a));
        } while (acceptOp(","));
        return s;
    }
    bool startsArgument() const {
        const Token& t = peek();
        if (t.kind == Tok::Ident) return !lex::isReserved(text(t)) || lex::iequals(text(t), "null") ||
                                         lex::iequals(text(t), "default");
        return startsExpression() || t.kind == Tok::QuotedIdent;
    }

    StmtPtr parseDeclare() {
        std::size_t start = pos_;
        ++pos_;
        if (peek().kind == Tok::Ident && !isOp("=", 1)) {
            // DECLARE name [options] CURSOR [options] FOR select
            auto s = newStmt(StmtKind::DeclareCursor, start);
            s->name = lex::lower(anyName());
            parseCursorDefinition(*s);
            return s;
        }
        return parseDeclareVariables(start);
    }

    // [options] CURSOR [options] FOR select [FOR READ ONLY | FOR UPDATE [OF columns]]
    // of DECLARE cursor and SET @variable = CURSOR
    void parseCursorDefinition(Stmt& s) {
        // on: a scrollable cursor (SCROLL, or STATIC / KEYSET / DYNAMIC without FORWARD_ONLY)
        bool forwardOnly = false;
        auto option = [&] {
            std::string_view w = text(peek());
            if (lex::iequals(w, "scroll") || lex::iequals(w, "static") || lex::iequals(w, "keyset") ||
                lex::iequals(w, "dynamic"))
                s.on = true;
            if (lex::iequals(w, "forward_only") || lex::iequals(w, "fast_forward")) forwardOnly = true;
            // a copy no change goes through
            if (lex::iequals(w, "read_only") || lex::iequals(w, "static") || lex::iequals(w, "insensitive") ||
                lex::iequals(w, "fast_forward"))
                s.readOnly = true;
            ++pos_;
        };
        while (!isKw("cursor") && peek().kind == Tok::Ident && !isKw("for")) option();
        expectKw("cursor");
        while (!isKw("for") && peek().kind == Tok::Ident) option();
        if (forwardOnly) s.on = false;
        expectKw("for");
        s.select = parseSelect();
        if (acceptKw("for")) {
            if (acceptKw("read")) {
                expectKw("only");
                s.readOnly = true;
            } else {
                expectKw("update");
                if (acceptKw("of")) do { s.updateOf.push_back(anyName()); } while (acceptOp(","));
            }
        }
    }

    // TABLE (columns and constraints) of a table variable or a function's return table
    void parseTableVariableDef(TableDef& table) {
        expectKw("table");
        expectOp("(");
        do {
            if (isOp(")")) break;
            std::string constraintName;
            if (acceptKw("constraint")) constraintName = name();
            if (parseTableConstraint(table, constraintName, nullptr)) continue;
            table.columns.push_back(parseColumnDef(table));
        } while (acceptOp(","));
        expectOp(")");
        for (auto& c : table.columns)
            if (c.primaryKey) table.primaryKey = {c.name};
    }

    StmtPtr parseDeclareVariables(std::size_t start) {
        if (peek().kind == Tok::Variable && (isKw("table", 1) || (isKw("as", 1) && isKw("table", 2)))) {
            // DECLARE @t TABLE (columns and constraints)
            auto s = newStmt(StmtKind::DeclareTable, start);
            s->target = {variableName()};
            acceptKw("as");
            parseTableVariableDef(s->table);
            return s;
        }
        auto s = newStmt(StmtKind::Declare, start);
        do {
            DeclareItem d;
            d.name = variableName();
            acceptKw("as");
            if (isKw("table")) fail();
            if (acceptKw("cursor")) {
                // a cursor variable (in names): SET @v = CURSOR ... gives it one
                s->names.push_back({d.name});
                continue;
            }
            d.type = parseType();
            if (acceptOp("=")) d.init = parseValue();
            s->decls.push_back(std::move(d));
        } while (acceptOp(","));
        return s;
    }

    StmtPtr parseSet() {
        std::size_t start = pos_;
        ++pos_;
        if (peek().kind == Tok::Variable && isOp("=", 1) && isKw("cursor", 2)) {
            // SET @v = CURSOR ...: a new cursor for the variable
            auto s = newStmt(StmtKind::DeclareCursor, start);
            s->name = variableName();
            ++pos_;
            parseCursorDefinition(*s);
            return s;
        }
        if (peek().kind == Tok::Variable) {
            auto s = newStmt(StmtKind::SetVar, start);
            SetItem item;
            item.variable = variableName();
            if (!isAssignOp()) fail();
            std::string_view o = text(peek());
            item.op = "=";
            ++pos_;
            item.value = compound(o, variableRef(item.variable, s->line), parseValue());
            s->sets.push_back(std::move(item));
            return s;
        }
        auto s = newStmt(StmtKind::SetOption, start);
        s->name = lex::lower(anyName());
        if (s->name == "transaction") {  // SET TRANSACTION ISOLATION LEVEL ...
            while (peek().kind == Tok::Ident && !lex::isReserved(text(peek()))) ++pos_;
            return s;
        }
        if (s->name == "identity_insert") s->target = qualifiedName();
        while (acceptOp(",")) anyName();
        if (acceptKw("on")) s->on = true;
        else if (acceptKw("off")) s->on = false;
        else if (peek().kind == Tok::Ident || peek().kind == Tok::Integer || peek().kind == Tok::Variable) {
            s->expr = parsePrimary();
        } else if (isOp("-") || isOp("+")) {
            s->expr = parseUnary();
        } else fail();
        return s;
    }

    // ---- CREATE / DROP ----
    StmtPtr parseCreate(bool firstInBatch) {
        std::size_t start = pos_;
        ++pos_;
        batch_->cacheable = false;
        if (isKw("or") && isKw("alter", 1)) {  // CREATE OR ALTER
            pos_ += 2;
            auto s = parseCreate2(firstInBatch, start);
            s->replace = Replace::CreateOrAlter;
            return s;
        }
        return parseCreate2(firstInBatch, start);
    }

    StmtPtr parseCreate2(bool firstInBatch, std::size_t start) {
        if (acceptKw("table")) return parseCreateTable(start);
        if (isKw("view") || isKw("procedure") || isKw("proc") || isKw("trigger") || isKw("function")) {
            std::string what = lex::lower(text(peek()));
            if (!firstInBatch) {
                Message m = qmError(111, {what == "view" ? "CREATE VIEW" : what == "trigger" ? "CREATE TRIGGER"
                                          : what == "function" ? "CREATE FUNCTION" : "CREATE/ALTER PROCEDURE"});
                m.line = static_cast<int>(toks_[start].line);
                throw SyntaxError{m};
            }
            ++pos_;
            if (what == "view") return parseCreateView(start);
            if (what == "trigger") return parseCreateTrigger(start);
            if (what == "function") return parseCreateFunction(start);
            return parseCreateProc(start);
        }
        if (acceptKw("database")) {
            auto s = newStmt(StmtKind::CreateDatabase, start);
            s->name = name();
            return s;
        }
        bool unique = acceptKw("unique");
        if (!acceptKw("clustered")) acceptKw("nonclustered");
        if (acceptKw("index")) {
            auto s = newStmt(StmtKind::CreateIndex, start);
            s->on = unique;
            s->name = name();
            expectKw("on");
            s->target = qualifiedName();
            expectOp("(");
            do {
                s->columns.push_back(anyName());
                if (!acceptKw("asc")) acceptKw("desc");
            } while (acceptOp(","));
            expectOp(")");
            return s;
        }
        fail();
    }

    void parseReferences(ForeignKeyDef& fk) {
        auto ref = qualifiedName();
        fk.refTable = ref.back();
        if (acceptOp("(")) {
            commaList(fk.refColumns, [&] { return anyName(); });
            expectOp(")");
        }
        while (isKw("on")) {
            ++pos_;
            bool del = acceptKw("delete");
            if (!del) expectKw("update");
            std::string action;
            if (acceptKw("cascade")) action = "cascade";
            else if (acceptKw("no")) { expectKw("action"); action = "no action"; }
            else if (acceptKw("set")) {
                if (acceptKw("null")) action = "set null";
                else { expectKw("default"); action = "set default"; }
            } else fail();
            (del ? fk.onDelete : fk.onUpdate) = action;
        }
        if (isKw("not") && isKw("for", 1)) { pos_ += 2; anyName(); }
    }

    std::vector<std::string> columnList() {
        std::vector<std::string> cols;
        expectOp("(");
        do {
            cols.push_back(anyName());
            if (!acceptKw("asc")) acceptKw("desc");
        } while (acceptOp(","));
        expectOp(")");
        // index options and file groups of generated scripts: WITH (...) ON [PRIMARY]
        skipTableHints();
        if (isKw("on") && (peek(1).kind == Tok::QuotedIdent || peek(1).kind == Tok::Ident) && !isKw("delete", 1) &&
            !isKw("update", 1))
            pos_ += 2;
        return cols;
    }

    // A table constraint (after an optional CONSTRAINT name); false when none starts here.
    bool parseTableConstraint(TableDef& t, const std::string& constraintName, Stmt* alter) {
        if (acceptKw("primary")) {
            expectKw("key");
            if (!acceptKw("clustered")) acceptKw("nonclustered");
            t.primaryKey = columnList();
            t.primaryKeyName = constraintName;
        } else if (acceptKw("unique")) {
            if (!acceptKw("clustered")) acceptKw("nonclustered");
            t.uniques.push_back(columnList());
        } else if (acceptKw("foreign")) {
            expectKw("key");
            ForeignKeyDef fk;
            fk.name = constraintName;
            fk.columns = columnList();
            expectKw("references");
            parseReferences(fk);
            t.foreignKeys.push_back(std::move(fk));
        } else if (acceptKw("check")) {
            if (isKw("not") && isKw("for", 1)) pos_ += 3;
            t.checks.push_back(CheckDef{constraintName, checkText(), ""});
        } else if (alter && acceptKw("default")) {
            // ALTER TABLE t ADD [CONSTRAINT n] DEFAULT expr FOR column
            std::size_t b = pos_;
            parseAdditive();
            std::string text(src_.substr(toks_[b].begin, toks_[pos_ - 1].begin + toks_[pos_ - 1].length - toks_[b].begin));
            expectKw("for");
            SetItem d;
            d.column.push_back(anyName());
            d.variable = text;  // the default's text
            alter->sets.push_back(std::move(d));
        } else {
            return false;
        }
        return true;
    }

    // ( condition ): the condition's text
    std::string checkText() {
        expectOp("(");
        std::size_t b = pos_;
        parseExpr();
        std::string text(src_.substr(toks_[b].begin, toks_[pos_ - 1].begin + toks_[pos_ - 1].length - toks_[b].begin));
        expectOp(")");
        return text;
    }

    ColumnDef parseColumnDef(TableDef& t) {
        ColumnDef c;
        c.name = anyName();
        if (acceptKw("as")) {
            std::size_t b = pos_;
            parseExpr();
            c.computedText = spanText(b);
            acceptKw("persisted");
        } else {
            std::size_t typeStart = pos_;
            c.type = parseType();
            c.typeText = spanText(typeStart);
        }
        while (true) {
            std::string cname;
            if (acceptKw("constraint")) cname = name();
            if (acceptKw("not")) {
                if (acceptKw("null")) c.notNull = true;
                else { expectKw("for"); anyName(); }
            } else if (acceptKw("null")) {
                c.notNull = false;
            } else if (acceptKw("identity")) {
                c.identity = true;
                if (acceptOp("(")) {
                    c.seed = integerToken();
                    expectOp(",");
                    c.increment = integerToken();
                    expectOp(")");
                }
            } else if (acceptKw("default")) {
                std::size_t b = pos_;
                c.defaultValue = parseAdditive();
                c.defaultText = spanText(b);
            } else if (acceptKw("primary")) {
                expectKw("key");
                if (!acceptKw("clustered")) acceptKw("nonclustered");
                c.primaryKey = true;
                t.primaryKeyName = cname;
                skipTableHints();
            } else if (acceptKw("unique")) {
                if (!acceptKw("clustered")) acceptKw("nonclustered");
                c.unique = true;
            } else if (acceptKw("references") || (acceptKw("foreign") && (expectKw("key"), expectKw("references"), true))) {
                ForeignKeyDef fk;
                fk.name = cname;
                fk.columns.push_back(c.name);
                parseReferences(fk);
                t.foreignKeys.push_back(std::move(fk));
            } else if (acceptKw("check")) {
                if (isKw("not") && isKw("for", 1)) pos_ += 3;
                t.checks.push_back(CheckDef{cname, checkText(), c.name});
            } else if (acceptKw("collate")) {
                anyName();
            } else if (acceptKw("rowguidcol") || acceptKw("sparse")) {
            } else {
                if (!cname.empty()) fail();
                break;
            }
        }
        return c;
    }

    // The text from token b to the last token read.
    std::string spanText(std::size_t b) const {
        return std::string(src_.substr(toks_[b].begin, toks_[pos_ - 1].begin + toks_[pos_ - 1].length - toks_[b].begin));
    }

    StmtPtr parseCreateTable(std::size_t start) {
        auto s = newStmt(StmtKind::CreateTable, start);
        s->target = qualifiedName();
        expectOp("(");
        do {
            if (isOp(")")) break;  // trailing comma
            std::string constraintName;
            if (acceptKw("constraint")) constraintName = name();
            if (isKw("primary") && !s->table.primaryKey.empty()) compileError(8110, {s->target.back()}, pos_);
            if (parseTableConstraint(s->table, constraintName, nullptr)) continue;
            if (!constraintName.empty()) fail();
            s->table.columns.push_back(parseColumnDef(s->table));
        } while (acceptOp(","));
        expectOp(")");
        if (acceptKw("on")) anyName();
        if (acceptKw("textimage_on")) anyName();
        s->definition = std::string(src_.substr(s->textBegin, toks_[pos_ - 1].begin + toks_[pos_ - 1].length - s->textBegin));
        for (auto& c : s->table.columns)
            if (c.primaryKey) {
                if (!s->table.primaryKey.empty()) compileError(8110, {s->target.back()}, pos_ - 1);
                s->table.primaryKey.push_back(c.name);
            }
        if (s->table.columns.empty()) fail();
        return s;
    }

    // ALTER TABLE t {ADD items | DROP COLUMN c | DROP CONSTRAINT n | ALTER COLUMN c type [NOT] NULL
    //                | [WITH CHECK|NOCHECK] {CHECK|NOCHECK} CONSTRAINT ...}
    // The changes are described in s->table (added columns and constraints), s->names
    // (dropped names: {"column", c} / {"constraint", n}), s->decls (altered columns).
    StmtPtr parseAlterTable(std::size_t start) {
        auto s = newStmt(StmtKind::AlterTable, start);
        s->target = qualifiedName();
        if (acceptKw("with")) {
            if (!acceptKw("check")) expectKw("nocheck");
        }
        if (acceptKw("check") || acceptKw("nocheck")) {
            expectKw("constraint");
            if (!acceptKw("all")) do { anyName(); } while (acceptOp(","));
            return s;
        }
        if (acceptKw("add")) {
            do {
                std::string constraintName;
                if (acceptKw("constraint")) constraintName = name();
                if (parseTableConstraint(s->table, constraintName, s.get())) continue;
                if (!constraintName.empty()) fail();
                acceptKw("column");
                s->table.columns.push_back(parseColumnDef(s->table));
            } while (acceptOp(","));
            return s;
        }
        if (acceptKw("drop")) {
            do {
                if (acceptKw("column")) {
                    do { s->names.push_back({"column", anyName()}); } while (acceptOp(",") && !isKw("constraint") && !isKw("column"));
                } else {
                    acceptKw("constraint");
                    s->names.push_back({"constraint", anyName()});
                }
            } while (acceptOp(","));
            return s;
        }
        if (acceptKw("alter")) {
            expectKw("column");
            DeclareItem d;
            d.name = anyName();
            d.type = parseType();
            d.isTable = false;
            bool notNull = false;
            if (acceptKw("not")) { expectKw("null"); notNull = true; }
            else acceptKw("null");
            d.init = nullptr;
            s->decls.push_back(std::move(d));
            s->on = notNull;
            return s;
        }
        fail();
    }

    void takeDefinitionToEnd(Stmt& s) {
        // A module runs to the end of the batch; its text is kept as written.
        s.definition = std::string(src_.substr(s.textBegin));
    }

    StmtPtr parseCreateView(std::size_t start) {
        auto s = newStmt(StmtKind::CreateView, start);
        s->target = qualifiedName();
        if (acceptOp("(")) {
            commaList(s->columns, [&] { return anyName(); });
            expectOp(")");
        }
        if (acceptKw("with")) {
            do { anyName(); } while (acceptOp(","));
        }
        expectKw("as");
        s->select = parseSelect();
        if (isKw("with") && isKw("check", 1)) {
            pos_ += 2;
            expectKw("option");
            s->checkOption = true;
        }
        while (isOp(";")) ++pos_;
        if (peek().kind != Tok::End) fail();
        takeDefinitionToEnd(*s);
        return s;
    }

    // @name [AS] type [VARYING] [= default] [OUTPUT] [READONLY]; VARYING and OUTPUT only for procedures
    ParamDef parseParamDef(bool procedure) {
        ParamDef p;
        p.spelled = std::string(text(peek()));
        p.name = variableName();
        acceptKw("as");
        p.type = parseType();
        if (procedure) acceptKw("varying");
        if (acceptOp("=")) p.defaultValue = parseUnary();
        if (procedure && (acceptKw("output") || acceptKw("out"))) p.output = true;
        acceptKw("readonly");
        return p;
    }

    StmtPtr parseCreateProc(std::size_t start) {
        ModuleScope module(moduleDepth_);
        auto s = newStmt(StmtKind::CreateProc, start);
        s->target = qualifiedName();
        if (acceptOp(";")) integerToken();  // numbered procedures: name;1
        bool paren = acceptOp("(");
        if (peek().kind == Tok::Variable) commaList(s->params, [&] { return parseParamDef(true); });
        if (paren) expectOp(")");
        if (acceptKw("with")) {
            do { anyName(); } while (acceptOp(","));
        }
        expectKw("as");
        parseBodyToEnd(*s);
        takeDefinitionToEnd(*s);
        return s;
    }

    // CREATE FUNCTION name ([@p type [= default], ...]) RETURNS type [WITH ...] [AS] BEGIN ... END
    // CREATE FUNCTION name (...) RETURNS TABLE [WITH ...] [AS] RETURN [(] query [)]: select holds the query
    // CREATE FUNCTION name (...) RETURNS @t TABLE (...) [WITH ...] [AS] BEGIN ... END: returnVar, table
    StmtPtr parseCreateFunction(std::size_t start) {
        ModuleScope module(moduleDepth_);
        auto s = newStmt(StmtKind::CreateFunction, start);
        s->target = qualifiedName();
        expectOp("(");
        if (peek().kind == Tok::Variable) commaList(s->params, [&] { return parseParamDef(false); });
        expectOp(")");
        expectKw("returns");
        if (acceptKw("table")) {
            if (acceptKw("with")) {
                do { anyName(); } while (acceptOp(","));
            }
            acceptKw("as");
            expectKw("return");
            s->select = parseReturnedQuery();
            while (isOp(";")) ++pos_;
            if (peek().kind != Tok::End) fail();
            takeDefinitionToEnd(*s);
            return s;
        }
        if (peek().kind == Tok::Variable) {
            // RETURNS @t TABLE (...): the body fills @t, and RETURN takes no value
            s->returnVar = variableName();
            parseTableVariableDef(s->table);
        } else {
            DeclareItem r;
            r.type = parseType();
            s->decls.push_back(std::move(r));
        }
        if (acceptKw("with")) {
            do { anyName(); } while (acceptOp(","));
        }
        acceptKw("as");
        returnsTable_ = !s->returnVar.empty();
        parseBodyToEnd(*s);
        returnsTable_ = false;
        takeDefinitionToEnd(*s);
        return s;
    }

    // The query of an inline table-valued function, with its common tables.
    SelectPtr parseReturnedQuery() {
        if (isOp("(") && isKw("with", 1)) {
            ++pos_;
            auto q = parseReturnedQuery();
            expectOp(")");
            return q;
        }
        if (!isKw("with")) return parseSelect();
        ++pos_;
        auto ctes = parseCommonTables();
        auto q = parseSelect();
        q->with = std::move(ctes);
        return q;
    }

    void parseBodyToEnd(Stmt& s) {
        while (true) {
            while (isOp(";")) ++pos_;
            if (peek().kind == Tok::End) break;
            s.body.push_back(parseStatement(false));
        }
    }

    StmtPtr parseCreateTrigger(std::size_t start) {
        ModuleScope module(moduleDepth_);
        auto s = newStmt(StmtKind::CreateTrigger, start);
        s->target = qualifiedName();
        expectKw("on");
        s->triggerTable = qualifiedName();
        if (acceptKw("with")) {
            do { anyName(); } while (acceptOp(","));
        }
        if (acceptKw("instead")) {
            expectKw("of");
            s->insteadOf = true;
        } else if (!acceptKw("for")) {
            expectKw("after");
        }
        do {
            bool* action = isKw("insert") ? &s->onInsert : isKw("update") ? &s->onUpdate
                         : isKw("delete") ? &s->onDelete : nullptr;
            if (!action) fail();
            if (*action) {
                std::string act(text(peek()));
                for (char& ch : act) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                compileError(1034, {act}, pos_);
            }
            *action = true;
            ++pos_;
        } while (acceptOp(","));
        if (isKw("not") && isKw("for", 1)) { pos_ += 2; anyName(); }
        expectKw("as");
        parseBodyToEnd(*s);
        takeDefinitionToEnd(*s);
        return s;
    }

    StmtPtr parseDrop() {
        std::size_t start = pos_;
        ++pos_;
        StmtKind k;
        if (acceptKw("table")) k = StmtKind::DropTable;
        else if (acceptKw("view")) k = StmtKind::DropView;
        else if (acceptKw("procedure") || acceptKw("proc")) k = StmtKind::DropProc;
        else if (acceptKw("trigger")) k = StmtKind::DropTrigger;
        else if (acceptKw("function")) k = StmtKind::DropFunction;
        else if (acceptKw("database")) k = StmtKind::DropDatabase;
        else if (acceptKw("index")) k = StmtKind::DropIndex;
        else fail();
        auto s = newStmt(k, start);
        if (isKw("if") && isKw("exists", 1)) {
            pos_ += 2;
            s->ifExists = true;
        }
        do {
            s->names.push_back(qualifiedName());
            if (k == StmtKind::DropIndex && acceptKw("on")) {
                auto table = qualifiedName();
                s->names.back().insert(s->names.back().begin(), table.back());
            }
        } while (acceptOp(","));
        if (k == StmtKind::DropDatabase) s->name = s->names.front().back();
        return s;
    }

};

}  // namespace

bool parseBatch(std::string_view src, const lex::LexResult& lexed, Batch& out, Message& error) {
    Parser p(src, lexed);
    try {
        p.parseBatch(out);
        return true;
    } catch (const SyntaxError& e) {
        error = e.message;
        out.statements.clear();
        return false;
    }
}

ExprPtr parseExpression(std::string_view src, Message& error) {
    lex::LexResult lx;
    lex::tokenize(src, lx);
    Parser p(src, lx);
    Batch dummy;
    try {
        return p.parseStandaloneExpr(dummy);
    } catch (const SyntaxError& e) {
        error = e.message;
        return nullptr;
    }
}

}  // namespace quillmere::engine::parse
