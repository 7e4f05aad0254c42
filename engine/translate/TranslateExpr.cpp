// Expressions: typing, implicit conversions, operators and built-in functions.
#include "engine/Errors.h"
#include "engine/messages/Messages.h"
#include "engine/lex/Lexer.h"
#include "engine/translate/TranslateImpl.h"
#include "engine/types/Decimal.h"

#include <cstdio>

#include <algorithm>
#include <optional>

namespace quillmere::engine::translate {

using ast::Expr;
using ast::ExprKind;

std::string quoteIdent(std::string_view name) {
    std::string r = "\"";
    for (char c : name) {
        if (c == '"') r.push_back('"');
        r.push_back(c);
    }
    r.push_back('"');
    return r;
}

std::string sqliteColumnType(const SqlType& t) {
    switch (t.id) {
    case TypeId::Bit: case TypeId::TinyInt: case TypeId::SmallInt: case TypeId::Int: case TypeId::BigInt:
        return "INTEGER";
    case TypeId::Numeric:
        return t.precision <= 18 ? "INTEGER" : "BLOB";
    case TypeId::Money: case TypeId::SmallMoney:
        return "INTEGER";
    case TypeId::Float: case TypeId::Real:
        return "REAL";
    case TypeId::Binary: case TypeId::VarBinary:
        return "BLOB";
    case TypeId::Char: case TypeId::VarChar: case TypeId::NChar: case TypeId::NVarChar: case TypeId::Text:
    case TypeId::NText: case TypeId::UniqueIdentifier:
        return "TEXT COLLATE TSQL_CI";
    default:
        return "TEXT";
    }
}

std::string typeText(const SqlType& t) { return t.name(); }

namespace {

struct NumberForm {
    types::DecimalForm form;
    int scale;
    bool operator==(const NumberForm&) const = default;
};

NumberForm numberForm(const SqlType& t) {
    if (!types::heldScaled(t)) return {types::DecimalForm::None, 0};
    return {types::decimalForm(t), types::decimalScale(t)};
}

}  // namespace

bool sameNumberForm(const SqlType& a, const SqlType& b) { return numberForm(a) == numberForm(b); }
// The type two numbers held differently are compared in: float when either is a float,
// else the decimal that holds both (as the server compares them).
SqlType comparedAs(const SqlType& a, const SqlType& b) {
    if (a.id == TypeId::Float || a.id == TypeId::Real || b.id == TypeId::Float || b.id == TypeId::Real)
        return SqlType{TypeId::Float};
    return resultTypeOf('=', a, b);
}

bool heldDifferently(const SqlType& from, const SqlType& to) {
    if (from.id == TypeId::Unknown || to.id == TypeId::Unknown) return false;
    if (from.isCharacter() != to.isCharacter()) return true;
    return from.isNumber() && to.isNumber() && !sameNumberForm(from, to);
}

std::string sqlLiteral(const Value& v) {
    switch (v.kind) {
    case ValueKind::Null: return "NULL";
    case ValueKind::Integer: return std::to_string(v.integer);
    case ValueKind::Real: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", v.real);
        std::string s = buf;
        if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
        return s;
    }
    case ValueKind::Text: {
        std::string r = "'";
        for (char c : v.bytes) {
            if (c == '\'') r.push_back('\'');
            r.push_back(c);
        }
        r.push_back('\'');
        return r;
    }
    case ValueKind::Blob: {
        static const char* hex = "0123456789ABCDEF";
        std::string r = "X'";
        for (unsigned char c : v.bytes) {
            r.push_back(hex[c >> 4]);
            r.push_back(hex[c & 15]);
        }
        r.push_back('\'');
        return r;
    }
    }
    return "NULL";
}

void Translator::Impl::error(Message m, int line) {
    m.line = line;
    throw TranslateError{std::move(m)};
}
void Translator::Impl::error(int number, std::initializer_list<std::string_view> args, int line) {
    error(qmError(number, args), line);
}

// The identity of a parameter: two references with equal keys bind the same value.
static std::string paramKey(const ParamRef& p) {
    std::string k;
    k.reserve(p.name.size() + 32);
    k += std::to_string(static_cast<int>(p.kind));
    k += p.convert ? 'c' : 'n';
    k += std::to_string(static_cast<int>(p.name.size()));
    k += ':';
    k += std::to_string(p.slot);
    k += ':';
    k += p.name;
    if (p.convert) {
        auto type = [&k](const SqlType& t) {
            k += ':';
            k += std::to_string(static_cast<int>(t.id)) + ',' + std::to_string(t.length) + ',' +
                 std::to_string(t.precision) + ',' + std::to_string(t.scale);
        };
        type(p.to);
        type(p.from);
        k += ':';
        k += std::to_string(static_cast<int>(p.context));
    }
    return k;
}

int Translator::Impl::addParam(const ParamRef& p) {
    if (paramsIndexed > params.size()) {
        paramIndex.clear();
        paramsIndexed = 0;
    }
    for (; paramsIndexed < params.size(); ++paramsIndexed)
        paramIndex.emplace(paramKey(params[paramsIndexed]), static_cast<int>(paramsIndexed));
    auto [it, added] = paramIndex.emplace(paramKey(p), static_cast<int>(params.size()));
    if (!added) return it->second;
    params.push_back(p);
    paramsIndexed = params.size();
    return it->second;
}

static bool sameFamilyNoChange(const SqlType& from, const SqlType& to) {
    if (from == to) return true;
    auto intRank = [](TypeId id) {
        switch (id) {
        case TypeId::Bit: return 1;
        case TypeId::TinyInt: return 2;
        case TypeId::SmallInt: return 3;
        case TypeId::Int: return 4;
        case TypeId::BigInt: return 5;
        default: return 0;
        }
    };
    if (from.isInteger() && to.isInteger()) return intRank(from.id) <= intRank(to.id) && from.id != TypeId::Bit;
    return false;
}

bool Translator::Impl::needsConversion(const SqlType& from, const SqlType& to, ConversionContext ctx) const {
    if (to.id == TypeId::Unknown) return false;
    if (from == to) return false;
    if (ctx == ConversionContext::Implicit) {
        // Only operands of different families meet a conversion.
        if (from.isCharacter() && to.isCharacter()) return false;
        if (from.isNumber() && to.isNumber()) return !sameNumberForm(from, to);
        if (from.isDateTime() && to.isDateTime()) return false;
        return true;
    }
    if (sameFamilyNoChange(from, to)) return false;
    if (from.isCharacter() && to.isCharacter()) {
        if (to.id == TypeId::Char || to.id == TypeId::NChar) {
            return !((from.id == TypeId::Char || from.id == TypeId::NChar) && from.length == to.length);
        }
        if (to.length == -1 || to.id == TypeId::Text || to.id == TypeId::NText) return false;
        if (from.length > 0 && from.length <= to.length && from.length != -1) return false;
        return true;
    }
    if (from.isDateTime() && from.id == to.id) return false;
    return true;
}

Typed Translator::Impl::convertTo(Typed t, const SqlType& to, ConversionContext ctx, int line, int style) {
    if (t.isNull) {
        Typed r;
        r.sql = "NULL";
        r.type = to;
        r.isNull = true;
        return r;
    }
    // A lifted literal may be longer in the next batch of the same shape: its
    // conversion into a typed target is always made when it is bound.
    bool liftedText = t.param >= 0 && params[t.param].kind == ParamKind::Literal && t.type.isCharacter() &&
                      ctx != ConversionContext::Implicit && to.isCharacter() && !(t.type == to);
    if (style < 0 && !liftedText && !needsConversion(t.type, to, ctx)) return t;
    if (t.param >= 0 && style < 0 && !convertWhenEvaluated) {
        ParamRef p = params[t.param];
        if (!p.convert) {
            p.convert = true;
            p.from = t.type;
            p.to = to;
            p.context = ctx;
            p.line = line;
            Typed r;
            r.param = addParam(p);
            r.sql = paramSql(r.param);
            r.type = to;
            return r;
        }
    }
    Typed r;
    r.type = to;
    if (t.literal >= 0 && style < 0 && literals) {
        // a literal written into the SQL is written converted (a failure is left for run time)
        auto done = convertValue(literals->values[t.literal], literals->types[t.literal], to, ctx);
        if (auto* v = std::get_if<Value>(&done)) {
            r.sql = sqlLiteral(*v);
            return r;
        }
    }
    std::string from = t.type.id == TypeId::Unknown ? std::string() : ",'" + typeText(t.type) + "'";
    if (style >= 0)
        r.sql = "tsql_convert_style(" + t.sql + ",'" + typeText(to) + "'," + std::to_string(style) + from + ")";
    else
        r.sql = "tsql_convert(" + t.sql + ",'" + typeText(to) + "'," + std::to_string(static_cast<int>(ctx)) + from + ")";
    r.aggregate = t.aggregate;
    return r;
}

Typed Translator::Impl::convertWhenTaken(Typed t, const SqlType& to, int line) {
    convertWhenEvaluated = true;
    try {
        t = convertTo(t, to, ConversionContext::Implicit, line);
    } catch (...) {
        convertWhenEvaluated = false;
        throw;
    }
    convertWhenEvaluated = false;
    return t;
}

Typed Translator::Impl::literal(const Expr& e) {
    Typed t;
    if (e.slot < 0 || !literals || e.slot >= static_cast<int>(literals->values.size())) {
        t.sql = "NULL";
        t.isNull = true;
        return t;
    }
    t.type = literals->types[e.slot];
    t.nullable = false;
    if (inlineLiterals) {
        t.sql = sqlLiteral(literals->values[e.slot]);
        t.literal = e.slot;
        return t;
    }
    ParamRef p;
    p.kind = ParamKind::Literal;
    p.slot = e.slot;
    p.line = e.line;
    t.param = addParam(p);
    t.sql = paramSql(t.param);
    return t;
}

std::string Translator::Impl::condition(const Expr& e, Scope& scope) {
    Typed t = expr(e, scope);
    return t.sql;
}

// v compared with each of items (IN, CASE v WHEN …): when v is a number, it and the
// numbers among items meet in one type, where they are held differently.
void Translator::Impl::meetAsNumbers(Typed& v, std::vector<Typed>& items, int line) {
    if (!v.type.isNumber()) return;
    SqlType common = v.type;
    for (const Typed& it : items)
        if (it.type.isNumber() && !sameNumberForm(common, it.type)) common = comparedAs(common, it.type);
    v = convertTo(v, common, ConversionContext::Implicit, line);
    for (Typed& it : items)
        if (it.type.isNumber()) it = convertTo(it, common, ConversionContext::Implicit, line);
}

Typed Translator::Impl::compare(const std::string& op, Typed l, Typed r, int line) {
    Typed out;
    out.type = SqlType{TypeId::Bit};
    if (!l.isNull && !r.isNull) {
        bool lc = l.type.isCharacter() || l.type.id == TypeId::Unknown;
        bool rc = r.type.isCharacter() || r.type.id == TypeId::Unknown;
        if (l.type.isCharacter() && !rc) l = convertTo(l, r.type, ConversionContext::Implicit, line);
        else if (r.type.isCharacter() && !lc) r = convertTo(r, l.type, ConversionContext::Implicit, line);
        else if (l.type.isCharacter() && r.type.isCharacter() && !l.isColumn && !r.isColumn && !l.collated &&
                 !r.collated) {
            out.sql = "(" + l.sql + " " + op + " " + r.sql + " COLLATE TSQL_CI)";
            out.aggregate = l.aggregate || r.aggregate;
            return out;
        }
        if (l.type.isNumber() && r.type.isNumber() && !sameNumberForm(l.type, r.type)) {
            // numbers held differently meet in the type the server compares them in
            SqlType common = comparedAs(l.type, r.type);
            l = convertTo(l, common, ConversionContext::Implicit, line);
            r = convertTo(r, common, ConversionContext::Implicit, line);
        }
    }
    out.sql = "(" + l.sql + " " + op + " " + r.sql + ")";
    out.aggregate = l.aggregate || r.aggregate;
    return out;
}

// One step of an arithmetic chain: l op r, typed; fold (when given) says how the
// step can join a tsql_fold call with its neighbours.
Typed Translator::Impl::binaryStep(const std::string& op, Typed l, Typed r, int line, FoldStep* fold) {
    if (fold) *fold = FoldStep{};
    Typed t;
    t.aggregate = l.aggregate || r.aggregate;
    bool lc = l.type.isCharacter() || l.isNull;
    bool rc = r.type.isCharacter() || r.isNull;
    if (op == "+" && lc && rc && !(l.isNull && r.isNull)) {
        t.type = l.isNull ? r.type : r.isNull ? l.type : resultTypeOf('+', l.type, r.type);
        t.sql = "(" + l.sql + " || " + r.sql + ")";
        if (fold && !l.isNull && !r.isNull) *fold = {true, 'c', "concat", l.sql, r.sql};
        return t;
    }
    if (l.type.isCharacter() && r.type.isCharacter() && !l.isNull && !r.isNull) {
        // only + is defined on two strings
        const char* name = op == "-" ? "subtract" : op == "*" ? "multiply" : op == "/" ? "divide"
                         : op == "%" ? "modulo" : nullptr;
        std::string type = typeText(l.type);
        if (name) error(8117, {type.substr(0, type.find('(')), name}, line);
    }
    if (l.isNull || r.isNull) {
        t.type = l.isNull ? r.type : l.type;
        if (t.type.id == TypeId::Unknown) t.type = SqlType{TypeId::Int};
        t.sql = "NULL";
        t.isNull = false;
        return t;
    }
    if ((l.type.isDateTime() || r.type.isDateTime()) && (op == "+" || op == "-")) {
        Typed& d = l.type.isDateTime() ? l : r;
        Typed& n = l.type.isDateTime() ? r : l;
        if (n.type.isCharacter()) n = convertTo(n, SqlType{TypeId::DateTime}, ConversionContext::Implicit, line);
        if (types::heldScaled(n.type)) n = convertTo(n, SqlType{TypeId::Float}, ConversionContext::Implicit, line);
        t.type = d.type;
        if (d.type.id == TypeId::DateTime && !n.type.isInteger()) {
            // datetime arithmetic in days since 1900-01-01, fractions of a day included:
            // a - b of two datetimes is 1900-01-01 plus the difference
            auto days = [](const Typed& x) {
                return x.type.isDateTime() ? "(julianday(" + x.sql + ") - 2415020.5)" : "(" + x.sql + ")";
            };
            t.sql = "tsql_dateadd('day',0,(" + days(l) + " " + op + " " + days(r) + "))";
            return t;
        }
        t.sql = "tsql_dateadd('day'," + (op == "-" ? "-(" + n.sql + ")" : n.sql) + "," + d.sql + ")";
        return t;
    }
    t.type = resultTypeOf(op[0], l.type, r.type);
    if (l.type.isCharacter()) l = convertTo(l, t.type, ConversionContext::Implicit, line);
    if (r.type.isCharacter()) r = convertTo(r, t.type, ConversionContext::Implicit, line);
    if (t.type.id == TypeId::Float || t.type.id == TypeId::Real) {
        if (types::heldScaled(l.type)) l = convertTo(l, SqlType{TypeId::Float}, ConversionContext::Implicit, line);
        if (types::heldScaled(r.type)) r = convertTo(r, SqlType{TypeId::Float}, ConversionContext::Implicit, line);
    }
    // decimal results are computed exactly, brought to their type's scale (rounded,
    // a quotient cut, as the server does) and checked against its precision
    bool decimal = t.type.id == TypeId::Numeric || t.type.id == TypeId::Money || t.type.id == TypeId::SmallMoney;
    if (decimal && op != "^" &&
        (types::heldScaled(t.type) || types::heldScaled(l.type) || types::heldScaled(r.type) || op == "/")) {
        auto typeArg = [](const SqlType& x) { return "'" + (x.id == TypeId::Unknown ? std::string() : typeText(x)) + "'"; };
        t.sql = "tsql_decop('" + op + "'," + l.sql + "," + typeArg(l.type) + "," + r.sql + "," + typeArg(r.type) + "," +
                typeArg(t.type) + ")";
        return t;
    }
    std::string check = t.type.isInteger() ? typeText(t.type) : std::string();
    char code = op[0];
    if (op == "/") {
        t.sql = "tsql_div(" + (t.type.isInteger() ? l.sql : "CAST(" + l.sql + " AS REAL)") + "," + r.sql + ")";
        if (!t.type.isInteger()) code = 'd';
    } else if (op == "%") {
        t.sql = "tsql_mod(" + l.sql + "," + r.sql + ")";
    } else if (t.type.isInteger() && (op == "+" || op == "-" || op == "*")) {
        t.sql = "tsql_int((" + l.sql + " " + op + " " + r.sql + "),'" + check + "')";
    } else if (op == "^") {  // SQLite has no exclusive or
        t.sql = "tsql_fold('^',''," + l.sql + "," + r.sql + ")";
    } else {
        t.sql = "(" + l.sql + " " + op + " " + r.sql + ")";
    }
    if (fold) *fold = {true, code, "n:" + check, l.sql, r.sql};
    return t;
}

namespace {

// SQLite takes at most 127 arguments per call and parses nesting on a small stack:
// long lists go as packs of packs, a shallow tree.
constexpr std::size_t kFoldArgs = 100;

std::string packed(std::vector<std::string> items) {
    while (items.size() > kFoldArgs) {
        std::vector<std::string> level;
        for (std::size_t i = 0; i < items.size(); i += kFoldArgs) {
            std::string call = "tsql_pack(";
            for (std::size_t j = i; j < std::min(items.size(), i + kFoldArgs); ++j) {
                if (j > i) call += ',';
                call += items[j];
            }
            level.push_back(call + ")");
        }
        items = std::move(level);
    }
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        out += items[i];
    }
    return out;
}

// Operators chained from this many on are evaluated by one tsql_fold call.
constexpr std::size_t kFoldFrom = 4;

}  // namespace

// a op b op c ...: the parser nests a chain to the left. The spine is walked without
// recursion, and runs of steps of one kind become one tsql_fold call, so neither this
// walk nor the SQL written grows deeper with the chain's length.
Typed Translator::Impl::binaryChain(const Expr& top, Scope& scope) {
    std::vector<const Expr*> spine;
    const Expr* leaf = &top;
    while (leaf->kind == ExprKind::Binary && leaf->args.size() == 2) {
        spine.push_back(leaf);
        leaf = leaf->args[0].get();
    }
    std::reverse(spine.begin(), spine.end());
    bool folding = spine.size() >= kFoldFrom;
    static const std::string hole = "\x01\x02qm_fold\x02\x01";  // the running fold in a step's SQL
    struct Pending {
        std::string key, ops;
        std::vector<std::string> operands;
    };
    std::optional<Pending> pending;
    auto render = [](const Pending& p) {
        return "tsql_fold('" + std::string(p.ops) + "','" + (p.key.rfind("n:", 0) == 0 ? p.key.substr(2) : "") + "'," +
               packed(p.operands) + ")";
    };
    auto fill = [&](std::string& sql, const std::string& with) {
        std::size_t at = sql.find(hole);
        if (at != std::string::npos) sql.replace(at, hole.size(), with);
    };
    Typed acc = expr(*leaf, scope);
    for (const Expr* node : spine) {
        Typed r = expr(*node->args[1], scope);
        Typed l = acc;
        if (pending) l.sql = hole;
        FoldStep fs;
        Typed t = binaryStep(node->op, std::move(l), std::move(r), node->line, folding ? &fs : nullptr);
        if (pending && fs.foldable && fs.key == pending->key && fs.left == hole) {
            pending->ops += fs.code;
            pending->operands.push_back(fs.right);
            acc = std::move(t);
            acc.sql = hole;
            continue;
        }
        if (pending) {
            std::string done = render(*pending);
            pending.reset();
            fill(t.sql, done);
            fill(fs.left, done);
        }
        if (fs.foldable) {
            pending = Pending{fs.key, std::string(1, fs.code), {fs.left, fs.right}};
            t.sql = hole;
        }
        acc = std::move(t);
    }
    if (pending) acc.sql = render(*pending);
    return acc;
}

// a AND b AND c ... (or OR): AND and OR are associative, so a long chain is written as
// a balanced tree of flat runs; SQLite still evaluates it from left to right.
Typed Translator::Impl::logicChain(const Expr& top, Scope& scope) {
    std::vector<const Expr*> rights;
    const Expr* leaf = &top;
    while (leaf->kind == top.kind && leaf->args.size() == 2) {
        rights.push_back(leaf->args[1].get());
        leaf = leaf->args[0].get();
    }
    std::reverse(rights.begin(), rights.end());
    Typed t;
    t.type = SqlType{TypeId::Bit};
    std::vector<std::string> items;
    items.reserve(rights.size() + 1);
    auto add = [&](const Expr& x) {
        Typed a = expr(x, scope);
        t.aggregate = t.aggregate || a.aggregate;
        items.push_back(std::move(a.sql));
    };
    add(*leaf);
    for (const Expr* x : rights) add(*x);
    const char* sep = top.kind == ExprKind::And ? " AND " : " OR ";
    constexpr std::size_t kRun = 32;
    do {
        std::vector<std::string> level;
        for (std::size_t i = 0; i < items.size(); i += kRun) {
            std::string run = "(";
            for (std::size_t j = i; j < std::min(items.size(), i + kRun); ++j) {
                if (j > i) run += sep;
                run += items[j];
            }
            level.push_back(run + ")");
        }
        items = std::move(level);
    } while (items.size() > 1);
    t.sql = std::move(items[0]);
    return t;
}

Typed Translator::Impl::variable(const Expr& e) {
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
        if (it->name == e.op) return it->value;
    if (closedBindings) error(137, {e.op}, e.line);
    const SqlType* ty = env.variableType ? env.variableType(e.op) : nullptr;
    if (!ty) error(137, {e.op}, e.line);
    if (liveVars.count(e.op)) {
        Typed t;
        t.sql = "qm_var('" + e.op + "')";
        t.type = *ty;
        return t;
    }
    ParamRef p;
    p.kind = ParamKind::Variable;
    p.name = e.op;
    p.line = e.line;
    Typed t;
    t.param = addParam(p);
    t.sql = paramSql(t.param);
    t.type = *ty;
    return t;
}

Typed Translator::Impl::globalVar(const Expr& e) {
    ParamRef p;
    p.kind = ParamKind::GlobalVar;
    p.name = e.op;
    Typed t;
    if (e.op == "@@version" || e.op == "@@servername" || e.op == "@@language" || e.op == "@@servicename")
        t.type = SqlType{TypeId::NVarChar, 128};
    else if (e.op == "@@identity")
        t.type = SqlType{TypeId::Numeric, 0, 38, 0};
    else
        t.type = SqlType{TypeId::Int};
    if (types::heldScaled(t.type)) {  // the value kept is a plain number: held as its type holds it when bound
        p.convert = true;
        p.to = t.type;
        p.context = ConversionContext::Cast;
    }
    t.param = addParam(p);
    t.sql = paramSql(t.param);
    return t;
}

Typed Translator::Impl::collate(const Expr& e, Scope& scope) {
    // Windows and SQL collations: _CS_ and _BIN are case- (and accent-) sensitive
    Typed a = expr(*e.args[0], scope);
    std::string name = lex::lower(e.op);
    bool known = name == "database_default" || name.ends_with("_bin") || name.ends_with("_bin2") ||
                 name.find("_ci_") != std::string::npos || name.find("_cs_") != std::string::npos ||
                 name.ends_with("_ci") || name.ends_with("_cs");
    if (!known) error(448, {e.op}, e.line);
    if (!a.type.isCharacter() && !a.isNull && a.type.id != TypeId::Unknown)
        error(447, {typeText(a.type)}, e.line);
    bool sensitive = name.find("_cs") != std::string::npos || name.find("_bin") != std::string::npos;
    a.sql = "(" + a.sql + " COLLATE " + (sensitive ? "TSQL_CS" : "TSQL_CI") + ")";
    a.collated = true;
    a.param = -1;
    return a;
}

Typed Translator::Impl::like(const Expr& e, Scope& scope) {
    Typed v = expr(*e.args[0], scope);
    Typed p = expr(*e.args[1], scope);
    // a decimal is matched as its text ("1.50"), not as it is held
    if (types::heldScaled(v.type)) v = convertTo(v, SqlType{TypeId::VarChar, 8000}, ConversionContext::Cast, e.line);
    if (types::heldScaled(p.type)) p = convertTo(p, SqlType{TypeId::VarChar, 8000}, ConversionContext::Cast, e.line);
    std::string esc = e.args.size() > 2 ? expr(*e.args[2], scope).sql : "NULL";
    bool unicode = v.type.isUnicode() || p.type.isUnicode();
    Typed t;
    t.type = SqlType{TypeId::Bit};
    t.aggregate = v.aggregate;
    t.sql = std::string("(") + (e.negated ? "NOT " : "") + "tsql_like(" + v.sql + "," + p.sql + "," + esc + "," +
            (unicode ? "1" : "0") + "))";
    return t;
}

Typed Translator::Impl::between(const Expr& e, Scope& scope) {
    Typed v = expr(*e.args[0], scope);
    Typed lo = expr(*e.args[1], scope);
    Typed hi = expr(*e.args[2], scope);
    Typed a = compare(e.negated ? "<" : ">=", v, lo, e.line);
    Typed b = compare(e.negated ? ">" : "<=", v, hi, e.line);
    Typed t;
    t.type = SqlType{TypeId::Bit};
    t.sql = "(" + a.sql + (e.negated ? " OR " : " AND ") + b.sql + ")";
    return t;
}

Typed Translator::Impl::inList(const Expr& e, Scope& scope) {
    Typed v = expr(*e.args[0], scope);
    std::string items;
    bool allChar = v.type.isCharacter();
    std::vector<Typed> list;
    for (std::size_t i = 1; i < e.args.size(); ++i) list.push_back(expr(*e.args[i], scope));
    meetAsNumbers(v, list, e.line);
    for (std::size_t i = 1; i < e.args.size(); ++i) {
        Typed it = list[i - 1];
        if (it.type.isCharacter() && !v.type.isCharacter() && v.type.id != TypeId::Unknown)
            it = convertTo(it, v.type, ConversionContext::Implicit, e.line);
        else if (v.type.isCharacter() && !it.type.isCharacter() && !it.isNull)
            allChar = false;
        if (i > 1) items += ",";
        items += it.sql;
    }
    std::string lhs = v.sql;
    if (v.type.isCharacter() && allChar && !v.isColumn) lhs = "(" + lhs + " COLLATE TSQL_CI)";
    Typed t;
    t.type = SqlType{TypeId::Bit};
    t.aggregate = v.aggregate;
    t.sql = "(" + lhs + (e.negated ? " NOT IN (" : " IN (") + items + "))";
    return t;
}

// The subquery of e, which must give one column (else 116).
std::string Translator::Impl::oneColumnSubquery(const Expr& e, Scope& scope, std::vector<OutCol>& cols) {
    std::string sub = subquerySql(*e.select, scope, &cols);
    if (cols.size() != 1) error(116, {}, e.line);
    return sub;
}

Typed Translator::Impl::inSelect(const Expr& e, Scope& scope) {
    Typed v = expr(*e.args[0], scope);
    std::vector<OutCol> cols;
    std::string sub = oneColumnSubquery(e, scope, cols);
    std::string lhs = v.sql;
    if (!cols.empty() && cols[0].value.type.isCharacter() && !v.type.isCharacter() && v.type.id != TypeId::Unknown) {
        Typed inner;
        inner.sql = "s." + quoteIdent(cols[0].sqlName);
        inner.type = cols[0].value.type;
        sub = "SELECT " + convertTo(inner, v.type,
                                    ConversionContext::Implicit, e.line).sql +
              " FROM (" + sub + ") AS s";
    } else if (v.type.isCharacter() && !cols.empty() && !cols[0].value.type.isCharacter() &&
               cols[0].value.type.id != TypeId::Unknown) {
        v = convertTo(v, cols[0].value.type, ConversionContext::Implicit, e.line);
        lhs = v.sql;
    } else if (v.type.isCharacter() && !v.isColumn) {
        lhs = "(" + lhs + " COLLATE TSQL_CI)";
    } else if (!cols.empty() && v.type.isNumber() && cols[0].value.type.isNumber() &&
               !sameNumberForm(v.type, cols[0].value.type)) {
        // numbers held differently meet in one type on both sides
        SqlType common = comparedAs(v.type, cols[0].value.type);
        Typed inner;
        inner.sql = "s." + quoteIdent(cols[0].sqlName);
        inner.type = cols[0].value.type;
        sub = "SELECT " + convertTo(inner, common, ConversionContext::Implicit, e.line).sql + " FROM (" + sub + ") AS s";
        lhs = convertTo(v, common, ConversionContext::Implicit, e.line).sql;
    }
    Typed t;
    t.type = SqlType{TypeId::Bit};
    t.sql = "(" + lhs + (e.negated ? " NOT IN (" : " IN (") + sub + "))";
    return t;
}

Typed Translator::Impl::quantified(const Expr& e, Scope& scope) {
    Typed v = expr(*e.args[0], scope);
    std::vector<OutCol> cols;
    std::string sub = oneColumnSubquery(e, scope, cols);
    Typed item;
    item.sql = "qm_q." + quoteIdent(cols[0].sqlName);
    item.type = cols[0].value.type;
    Typed c = compare(e.op, v, item, e.line);
    Typed t;
    t.type = SqlType{TypeId::Bit};
    if (e.star)  // ALL: no row where the comparison is not true
        t.sql = "(NOT EXISTS (SELECT 1 FROM (" + sub + ") AS qm_q WHERE NOT " + c.sql + " OR " + item.sql +
                " IS NULL OR " + v.sql + " IS NULL))";
    else
        t.sql = "(EXISTS (SELECT 1 FROM (" + sub + ") AS qm_q WHERE " + c.sql + "))";
    return t;
}

Typed Translator::Impl::scalarSubquery(const Expr& e, Scope& scope) {
    std::vector<OutCol> cols;
    const ast::Select& s = *e.select;
    std::string sub = oneColumnSubquery(e, scope, cols);
    Typed t;
    t.type = cols[0].value.type;
    if (t.type.id == TypeId::Unknown) t.type = SqlType{TypeId::Int};
    // More than one row is error 512, as on the server; an aggregate without
    // GROUP BY always gives exactly one.
    bool single = s.groupBy.empty() && !s.setNext && cols[0].value.aggregate && !s.distinct;
    if (single) {
        t.sql = "(" + sub + ")";
    } else {
        t.sql = "(SELECT qm_one(s." + quoteIdent(cols[0].sqlName) + ") FROM (" + sub + ") AS s)";
    }
    t.baseTable = cols[0].value.baseTable;
    return t;
}

Typed Translator::Impl::cast(const Expr& e, Scope& scope) {
    Typed v = expr(*e.args[0], scope);
    int style = -1;
    if (e.args.size() > 1) {
        if (e.args[1]->kind != ExprKind::Literal || !literals || e.args[1]->slot < 0)
            error(102, {"CONVERT"}, e.line);
        const Value& sv = literals->values[e.args[1]->slot];
        style = sv.kind == ValueKind::Integer ? static_cast<int>(sv.integer) : 0;
    }
    if (v.isNull) {
        Typed t;
        t.sql = "NULL";
        t.type = e.type;
        return t;
    }
    bool agg = v.aggregate;
    if (e.op.rfind("try_", 0) == 0) {
        Typed t;
        t.type = e.type;
        t.aggregate = agg;
        t.sql = "qm_try_convert(" + v.sql + ",'" + typeText(e.type) + "','" + typeText(v.type) + "'," +
                std::to_string(style) + ")";
        return t;
    }
    Typed t = convertTo(v, e.type, ConversionContext::Cast, e.line, style);
    if (!needsConversion(v.type, e.type, ConversionContext::Cast) && style < 0) t.type = e.type;
    t.isColumn = false;
    t.aggregate = agg;
    return t;
}

Typed Translator::Impl::caseExpr(const Expr& e, Scope& scope) {
    std::size_t i = 0;
    Typed operand;
    if (e.hasOperand) {
        operand = expr(*e.args[0], scope);
        i = 1;
    }
    SqlType type;
    bool agg = operand.aggregate;
    std::size_t end = e.args.size() - (e.hasElse ? 1 : 0);
    std::vector<std::string> whens;
    std::vector<Typed> results;
    std::vector<Typed> tests;
    for (std::size_t k = i; k + 1 < end; k += 2) tests.push_back(expr(*e.args[k], scope));
    if (e.hasOperand) meetAsNumbers(operand, tests, e.line);  // CASE x WHEN a …
    for (std::size_t k = 0; i + 1 < end; i += 2, ++k) {
        Typed w = tests[k];
        if (e.hasOperand) {
            if (w.type.isCharacter() && !operand.type.isCharacter() && operand.type.id != TypeId::Unknown)
                w = convertTo(w, operand.type, ConversionContext::Implicit, e.line);
            if (w.type.isCharacter() && operand.type.isCharacter() && !operand.isColumn && !w.isColumn)
                w.sql += " COLLATE TSQL_CI";
        }
        Typed th = expr(*e.args[i + 1], scope);
        agg = agg || w.aggregate || th.aggregate;
        if (!th.isNull) type = higherOf(type, th.type);
        whens.push_back(w.sql);
        results.push_back(th);
    }
    if (e.hasElse) {
        Typed el = expr(*e.args.back(), scope);
        agg = agg || el.aggregate;
        if (!el.isNull) type = higherOf(type, el.type);
        results.push_back(el);
    }
    // every result takes the CASE's type (a text where a number wins is converted: 245 when it is
    // none), when that branch is taken
    for (auto& r : results)
        if (!r.isNull && heldDifferently(r.type, type)) r = convertWhenTaken(r, type, e.line);
    std::string sql = "(CASE";
    if (e.hasOperand) sql += " " + operand.sql;
    for (std::size_t k = 0; k < whens.size(); ++k) sql += " WHEN " + whens[k] + " THEN " + results[k].sql;
    if (e.hasElse) sql += " ELSE " + results.back().sql;
    sql += " END)";
    Typed t;
    t.sql = sql;
    t.type = type;
    t.aggregate = agg;
    return t;
}

Typed Translator::Impl::expr(const Expr& e, Scope& scope) {
    switch (e.kind) {
    case ExprKind::Literal:
        return literal(e);
    case ExprKind::Null: {
        Typed t;
        t.sql = "NULL";
        t.isNull = true;
        return t;
    }
    case ExprKind::Default:
        error(102, {"DEFAULT"}, e.line);
    case ExprKind::Column:
        return column(e, scope);
    case ExprKind::Variable:
        return variable(e);
    case ExprKind::GlobalVar:
        return globalVar(e);
    case ExprKind::Unary: {
        Typed a = expr(*e.args[0], scope);
        if (a.type.isCharacter() && e.op != "+") a = convertTo(a, SqlType{TypeId::Int}, ConversionContext::Implicit, e.line);
        Typed t;
        t.type = a.type;
        t.aggregate = a.aggregate;
        t.sql = "(" + std::string(e.op == "~" ? "~" : e.op) + a.sql + ")";
        if (e.op == "-" && types::decimalForm(a.type) == types::DecimalForm::Scaled128)
            t.sql = "tsql_decop('-',0,'int'," + a.sql + ",'" + typeText(a.type) + "','" + typeText(a.type) + "')";
        return t;
    }
    case ExprKind::Binary:
        return binaryChain(e, scope);
    case ExprKind::Compare:
        return compare(e.op, expr(*e.args[0], scope), expr(*e.args[1], scope), e.line);
    case ExprKind::And:
    case ExprKind::Or:
        return logicChain(e, scope);
    case ExprKind::Collate:
        return collate(e, scope);
    case ExprKind::Not: {
        Typed a = expr(*e.args[0], scope);
        a.sql = "(NOT " + a.sql + ")";
        a.type = SqlType{TypeId::Bit};
        a.isColumn = false;
        a.param = -1;
        return a;
    }
    case ExprKind::IsNull: {
        Typed a = expr(*e.args[0], scope);
        Typed t;
        t.type = SqlType{TypeId::Bit};
        t.aggregate = a.aggregate;
        t.sql = "(" + a.sql + (e.negated ? " IS NOT NULL)" : " IS NULL)");
        return t;
    }
    case ExprKind::Like:
        return like(e, scope);
    case ExprKind::Between:
        return between(e, scope);
    case ExprKind::InList:
        return inList(e, scope);
    case ExprKind::InSelect:
        return inSelect(e, scope);
    case ExprKind::Quantified:
        return quantified(e, scope);
    case ExprKind::Exists: {
        Typed t;
        t.type = SqlType{TypeId::Bit};
        t.sql = "(EXISTS (" + subquerySql(*e.select, scope) + "))";
        return t;
    }
    case ExprKind::Subquery:
        return scalarSubquery(e, scope);
    case ExprKind::Call:
        return call(e, scope);
    case ExprKind::Cast:
        return cast(e, scope);
    case ExprKind::Case:
        return caseExpr(e, scope);
    }
    error(102, {""}, e.line);
}

}  // namespace quillmere::engine::translate
