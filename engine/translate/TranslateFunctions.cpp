// Column references and built-in functions.
#include "engine/Errors.h"
#include "engine/messages/Messages.h"
#include "engine/lex/Lexer.h"
#include "engine/translate/TranslateImpl.h"
#include "engine/types/Decimal.h"

namespace quillmere::engine::translate {

using ast::Expr;
using ast::ExprKind;

static std::string joinParts(const std::vector<std::string>& parts) {
    std::string r;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) r += ".";
        r += parts[i];
    }
    return r;
}

Typed Translator::Impl::column(const Expr& e, Scope& scope) {
    const std::string& colName = e.parts.back();
    if (e.parts.size() == 1) {
        std::string lname = lex::lower(colName);
        if (lname == "current_timestamp") {
            Typed t;
            t.sql = "tsql_getdate()";
            t.type = SqlType{TypeId::DateTime};
            return t;
        }
        if (lname == "current_user" || lname == "session_user" || lname == "system_user" || lname == "user") {
            Typed t;
            t.sql = "'dbo'";
            t.type = SqlType{TypeId::NVarChar, 128};
            return t;
        }
    }
    std::string qualifier = e.parts.size() >= 2 ? e.parts[e.parts.size() - 2] : std::string();
    for (Scope* s = &scope; s; s = s->outer) {
        const Source* found = nullptr;
        const SourceCol* foundCol = nullptr;
        for (const Source& src : s->sources) {
            if (!qualifier.empty()) {
                bool match = lex::iequals(src.exposed, qualifier) || (!src.aliased && lex::iequals(src.table, qualifier));
                if (!match) continue;
            }
            for (const SourceCol& c : src.cols) {
                if (lex::iequals(c.name, colName)) {
                    if (found && found != &src) error(209, {colName}, e.line);
                    if (found == &src) continue;
                    found = &src;
                    foundCol = &c;
                }
            }
            if (!qualifier.empty() && !found) {
                error(207, {colName}, e.line);
            }
        }
        if (found) {
            Typed t;
            t.sql = found->sqlAlias.empty() ? quoteIdent(foundCol->sqlName)
                                            : quoteIdent(found->sqlAlias) + "." + quoteIdent(foundCol->sqlName);
            t.type = foundCol->type;
            t.nullable = foundCol->nullable;
            t.baseTable = foundCol->baseTable;
            t.baseColumn = foundCol->baseColumn;
            t.isColumn = !foundCol->baseTable.empty();
            return t;
        }
    }
    if (e.parts.size() > 1) error(4104, {joinParts(e.parts)}, e.line);
    error(207, {colName}, e.line);
}

namespace {

SqlType varcharOf(const SqlType& t) {
    if (t.isCharacter()) {
        SqlType r = t;
        if (t.id == TypeId::Char) r.id = TypeId::VarChar;
        if (t.id == TypeId::NChar) r.id = TypeId::NVarChar;
        return r;
    }
    return SqlType{TypeId::VarChar, 8000};
}

SqlType textOf(const SqlType& t) {
    return t.isUnicode() ? SqlType{TypeId::NVarChar, 4000} : SqlType{TypeId::VarChar, 8000};
}

// How a built-in function is reached.
enum class Kind : std::uint8_t {
    Scalar,     // its arguments are translated, then the count is checked
    DatePart,   // a scalar function whose first argument is a date part word, not a column
    Aggregate,  // checks its count and translates its arguments itself
    Window,     // only under OVER (ranking and offset functions)
};

// The result type, before the translation (which may refine it).
enum class Result : std::uint8_t {
    Fixed,          // the entry's type
    VarcharOf,      // the first argument's text type as a variable-length one; else varchar(8000)
    TextOf,         // nvarchar(4000) for a Unicode first argument, else varchar(8000)
    SameText,       // the first argument's type when it is text, else as VarcharOf
    FloatIfText,    // float for a text first argument, else its type
    FirstArgument,  // the first argument's type, when there is one
    Translation,    // set by the translation function
};

constexpr short kMany = 254;  // the most arguments a function takes: "lo or more"

struct FunctionCall;
using Translation = void (*)(FunctionCall&);

// One built-in function. `sql` is a template that the translation writes out
// (see FunctionCall::expand); for an entry with `special` it is whatever that
// function reads from it.
struct Builtin {
    std::string_view name;
    short lo, hi;  // the argument count; hi == kMany: lo or more (error 189), else lo..hi (174)
    Kind kind;
    Result result;
    SqlType type;
    std::string_view sql;
    Translation special = nullptr;
};

struct FunctionCall {
    Translator::Impl& tr;
    const Expr& e;
    Scope& scope;
    const Builtin& fn;
    bool windowed;  // an aggregate under OVER
    std::vector<Typed> a;
    Typed t;
    std::vector<SqlType> declared = {};  // the arguments' types, where a function of floats took decimals as floats

    const SqlType& declaredType(std::size_t i) const { return i < declared.size() ? declared[i] : a.at(i).type; }

    const std::string& name() const { return e.op; }
    Typed arg(std::size_t i) {
        // a translation that reads past the arguments it was given: the call has too few
        if (i >= e.args.size()) tr.error(174, {name(), std::to_string(std::max<std::size_t>(fn.lo, i + 1))}, e.line);
        return tr.expr(*e.args[i], scope);
    }

    void checkCount() const {
        auto n = e.args.size();
        if (fn.hi == kMany) {
            if (n < static_cast<std::size_t>(fn.lo)) tr.error(189, {name(), std::to_string(fn.lo), "254"}, e.line);
        } else if (n < static_cast<std::size_t>(fn.lo) || n > static_cast<std::size_t>(fn.hi)) {
            if (fn.lo == fn.hi) tr.error(174, {name(), std::to_string(fn.lo)}, e.line);
            tr.error(189, {name(), std::to_string(fn.lo), std::to_string(fn.hi)}, e.line);
        }
    }
    Typed asText(const Typed& x) {
        if (x.type.isCharacter() || x.isNull) return x;
        return tr.convertTo(x, SqlType{TypeId::VarChar, 8000}, ConversionContext::Cast, e.line);
    }
    Typed asInt(const Typed& x) {
        if (x.type.isCharacter()) return tr.convertTo(x, SqlType{TypeId::Int}, ConversionContext::Implicit, e.line);
        return x;
    }
    Typed asDate(const Typed& x) {
        if (x.type.isDateTime() || x.isNull) return x;
        return tr.convertTo(x, SqlType{TypeId::DateTime}, ConversionContext::Implicit, e.line);
    }
    Typed asFloat(const Typed& x) {
        if (!x.type.isCharacter() && !types::heldScaled(x.type)) return x;
        return tr.convertTo(x, SqlType{TypeId::Float}, ConversionContext::Implicit, e.line);
    }
    std::string list() const {
        std::string s;
        for (std::size_t i = 0; i < a.size(); ++i) s += (i ? "," : "") + a[i].sql;
        return s;
    }
    // The date part word of DATEPART/DATENAME/DATEADD/DATEDIFF, lower case.
    std::string datePart() const {
        if (e.args[0]->kind != ExprKind::Column) tr.error(155, {fn.name == "datename" ? "datepart" : fn.name}, e.line);
        return lex::lower(e.args[0]->parts.back());
    }

    void setResultType();
    std::string expand(std::string_view tpl);
    std::string placeholder(char how, std::size_t i);
};

void FunctionCall::setResultType() {
    switch (fn.result) {
    case Result::Fixed: t.type = fn.type; break;
    case Result::VarcharOf: t.type = varcharOf(a.at(0).type); break;
    case Result::TextOf: t.type = textOf(a.at(0).type); break;
    case Result::SameText: t.type = a.at(0).type.isCharacter() ? a[0].type : varcharOf(a[0].type); break;
    case Result::FloatIfText: t.type = declaredType(0).isCharacter() ? SqlType{TypeId::Float} : declaredType(0); break;
    case Result::FirstArgument: if (!a.empty()) t.type = declaredType(0); break;
    case Result::Translation: break;
    }
}

std::string FunctionCall::placeholder(char how, std::size_t i) {
    switch (how) {
    case 't': return asText(a.at(i)).sql;
    case 'i': return asInt(a.at(i)).sql;
    case 'd': return asDate(a.at(i)).sql;
    case 'f': return asFloat(a.at(i)).sql;
    case 'T': return typeText(a.at(i).type);
    default: return a.at(i).sql;
    }
}

// Writes out a translation template, converting the arguments left to right:
// $t0 argument 0 as text, $i0 as int, $d0 as a date, $f0 as float when it is
// text, $a0 as it is, $T0 its type's name; $* all arguments as they are, $n the
// function's name; [x|y] is x when every argument x names is given, else y.
std::string FunctionCall::expand(std::string_view tpl) {
    std::string out;
    for (std::size_t i = 0; i < tpl.size(); ++i) {
        char c = tpl[i];
        if (c == '[') {
            std::size_t close = tpl.find(']', i);
            std::string_view inner = tpl.substr(i + 1, close - i - 1);
            std::size_t bar = inner.find('|');
            std::string_view given = inner.substr(0, bar);
            bool present = true;
            for (std::size_t k = 0; k + 2 < given.size(); ++k)
                if (given[k] == '$' && static_cast<std::size_t>(given[k + 2] - '0') >= a.size()) present = false;
            if (present) out += expand(given);
            else if (bar != std::string_view::npos) out += expand(inner.substr(bar + 1));
            i = close;
        } else if (c != '$') {
            out += c;
        } else if (tpl[i + 1] == '*') {
            out += list();
            ++i;
        } else if (tpl[i + 1] == 'n') {
            out += name();
            ++i;
        } else {
            out += placeholder(tpl[i + 1], static_cast<std::size_t>(tpl[i + 2] - '0'));
            i += 2;
        }
    }
    return out;
}

// ---- aggregates: each skips NULLs, and where the argument can be NULL the engine's
// own aggregate is used, which notes a skipped NULL for warning 8153

struct AggregateArg {
    Typed value;
    std::string distinct;
};

AggregateArg aggregateArg(FunctionCall& c) {
    c.checkCount();
    Typed a = c.arg(0);
    if (a.aggregate && !c.windowed) c.tr.error(130, {}, c.e.line);  // a window over an aggregate is fine
    c.t.aggregate = true;
    return {a, c.e.distinct ? "DISTINCT " : ""};
}

void countCall(FunctionCall& c) {
    c.t.aggregate = true;
    if (c.e.star) {
        c.t.sql = "count(*)";
        return;
    }
    auto [a, d] = aggregateArg(c);
    c.t.sql = std::string(a.nullable && !a.isNull ? "tsql_count(" : "count(") + d + a.sql + ")";
}

void minMaxCall(FunctionCall& c) {
    auto [a, d] = aggregateArg(c);
    c.t.type = a.type;
    // the engine's MIN/MAX cannot run over a window frame
    bool own = a.nullable && !a.isNull && !c.windowed;
    c.t.sql = (own ? "tsql_" : "") + c.name() + "(" + d + a.sql + ")";
}

void sumAvgCall(FunctionCall& c) {
    auto [a, d] = aggregateArg(c);
    const std::string& f = c.name();
    if (a.type.isCharacter() || a.type.isDateTime() || a.type.id == TypeId::Bit ||
        a.type.id == TypeId::UniqueIdentifier || a.type.id == TypeId::Binary || a.type.id == TypeId::VarBinary)
        c.tr.error(8117, {typeText(a.type), f}, c.e.line);
    Typed& t = c.t;
    t.type = aggregateType(f, a.type.id == TypeId::Unknown ? SqlType{TypeId::Int} : a.type);
    std::string fn;
    if (a.type.id == TypeId::Numeric || a.type.id == TypeId::Money || a.type.id == TypeId::SmallMoney) {
        // exact: the values summed as they are held, scaled by the argument's scale
        fn = (f == "avg" ? "tsql_xavg_" : "tsql_xsum_") +
             (t.type.id == TypeId::Money ? std::string("money") : std::to_string(types::decimalScale(a.type)));
    } else if (f == "avg") {  // integers (int, bigint) or floats
        fn = t.type.id == TypeId::Float ? "tsql_avg_float" : "tsql_avg_int";
    } else {
        fn = t.type.id == TypeId::Int ? "tsql_sum_int" : t.type.id == TypeId::BigInt ? "tsql_sum_bigint" : "tsql_sum";
    }
    t.sql = fn + "(" + d + a.sql + ")";
}

void stringAggCall(FunctionCall& c) {
    c.checkCount();
    const int line = c.e.line;
    if (c.e.distinct) c.tr.error(102, {"distinct"}, line);
    Typed v = c.arg(0), sep = c.arg(1);
    if (v.aggregate || sep.aggregate) c.tr.error(130, {}, line);
    // the result is (max) for a (max) value, nvarchar(4000) for Unicode text and
    // anything not text, varchar(8000) for other text
    bool max = v.type.length == -1 && v.type.isCharacter();
    bool unicode = v.type.isUnicode() || !v.type.isCharacter();
    c.t.type = SqlType{unicode ? TypeId::NVarChar : TypeId::VarChar, max ? -1 : unicode ? 4000 : 8000};
    const SqlType n4000{TypeId::NVarChar, 4000};
    if (!v.type.isCharacter() && !v.isNull) v = c.tr.convertTo(v, n4000, ConversionContext::Implicit, line);
    if (!sep.type.isCharacter() && !sep.isNull) sep = c.tr.convertTo(sep, n4000, ConversionContext::Implicit, line);
    std::string args = v.sql + "," + sep.sql;
    if (c.e.within) {
        if (c.e.within->order.size() > 8) c.tr.error(102, {"order"}, line);
        for (const auto& o : c.e.within->order) {
            Typed k = c.tr.expr(*o.first, c.scope);
            args += "," + k.sql + (o.second ? ",1" : ",0");
        }
    }
    c.t.sql = std::string(max ? "tsql_string_agg_max(" : unicode ? "tsql_string_agg_n(" : "tsql_string_agg(") + args + ")";
    c.t.aggregate = true;
}

// ---- scalar functions whose translation is more than a template

void datalengthCall(FunctionCall& c) {
    // a value of a fixed-size type takes that size whatever it holds
    int size = 0;
    const SqlType& at = c.a[0].type;
    switch (at.id) {
    case TypeId::Bit: case TypeId::TinyInt: size = 1; break;
    case TypeId::SmallInt: size = 2; break;
    case TypeId::Int: case TypeId::Real: case TypeId::SmallMoney: case TypeId::SmallDateTime: size = 4; break;
    case TypeId::BigInt: case TypeId::Float: case TypeId::Money: case TypeId::DateTime: size = 8; break;
    case TypeId::Numeric:
        size = at.precision <= 9 ? 5 : at.precision <= 19 ? 9 : at.precision <= 28 ? 13 : 17;
        break;
    default: break;
    }
    const Typed& x = c.a[0];
    if (size && !x.isNull)
        c.t.sql = "(CASE WHEN " + x.sql + " IS NULL THEN NULL ELSE " + std::to_string(size) + " END)";
    else
        c.t.sql = "tsql_datalength(" + x.sql + "," + (x.type.isUnicode() ? "1" : "0") + ")";
}

void isnullCall(FunctionCall& c) {
    auto& a = c.a;
    Typed& t = c.t;
    t.type = a[0].isNull ? a[1].type : a[0].type;
    Typed b = a[0].isNull ? a[1] : c.tr.convertTo(a[1], t.type, ConversionContext::Implicit, c.e.line);
    if (t.type.isCharacter() && b.type.isCharacter() && !a[0].isNull)
        b = c.tr.convertTo(a[1], t.type, ConversionContext::Cast, c.e.line);
    t.sql = "ifnull(" + a[0].sql + "," + b.sql + ")";
}

// The value of the argument at `from` or later that is taken, typed by precedence among
// them and each converted when it is taken (COALESCE, CHOOSE).
void chooseType(FunctionCall& c, std::size_t from) {
    for (std::size_t i = from; i < c.a.size(); ++i)
        if (!c.a[i].isNull) c.t.type = higherOf(c.t.type, c.a[i].type);
}
Typed takenAs(FunctionCall& c, const Typed& x) {
    if (x.isNull || !heldDifferently(x.type, c.t.type)) return x;
    return c.tr.convertWhenTaken(x, c.t.type, c.e.line);
}

void coalesceCall(FunctionCall& c) {
    chooseType(c, 0);
    c.t.sql = "coalesce(";
    for (std::size_t i = 0; i < c.a.size(); ++i)
        c.t.sql += (i ? "," : "") + (c.t.type.id != TypeId::Unknown ? takenAs(c, c.a[i]) : c.a[i]).sql;
    c.t.sql += ")";
}

void chooseCall(FunctionCall& c) {
    chooseType(c, 1);
    if (c.t.type.id == TypeId::Unknown) c.t.type = SqlType{TypeId::Int};
    std::string sql = "(CASE " + c.asInt(c.a[0]).sql;
    for (std::size_t i = 1; i < c.a.size(); ++i) sql += " WHEN " + std::to_string(i) + " THEN " + takenAs(c, c.a[i]).sql;
    c.t.sql = sql + " END)";
}

void nullifCall(FunctionCall& c) {
    c.t.type = c.a[0].type;
    // equal as = finds them: under the collation, trailing blanks ignored
    Typed same = c.tr.compare("=", c.a[0], c.a[1], c.e.line);
    c.t.sql = "(CASE WHEN " + same.sql + " THEN NULL ELSE " + c.a[0].sql + " END)";
}

void iifCall(FunctionCall& c) {
    c.t.type = SqlType{};
    chooseType(c, 1);
    for (std::size_t i = 1; i < c.a.size(); ++i) c.a[i] = takenAs(c, c.a[i]);
    c.t.sql = c.expand(c.fn.sql);
}

void datePartCall(FunctionCall& c) {
    std::string part = c.datePart();
    c.t.sql = "tsql_datepart('" + part + "'," + c.asDate(c.a[1]).sql + ")";
    if (c.name() != "datename") return;
    // names as a Chinese server gives them: months as two digits, weekdays as 星期X
    if (part == "month" || part == "mm" || part == "m")
        c.t.sql = "printf('%02d', " + c.t.sql + ")";
    else if (part == "weekday" || part == "dw")
        c.t.sql = "(CASE " + c.t.sql + " WHEN 1 THEN '星期日' WHEN 2 THEN '星期一' WHEN 3 THEN '星期二' WHEN 4 THEN "
                  "'星期三' WHEN 5 THEN '星期四' WHEN 6 THEN '星期五' ELSE '星期六' END)";
    else
        c.t.sql = "CAST(" + c.t.sql + " AS TEXT)";
}

void dateAddCall(FunctionCall& c) {
    std::string part = c.datePart();
    if (c.name() == "dateadd") c.t.type = c.a[2].type.isDateTime() ? c.a[2].type : SqlType{TypeId::DateTime};
    c.t.sql = "tsql_" + c.name() + "('" + part + "'," + c.expand(c.fn.sql) + ")";
}

// ABS, SIGN, CEILING, FLOOR: the argument's type (CEILING and FLOOR of a decimal keep
// its whole digits)
void mathCall(FunctionCall& c) {
    Typed x = c.asFloat(c.a[0]);
    const SqlType& d = c.declaredType(0);
    c.t.type = d.isCharacter() ? x.type : d;
    c.t.sql = "tsql_" + c.name() + "(" + x.sql + ")";
    if ((c.name() == "ceiling" || c.name() == "floor") && d.id == TypeId::Numeric)
        c.t.type = SqlType{TypeId::Numeric, 0, std::min(38, std::max(1, d.precision - d.scale + 1)), 0};
}

// POWER: the argument's type, a decimal's scale at precision 38 (POWER(2.0, 10) is 1024.0)
void powerCall(FunctionCall& c) {
    Typed& t = c.t;
    const SqlType& d = c.declaredType(0);
    t.type = d.isCharacter() ? SqlType{TypeId::Float} : d.id == TypeId::Numeric ? SqlType{TypeId::Numeric, 0, 38, d.scale} : d;
    if (t.type.isInteger() && t.type.id != TypeId::Bit && c.a.size() == 2)
        t.sql = "tsql_power(" + c.list() + ",'" + typeText(t.type) + "')";
    else
        t.sql = "tsql_power(" + c.list() + ")";
}

void replicateCall(FunctionCall& c) {
    // a (max) argument gives a (max) result; otherwise the result stops at 8000 bytes
    bool max = c.a[0].type.length == -1;
    if (max) c.t.type.length = -1;
    c.t.sql = "tsql_replicate(" + c.asText(c.a[0]).sql + "," + c.asInt(c.a[1]).sql + "," +
              (max ? "-1" : c.a[0].type.isUnicode() ? "4000" : "8000") + ")";
}

void concatCall(FunctionCall& c) {
    bool unicode = false;
    std::string s = std::string(c.fn.sql) + "(";
    for (std::size_t i = 0; i < c.a.size(); ++i) {
        unicode = unicode || c.a[i].type.isUnicode();
        s += (i ? "," : "") + c.asText(c.a[i]).sql;
    }
    c.t.sql = s + ")";
    c.t.type = unicode ? SqlType{TypeId::NVarChar, 4000} : SqlType{TypeId::VarChar, 8000};
}

void stuffCall(FunctionCall& c) {
    c.t.type = c.a[0].type.isUnicode() || c.a[3].type.isUnicode() ? SqlType{TypeId::NVarChar, 4000}
                                                                  : SqlType{TypeId::VarChar, 8000};
    c.t.sql = c.expand(c.fn.sql);
}

// FORMAT takes numbers and dates only (8116 for anything else).
void formatCall(FunctionCall& c) {
    const SqlType& at = c.a[0].type;
    if ((!c.a[0].isNull && at.id != TypeId::Unknown && !at.isNumber() && !at.isDateTime()) || at.id == TypeId::Bit) {
        std::string name = typeText(at);
        c.tr.error(8116, {name.substr(0, name.find('(')), "format", "1"}, c.e.line);
    }
    c.t.sql = c.expand(c.fn.sql);
}

void dbNameCall(FunctionCall& c) { c.t.sql = sqlLiteral(Value::fromText(c.tr.env.database)); }

// A value the batch keeps (@@IDENTITY, the error being handled, the nesting level), bound at run time.
void globalVarCall(FunctionCall& c) {
    ParamRef p;
    p.kind = ParamKind::GlobalVar;
    p.name = c.fn.sql.empty() ? c.name() : std::string(c.fn.sql);
    if (types::heldScaled(c.t.type)) {  // a plain number kept: held as the result type holds it when bound
        p.convert = true;
        p.to = c.t.type;
        p.context = ConversionContext::Cast;
    }
    c.t.sql = c.tr.paramSql(c.tr.addParam(p));
}

void strCall(FunctionCall& c) {
    // the length when it is a literal, else the most it can be
    c.t.type = SqlType{TypeId::VarChar, 10};
    if (c.a.size() > 1) c.t.type.length = 8000;
    const parse::Literals* literals = c.tr.literals;
    if (c.a.size() > 1 && c.e.args[1]->kind == ExprKind::Literal && literals &&
        literals->values[c.e.args[1]->slot].kind == ValueKind::Integer) {
        std::int64_t n = literals->values[c.e.args[1]->slot].integer;
        if (n > 0 && n <= 8000) c.t.type.length = static_cast<int>(n);
    }
    c.t.sql = c.expand(c.fn.sql);
}

// A user-defined scalar function, run by the engine through qm_udf; any other name is unknown.
void userFunctionCall(FunctionCall& c) {
    Translator::Impl& tr = c.tr;
    const int line = c.e.line;
    catalog::Object* fn = tr.env.catalog->find(c.name());
    if (!fn || fn->kind != catalog::ObjectKind::Function) tr.error(195, {c.name()}, line);
    if (fn->inlineTable || fn->multiStatementTable) tr.error(4121, {"dbo", "dbo." + fn->name}, line);  // a table-valued one: not here
    if (!fn->module) {
        Message m;
        fn->module = catalog::Catalog::parseModule(fn->definition, m);
        if (!fn->module) tr.error(m, line);
    }
    const ast::Stmt& create = fn->module->create();
    if (c.a.size() > create.params.size()) tr.error(8144, {fn->name}, line);
    if (c.a.size() < create.params.size()) tr.error(313, {fn->name}, line);
    std::string sql = "qm_udf(" + sqlLiteral(Value::fromText(fn->name));
    for (std::size_t i = 0; i < create.params.size(); ++i)
        sql += "," + tr.convertTo(c.a[i], create.params[i].type, ConversionContext::Argument, line).sql;
    c.t.sql = sql + ")";
    c.t.type = create.decls.front().type;
}

constexpr SqlType kInt{TypeId::Int}, kBigInt{TypeId::BigInt}, kFloat{TypeId::Float}, kName{TypeId::NVarChar, 128},
    kDate{TypeId::Date}, kDateTime{TypeId::DateTime}, kNone{};

// The built-in functions. A scalar function with lo 0 and hi kMany takes any arguments unchecked.
const Builtin kBuiltins[] = {
    // aggregates
    {"count", 1, 1, Kind::Aggregate, Result::Fixed, kInt, "", countCall},
    {"count_big", 1, 1, Kind::Aggregate, Result::Fixed, kBigInt, "", countCall},
    {"sum", 1, 1, Kind::Aggregate, Result::Translation, kNone, "", sumAvgCall},
    {"avg", 1, 1, Kind::Aggregate, Result::Translation, kNone, "", sumAvgCall},
    {"min", 1, 1, Kind::Aggregate, Result::Translation, kNone, "", minMaxCall},
    {"max", 1, 1, Kind::Aggregate, Result::Translation, kNone, "", minMaxCall},
    {"string_agg", 2, 2, Kind::Aggregate, Result::Translation, kNone, "", stringAggCall},
    // ranking and offset functions (under OVER)
    {"row_number", 0, 0, Kind::Window, Result::Fixed, kBigInt, "$n($*)"},
    {"rank", 0, 0, Kind::Window, Result::Fixed, kBigInt, "$n($*)"},
    {"dense_rank", 0, 0, Kind::Window, Result::Fixed, kBigInt, "$n($*)"},
    {"ntile", 1, 1, Kind::Window, Result::Fixed, kBigInt, "$n($*)"},
    {"percent_rank", 0, 0, Kind::Window, Result::Fixed, kFloat, "$n($*)"},
    {"cume_dist", 0, 0, Kind::Window, Result::Fixed, kFloat, "$n($*)"},
    {"lag", 1, 3, Kind::Window, Result::FirstArgument, kNone, "$n($*)"},
    {"lead", 1, 3, Kind::Window, Result::FirstArgument, kNone, "$n($*)"},
    {"first_value", 1, 1, Kind::Window, Result::FirstArgument, kNone, "$n($*)"},
    {"last_value", 1, 1, Kind::Window, Result::FirstArgument, kNone, "$n($*)"},
    // text
    {"len", 1, 1, Kind::Scalar, Result::Fixed, kInt, "tsql_len($t0)"},
    {"datalength", 1, 1, Kind::Scalar, Result::Fixed, kInt, "", datalengthCall},
    {"substring", 3, 3, Kind::Scalar, Result::VarcharOf, kNone, "tsql_substring($t0,$i1,$i2)"},
    {"left", 2, 2, Kind::Scalar, Result::VarcharOf, kNone, "tsql_left($t0,$i1)"},
    {"right", 2, 2, Kind::Scalar, Result::VarcharOf, kNone, "tsql_right($t0,$i1)"},
    {"upper", 1, 1, Kind::Scalar, Result::SameText, kNone, "tsql_upper($t0)"},
    {"lower", 1, 1, Kind::Scalar, Result::SameText, kNone, "tsql_lower($t0)"},
    {"ltrim", 1, 1, Kind::Scalar, Result::VarcharOf, kNone, "tsql_ltrim($t0)"},
    {"rtrim", 1, 1, Kind::Scalar, Result::VarcharOf, kNone, "tsql_rtrim($t0)"},
    {"trim", 1, 1, Kind::Scalar, Result::VarcharOf, kNone, "tsql_trim($t0)"},
    {"replace", 3, 3, Kind::Scalar, Result::TextOf, kNone, "tsql_replace($t0,$t1,$t2)"},
    {"charindex", 2, 3, Kind::Scalar, Result::Fixed, kInt, "tsql_charindex($t0,$t1,[$i2|1])"},
    {"patindex", 2, 2, Kind::Scalar, Result::Fixed, kInt, "qm_patindex($t0,$t1)"},
    {"space", 1, 1, Kind::Scalar, Result::Fixed, {TypeId::VarChar, 8000}, "tsql_space($i0,8000)"},
    {"replicate", 2, 2, Kind::Scalar, Result::TextOf, kNone, "", replicateCall},
    {"reverse", 1, 1, Kind::Scalar, Result::VarcharOf, kNone, "tsql_reverse($t0)"},
    {"concat", 2, kMany, Kind::Scalar, Result::Translation, kNone, "tsql_concat_n", concatCall},
    {"concat_ws", 3, kMany, Kind::Scalar, Result::Translation, kNone, "tsql_concat_ws", concatCall},
    {"stuff", 4, 4, Kind::Scalar, Result::Translation, kNone, "tsql_stuff($t0,$i1,$i2,$t3)", stuffCall},
    {"quotename", 1, 2, Kind::Scalar, Result::Fixed, {TypeId::NVarChar, 258}, "tsql_quotename($t0[,$t1])"},
    {"ascii", 1, 1, Kind::Scalar, Result::Fixed, kInt, "unicode($a0)"},
    {"unicode", 1, 1, Kind::Scalar, Result::Fixed, kInt, "unicode($a0)"},
    {"char", 1, 1, Kind::Scalar, Result::Fixed, {TypeId::Char, 1}, "tsql_char($i0,255)"},
    {"nchar", 1, 1, Kind::Scalar, Result::Fixed, {TypeId::NChar, 1}, "tsql_char($i0,65535)"},
    {"format", 2, 3, Kind::Scalar, Result::Fixed, {TypeId::NVarChar, 4000}, "tsql_format($a0,$t1,'$T0'[,$t2])",
     formatCall},
    {"str", 1, 3, Kind::Scalar, Result::Translation, kNone, "tsql_str($f0,[$i1|10],[$i2|0])", strCall},
    // NULLs and choices
    {"isnull", 2, 2, Kind::Scalar, Result::Translation, kNone, "", isnullCall},
    {"coalesce", 2, kMany, Kind::Scalar, Result::Translation, kNone, "", coalesceCall},
    {"nullif", 2, 2, Kind::Scalar, Result::Translation, kNone, "", nullifCall},
    {"iif", 3, 3, Kind::Scalar, Result::Translation, kNone, "(CASE WHEN $a0 THEN $a1 ELSE $a2 END)", iifCall},
    {"choose", 2, kMany, Kind::Scalar, Result::Translation, kNone, "", chooseCall},
    // dates
    {"getdate", 0, 0, Kind::Scalar, Result::Fixed, kDateTime, "tsql_getdate()"},
    {"sysdatetime", 0, 0, Kind::Scalar, Result::Fixed, kDateTime, "tsql_getdate()"},
    {"getutcdate", 0, 0, Kind::Scalar, Result::Fixed, kDateTime, "tsql_getdate()"},
    {"current_timestamp", 0, kMany, Kind::Scalar, Result::Fixed, kDateTime, "tsql_getdate()"},
    {"year", 1, 1, Kind::Scalar, Result::Fixed, kInt, "tsql_datepart('year',$d0)"},
    {"month", 1, 1, Kind::Scalar, Result::Fixed, kInt, "tsql_datepart('month',$d0)"},
    {"day", 1, 1, Kind::Scalar, Result::Fixed, kInt, "tsql_datepart('day',$d0)"},
    {"datepart", 2, 2, Kind::DatePart, Result::Fixed, kInt, "", datePartCall},
    {"datename", 2, 2, Kind::DatePart, Result::Fixed, {TypeId::NVarChar, 30}, "", datePartCall},
    {"dateadd", 3, 3, Kind::DatePart, Result::Translation, kNone, "$i1,$d2", dateAddCall},
    {"datediff", 3, 3, Kind::DatePart, Result::Fixed, kInt, "$d1,$d2", dateAddCall},
    {"datefromparts", 3, 3, Kind::Scalar, Result::Fixed, kDate, "printf('%04d-%02d-%02d',$i0,$i1,$i2)"},
    {"eomonth", 1, 2, Kind::Scalar, Result::Fixed, kDate,
     "date($d0, 'start of month', printf('%+d months', [(1 + $i1)|1]), '-1 day')"},
    {"isdate", 1, 1, Kind::Scalar, Result::Fixed, kInt, "(qm_try_convert($a0,'datetime','$T0',-1) IS NOT NULL)"},
    // numbers
    {"abs", 1, 1, Kind::Scalar, Result::Translation, kNone, "", mathCall},
    {"sign", 1, 1, Kind::Scalar, Result::Translation, kNone, "", mathCall},
    {"ceiling", 1, 1, Kind::Scalar, Result::Translation, kNone, "", mathCall},
    {"floor", 1, 1, Kind::Scalar, Result::Translation, kNone, "", mathCall},
    {"round", 2, 3, Kind::Scalar, Result::FloatIfText, kNone, "tsql_round($a0,$i1[,$a2])"},
    {"power", 2, 2, Kind::Scalar, Result::Translation, kNone, "", powerCall},
    {"sqrt", 1, 1, Kind::Scalar, Result::Fixed, kFloat, "tsql_sqrt($*)"},
    {"exp", 1, 1, Kind::Scalar, Result::Fixed, kFloat, "exp($*)"},
    {"log", 1, 2, Kind::Scalar, Result::Fixed, kFloat, "tsql_log($*)"},
    {"log10", 1, 1, Kind::Scalar, Result::Fixed, kFloat, "log10($*)"},
    {"square", 1, 1, Kind::Scalar, Result::Fixed, kFloat, "(($a0)*($a0)*1.0)"},
    {"pi", 0, 0, Kind::Scalar, Result::Fixed, kFloat, "3.141592653589793"},
    {"rand", 0, 1, Kind::Scalar, Result::Fixed, kFloat, "((random() / 18446744073709551616.0) + 0.5)"},
    {"isnumeric", 1, 1, Kind::Scalar, Result::Fixed, kInt, "qm_isnumeric($a0)"},
    // the system
    {"newid", 0, 0, Kind::Scalar, Result::Fixed, {TypeId::UniqueIdentifier}, "qm_newid()"},
    {"object_id", 1, 2, Kind::Scalar, Result::Fixed, kInt, "qm_object_id($a0[,$t1])"},
    {"object_name", 1, 2, Kind::Scalar, Result::Fixed, kName,
     "ifnull((SELECT name FROM qm_catalog WHERE id = $i0), qm_system_object_name($i0))"},
    {"db_name", 0, 1, Kind::Scalar, Result::Fixed, kName, "", dbNameCall},
    {"user_name", 0, 1, Kind::Scalar, Result::Fixed, kName, "'dbo'"},
    {"suser_sname", 0, 1, Kind::Scalar, Result::Fixed, kName, "'dbo'"},
    {"suser_name", 0, 1, Kind::Scalar, Result::Fixed, kName, "'dbo'"},
    {"user_id", 0, 1, Kind::Scalar, Result::Fixed, kName, "'dbo'"},
    {"scope_identity", 0, 0, Kind::Scalar, Result::Fixed, {TypeId::Numeric, 0, 38, 0}, "@@identity", globalVarCall},
    {"ident_current", 1, 1, Kind::Scalar, Result::Fixed, {TypeId::Numeric, 0, 38, 0}, "@@identity", globalVarCall},
    {"error_message", 0, 0, Kind::Scalar, Result::Fixed, {TypeId::NVarChar, 4000}, "", globalVarCall},
    {"error_number", 0, 0, Kind::Scalar, Result::Fixed, kInt, "", globalVarCall},
    {"error_severity", 0, 0, Kind::Scalar, Result::Fixed, kInt, "", globalVarCall},
    {"error_state", 0, 0, Kind::Scalar, Result::Fixed, kInt, "", globalVarCall},
    {"error_line", 0, 0, Kind::Scalar, Result::Fixed, kInt, "", globalVarCall},
    {"error_procedure", 0, 0, Kind::Scalar, Result::Fixed, kName, "", globalVarCall},
    {"xact_state", 0, 0, Kind::Scalar, Result::Fixed, {TypeId::SmallInt}, "", globalVarCall},
    {"trigger_nestlevel", 0, 0, Kind::Scalar, Result::Fixed, kInt, "", globalVarCall},
};

// Built-ins of numbers that compute on floats.
bool isMathFunction(std::string_view name) {
    static const std::string_view names[] = {"abs", "sign", "ceiling", "floor", "round", "power", "sqrt", "exp",
                                             "log", "log10", "square", "str", "format"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

const Builtin* findBuiltin(const std::string& name) {
    static const std::unordered_map<std::string_view, const Builtin*> byName = [] {
        std::unordered_map<std::string_view, const Builtin*> m;
        for (const Builtin& b : kBuiltins) m.emplace(b.name, &b);
        return m;
    }();
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

// " OVER (PARTITION BY … ORDER BY … frame)"
std::string windowSql(Translator::Impl& tr, const ast::Window& w, Scope& scope) {
    auto key = [&](const Expr& x) {
        Typed k = tr.expr(x, scope);
        return k.sql + (k.type.isCharacter() && !k.isColumn ? " COLLATE TSQL_CI" : "");
    };
    std::string window = " OVER (";
    if (!w.partition.empty()) {
        window += "PARTITION BY ";
        for (std::size_t i = 0; i < w.partition.size(); ++i) window += (i ? ", " : "") + key(*w.partition[i]);
    }
    if (!w.order.empty()) {
        window += w.partition.empty() ? "ORDER BY " : " ORDER BY ";
        for (std::size_t i = 0; i < w.order.size(); ++i)
            window += (i ? ", " : "") + key(*w.order[i].first) + (w.order[i].second ? " DESC" : "");
    }
    if (!w.frame.empty()) window += " " + w.frame;
    return window + ")";
}

}  // namespace

// UPDATE(column) and COLUMNS_UPDATED() of a trigger: whether the firing statement set the
// column, and the bit mask of the columns it set, read from the trigger's frame when it runs
// (one plan serves every statement that fires the trigger).
Typed Translator::Impl::updatedColumns(const Expr& e) {
    const bool single = e.op == "update";
    const bool inTrigger = env.trigger && env.trigger->table;
    if (single && !inTrigger) error(156, {"update"}, e.line);
    if (single && (e.args.size() != 1 || e.args[0]->kind != ExprKind::Column)) error(102, {"("}, e.line);
    if (!single && (!e.args.empty() || e.star)) error(174, {e.op, "0"}, e.line);
    ParamRef p;
    p.kind = ParamKind::GlobalVar;
    Typed t;
    if (single) {
        const std::string& name = e.args[0]->parts.back();
        int i = env.trigger->table->columnIndex(name);
        if (i < 0) error(207, {name}, e.line);
        p.name = "update(" + std::to_string(i) + ")";
        t.type = SqlType{TypeId::Bit};
    } else {
        t.type = SqlType{TypeId::VarBinary, 8000};
        if (!inTrigger) {
            t.sql = "NULL";
            t.isNull = true;
            return t;
        }
        p.name = "columns_updated";
    }
    t.nullable = false;
    t.sql = paramSql(addParam(p));
    return t;
}

Typed Translator::Impl::call(const Expr& e, Scope& scope) {
    const std::string& f = e.op;
    if (f == "update" || f == "columns_updated") return updatedColumns(e);
    const Builtin* fn = findBuiltin(f);
    // set while the aggregate under an OVER clause is translated; not passed on to its arguments
    const bool windowed = windowBase;
    windowBase = false;
    if (e.over && !windowed) {
        std::string window = windowSql(*this, *e.over, scope);
        if (fn && fn->kind == Kind::Window) {
            FunctionCall c{*this, e, scope, *fn, false, {}, {}};
            c.checkCount();
            for (std::size_t i = 0; i < e.args.size(); ++i) c.a.push_back(c.arg(i));
            c.setResultType();
            c.t.sql = c.expand(fn->sql) + window;
            return c.t;
        }
        windowBase = true;
        Typed t = call(e, scope);
        t.sql += window;
        t.aggregate = false;
        return t;
    }
    if (fn && fn->kind == Kind::Window) fn = nullptr;  // without OVER: not a built-in
    bool isAgg = fn && fn->kind == Kind::Aggregate;
    if (isAgg && e.distinct && windowed) error(10759, {}, e.line);
    if (windowed && f == "string_agg") error(4113, {f}, e.line);
    if (e.within && f != "string_agg") error(156, {"within"}, e.line);
    if (isAgg) {
        FunctionCall c{*this, e, scope, *fn, windowed, {}, {}};
        c.setResultType();
        fn->special(c);
        return c.t;
    }
    if (e.star) error(102, {"*"}, e.line);
    static const Builtin kUnknown{"", 0, kMany, Kind::Scalar, Result::Translation, {}, ""};
    FunctionCall c{*this, e, scope, fn ? *fn : kUnknown, false, {}, {}};
    // the date part of DATEPART/DATEADD/DATEDIFF/DATENAME is a word, not a column
    bool datePart = fn && fn->kind == Kind::DatePart;
    for (std::size_t i = 0; i < e.args.size(); ++i) c.a.push_back(datePart && i == 0 ? Typed{} : c.arg(i));
    for (auto& x : c.a) c.t.aggregate = c.t.aggregate || x.aggregate;
    if (!fn) {
        userFunctionCall(c);
        return c.t;
    }
    c.checkCount();
    // functions of floats take decimals as floats; a decimal result is held as its type holds it
    bool math = fn->kind == Kind::Scalar && isMathFunction(fn->name);
    if (math) {
        for (auto& x : c.a) c.declared.push_back(x.type);
        for (auto& x : c.a)
            if (types::heldScaled(x.type)) x = c.asFloat(x);
    }
    c.setResultType();
    if (fn->special)
        fn->special(c);
    else
        c.t.sql = c.expand(fn->sql);
    if (math && types::heldScaled(c.t.type)) {
        Typed fromFloat = c.t;
        fromFloat.type = SqlType{TypeId::Float};
        c.t = convertTo(fromFloat, c.t.type, ConversionContext::Implicit, e.line);
    }
    return c.t;
}

}  // namespace quillmere::engine::translate
