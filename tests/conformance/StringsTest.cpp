// String functions, concatenation, NULL-handling functions and CASE.
#include "Conformance.h"

namespace qmconf {
namespace {

TEST_F(Conformance, LengthAndSubstringFunctions) {
    check({
        {"select len(''), len(' '), len(null), len('  a'), len('a  ')", "[0,0,NULL,3,1] (1)"},
        {"select substring('abcdef', 2, 3), substring('abcdef', 0, 3), substring('abc', -1, 3)", "[bcd,ab,a] (1)"},
        {"select '>' + substring('abc', 5, 2) + '<', substring('abc', 2, 100)", "[><,bc] (1)"},
        {"select substring(N'张三丰', 2, 1), left(N'张三丰', 2), right('张三丰', 1)", "[三,张三,丰] (1)"},
        {"select left('abc', 5), right('abc', 5), left('abc', 0) + '|'", "[abc,abc,|] (1)"},
        {"select substring('abc', 1, -1)", "E537"},
        {"select substring(null, 1, 2), left(null, 1)", "[NULL,NULL] (1)"},
    });
}

TEST_F(Conformance, FormatNumbersAndDates) {
    setup({"create table f (i int, b bigint, n numeric(10,4), d datetime)",
           "insert f values (255, -1, 1234.5678, '2024-03-05 14:07:09.123')"});
    check({
        // standard numeric formats with and without a precision
        {"select format(12.5, 'N2'), format(1234567.891, 'N'), format(-1234.5, 'N1'), format(n, 'F3') from f",
         "[12.50,1,234,567.89,-1,234.5,1234.568] (1)"},
        {"select format(42, 'D5'), format(-42, 'D'), format(i, 'X'), format(i, 'x4'), format(-1, 'X'), format(b, 'X') from f",
         "[00042,-42,FF,00ff,FFFFFFFF,FFFFFFFFFFFFFFFF] (1)"},
        {"select format(1234.5, 'C', 'en-US'), format(-1234.5, 'C', 'en-US'), format(n, 'E', 'en-US') from f",
         "[$1,234.50,($1,234.50),1.234568E+003] (1)"},
        {"select format(0.5, 'N0'), format(2.5, 'F0'), format(-0.001, 'N2'), format(0.0012, 'e2')",
         "[1,3,0.00,1.20e-003] (1)"},
        // custom patterns: placeholders, grouping, sections, percent, literals
        {"select format(1234567.8, '#,##0'), format(1234567.8, '#,##0.00'), format(5, '000'), format(0.5, '#.##')",
         "[1,234,568,1,234,567.80,005,.5] (1)"},
        {"select format(-5, '0;(0)'), format(0, '0;(0);zero'), format(0.256, '0.0%'), format(5551234, '000-0000')",
         "[(5),zero,25.6%,555-1234] (1)"},
        {"select format(3.14159, '0.00 ''m''')", "[3.14 m] (1)"},
        // dates: custom patterns and the cultures' names
        {"select format(d, 'yyyy-MM-dd HH:mm'), format(d, 'dd/MM/yy'), format(d, 'HH:mm:ss.fff') from f",
         "[2024-03-05 14:07,05/03/24,14:07:09.123] (1)"},
        {"select format(d, 'MMMM d, yyyy', 'en-US'), format(d, 'ddd hh:mm tt', 'en-US'), format(d, 'd', 'en-US') from f",
         "[March 5, 2024,Tue 02:07 PM,3/5/2024] (1)"},
        {"select format(d, 'dddd', 'zh-CN'), format(d, 'MMMM', 'zh-CN'), format(d, 'D', 'zh-CN'), format(d, 'tt', 'zh-CN') from f",
         "[星期二,三月,2024年3月5日,下午] (1)"},
        // what .NET refuses gives NULL; a NULL value or format too
        {"select format(1.5, 'D'), format(12.5, 'Q'), format(null, 'N'), format(1, null)", "[NULL,NULL,NULL,NULL] (1)"},
        {"select format('abc', 'N')", "E8116"},
        {"select format(1)", "E189"},
    });
}

// A time value is formatted as .NET formats a TimeSpan: literals must be escaped or
// quoted, and DateTime-only specifiers make the format invalid (NULL).
TEST_F(Conformance, FormatTimeValues) {
    setup({"create table tv (t time, u time(3))", "insert tv values ('13:05:07', '08:04:03.25')"});
    check({
        {"select format(t, 'hh\\:mm'), format(t, 'hh\\:mm\\:ss'), format(u, 'hh\\:mm\\:ss\\.fff'), "
         "format(u, 'hh''h''mm'), format(u, '%h'), format(u, 'ss\\.FFFF'), format(t, 'dd\\.hh') from tv",
         "[13:05,13:05:07,08:04:03.250,08h04,8,03.25,00.13] (1)"},
        {"select format(t, 'c'), format(t, 'g'), format(t, 'G'), format(u, 'c'), format(u, 'g'), format(u, 'T', 'en-US') "
         "from tv",
         "[13:05:07,13:05:07,0:13:05:07.0000000,08:04:03.2500000,8:04:03.25,08:04:03.2500000] (1)"},
        {"select format(t, 'tt'), format(t, 'hh:mm'), format(t, 'HH\\:mm'), format(t, 'h'), format(t, 'hhh'), "
         "format(u, 'ffffffff'), format(t, 'hh\\') from tv",
         "[NULL,NULL,NULL,NULL,NULL,NULL,NULL] (1)"},
        {"select format(cast('13:05:07' as time), 'hh\\:mm'), format(cast(null as time), 'c')", "[13:05,NULL] (1)"},
    });
}

// A culture .NET does not know is refused (9818); one it knows that the engine does
// not carry gives NULL.
TEST_F(Conformance, FormatCultures) {
    check({
        {"select format(1234.5, 'N1', 'EN-us'), format(1234.5, 'N1', 'iv'), format(1234.5, 'N1', 'zh-Hans-CN')",
         "[1,234.5,1,234.5,1,234.5] (1)"},
        {"select format(1, 'N', 'xx-YY')", "E9818"},
        {"select format(getdate(), 'g', '')", "E9818"},
        {"select format(1, 'N', 'en-US-x')", "E9818"},
        {"declare @c varchar(10) = 'klingon'; select format(1, 'N', @c)", "E9818"},
        {"select format(1, 'N', 'de-DE'), format(1, 'N', 'sr-Latn-RS'), format(1, 'N', 'es-419')", "[NULL,NULL,NULL] (1)"},
        {"select format(1, 'N', 'xx'); print 'next'", "E9818 P:next"},
    });
}

TEST_F(Conformance, SearchAndReplaceFunctions) {
    check({
        {"select charindex('b', 'abcb'), charindex('b', 'abcb', 3), charindex('x', 'abc')", "[2,4,0] (1)"},
        {"select charindex('B', 'abc')", "[2] (1)"},
        {"select charindex('x', null)", "[NULL] (1)"},
        {"select replace('aXbxc', 'x', '-')", "[a-b-c] (1)"},
        {"select replace('abc', 'b', null)", "[NULL] (1)"},
        {"select replace('abc', 'b', '')", "[ac] (1)"},
        {"select reverse('abc'), replicate('ab', 3), '>' + space(3) + '<'", "[cba,ababab,>   <] (1)"},
    });
}

TEST_F(Conformance, TrimCaseAndConcatenation) {
    check({
        {"select ltrim('  a  ') + '|', '|' + rtrim('  a  ') + '|'", "[a  |,|  a|] (1)"},
        {"select upper('abc') + lower('DEF'), upper(null)", "[ABCdef,NULL] (1)"},
        {"select upper(N'abc张')", "[ABC张] (1)"},
        {"select 'book' + 'case', 'abc' + null", "[bookcase,NULL] (1)"},
        {"select concat('a', null, 'b'), concat(null, null) + '|'", "[ab,|] (1)"},
        {"select ascii('A'), char(66), unicode(N'张'), nchar(24352)", "[65,B,24352,张] (1)"},
        {"declare @c char(5) = 'ab'; select @c + 'x'", "[ab   x] (1)"},
        {"select 'it''s'", "[it's] (1)"},
    });
}

TEST_F(Conformance, NullFunctionsAndCase) {
    check({
        {"select isnull(null, 'x'), isnull('a', 'x'), isnull(null, null)", "[x,a,NULL] (1)"},
        {"declare @v varchar(2); select isnull(@v, 'abcdef'), coalesce(@v, 'abcdef')", "[ab,abcdef] (1)"},
        {"select coalesce(null, null, 3), coalesce(null, 'a')", "[3,a] (1)"},
        {"select nullif(1, 1), nullif(1, 2)", "[NULL,1] (1)"},
        {"select case when null = null then 1 else 0 end", "[0] (1)"},
        {"select case 'A' when 'a' then 'ci' else 'cs' end", "[ci] (1)"},
        {"select case 2 when 1 then 'one' when 2 then 'two' end, case 3 when 1 then 'one' end", "[two,NULL] (1)"},
        {"select case when 1 > 2 then 'a' when 2 > 1 then 'b' else 'c' end", "[b] (1)"},
        {"select iif(1 > 0, 'y', 'n')", "[y] (1)"},
        {"select case when 1 = 0 then 1 else 'x' end", "E245"},
        {"select case when 1 = 0 then 1 else '2' end + 1", "[3] (1)"},
    });
}

TEST_F(Conformance, StringFunctionsOnNumbersAndCursors) {
    setup({"create table s (id int, name varchar(10))", "insert s values (1, 'a'), (2, 'b'), (3, 'c')"});
    check({
        {"select left(12345, 2), substring(12345, 2, 2), replace(12.5, '.', ','), upper(1), len(1.50), reverse(123)",
         "[12,23,12,5,1,4,321] (1)"},
        {"select '1' + 1, 1 + '1', '1' + '1', cast(1 as varchar) + 1, N'1' + 1", "[2,2,11,2,2] (1)"},
        {"select 1 + 'a'", "E245"},
        {"declare c cursor local fast_forward for select id, name from s order by id; declare @i int, @n varchar(10); "
         "open c; fetch next from c into @i, @n; while @@fetch_status = 0 begin print @n; fetch next from c into @i, @n end; "
         "print @@fetch_status; close c; deallocate c",
         "P:a P:b P:c P:-1"},
        {"declare c2 cursor for select id from s; declare @i int, @n int; open c2; fetch next from c2 into @i, @n", "E16924"},
        {"select cast(cast('2007-03-02 18:00' as datetime) as int), datediff(day, 0, '2007-03-02')", "[39142,39141] (1)"},
        {"select cast('2007-03-02 12:00' as datetime) - 1", "[2007-03-01 12:00:00.000] (1)"},
    });
}

TEST_F(Conformance, CharactersOutsideTheCodePage) {
    setup({"create table cv (v varchar(10), n nvarchar(10))"});
    check({
        {"select len(N'😀'), cast(N'😀' as varchar(10))", "[2,??] (1)"},
        {"select len(N'a😀b'), datalength(N'😀'), cast(N'😀' as nvarchar(4))", "[4,4,😀] (1)"},
        {"select cast(N'กx中é' as varchar(10)), datalength(cast(N'中' as varchar(4)))", "[?x中é,2] (1)"},
        {"declare @v varchar(10) = N'😀'; select @v, len(@v)", "[??,2] (1)"},
        {"insert cv values (N'a😀', N'a😀'); select v, n, len(v), len(n) from cv", "(1) [a??,a😀,3,3] (1)"},
        {"select cast(N'plain ascii' as varchar(20))", "[plain ascii] (1)"},
    });
}

TEST_F(Conformance, NullifFollowsCollation) {
    check({{"select nullif('a', 'A'), nullif('a', 'a  ')", "[NULL,NULL] (1)"}});
}

TEST_F(Conformance, ReplicateLimit) {
    check({{"select len(replicate('a', 100000000)), len(replicate('ab', 5000))", "[8000,8000] (1)"}});
}

TEST_F(Conformance, CaseConvertsOnlyTheChosenBranch) {
    check({
        {"select case when 1 = 1 then 1 else 'x' end", "[1] (1)"},
        {"select case when 1 = 0 then 1 else '7' end", "[7] (1)"},
    });
}

TEST_F(Conformance, Quotename) {
    check({{"select quotename('a]b'), quotename('x', '''')", "[[a]]b],'x'] (1)"}});
}

}  // namespace
}  // namespace qmconf
