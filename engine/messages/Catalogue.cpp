// The message catalogue: every error, warning and informational message the
// engine sends, with its number, severity, usual state and the wording of a
// Chinese (Simplified) SQL Server. Nothing else in the engine words a message.
//
// Templates: {1}, {2} ... are the arguments (see engine/Errors.h for their
// order); {?N:text} is text shown only when argument N is given and not empty.
// Entries marked kOurs carry our own wording: the server's Chinese text of that
// number is not known to us.
#include "engine/messages/Messages.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace quillmere::engine {

namespace {

constexpr bool kOurs = true;

struct Entry {
    int number;
    int severity;
    int state;
    const char* text;
    bool ours = false;  // our wording, not the server's
};

// sorted by number
constexpr Entry kCatalogue[] = {
    {102, 15, 1, "“{1}”附近有语法错误。"},
    {104, 15, 1, "如果语句中包含 UNION、INTERSECT 或 EXCEPT 运算符，则 ORDER BY 项必须出现在选择列表中。"},
    {105, 15, 1, "字符串 '{1}' 后的引号不成对。"},
    {108, 15, 1, "ORDER BY 位置号 {1} 超出了选择列表中项数的范围。"},
    {109, 15, 1, "INSERT 语句中列的数目大于 VALUES 子句中指定的值的数目。VALUES 子句中值的数目必须与 INSERT 语句中指定的列的数目匹配。"},
    {110, 15, 1, "INSERT 语句中列的数目小于 VALUES 子句中指定的值的数目。VALUES 子句中值的数目必须与 INSERT 语句中指定的列的数目匹配。"},
    {111, 15, 1, "'{1}' 必须是查询批次中的第一个语句。"},
    {113, 15, 1, "缺少注释结束标记 '*/'。"},
    {116, 16, 1, "当没有用 EXISTS 引入子查询时，在选择列表中只能指定一个表达式。"},
    {119, 15, 1, "必须传递参数数目 {1}，并以 '@name = value' 的形式传递后续的参数。一旦使用了 '@name = value' 形式之后，所有后续的参数就必须以 '@name = value' 的形式传递。"},
    {120, 15, 1, "INSERT 语句的选择列表包含的项少于插入列表中的项。SELECT 语句中值的数目必须与 INSERT 语句中列的数目匹配。"},
    {121, 15, 1, "INSERT 语句的选择列表包含的项多于插入列表中的项。SELECT 语句中值的数目必须与 INSERT 语句中列的数目匹配。"},
    {128, 15, 1, "在此上下文中不允许使用名称 \"{1}\"。有效的表达式包括常量、常量表达式和变量(在某些上下文中)。不允许使用列名。"},
    {130, 16, 1, "不能对包含聚合或子查询的表达式执行聚合函数。"},
    {131, 15, 1, "为类型 '{2}' 指定的大小({1})超出了任意数据类型所允许的最大值({3})。", kOurs},
    {132, 15, 1, "标签 '{1}' 已声明。标签名称在查询批次或存储过程内部必须唯一。"},
    {133, 15, 1, "GOTO 语句引用了标签 '{1}'，但未声明该标签。"},
    {134, 15, 1, "变量名 '{1}' 已声明。变量名在查询批次或存储过程内部必须唯一。"},
    {135, 15, 1, "不能在 WHILE 语句范围之外使用 BREAK 语句。"},
    {136, 15, 1, "不能在 WHILE 语句范围之外使用 CONTINUE 语句。"},
    {137, 15, 2, "必须声明标量变量 \"{1}\"。"},
    {141, 15, 1, "向变量赋值的 SELECT 语句不能与数据检索操作结合使用。"},
    {144, 15, 1, "不能在用于 GROUP BY 子句分组依据列表的表达式中使用聚合或子查询。"},
    {145, 15, 1, "如果指定了 SELECT DISTINCT，那么 ORDER BY 子句中的项就必须出现在选择列表中。"},
    {147, 15, 1, "聚合不应出现在 WHERE 子句中，除非该聚合位于 HAVING 子句或选择列表所包含的子查询中，并且要对其进行聚合的列是外部引用。"},
    {148, 15, 1, "在与 WAITFOR 一起使用的时间字符串 '{1}' 中的时间语法不正确。", kOurs},
    {155, 15, 1, "'{1}' 不是可以识别的 datepart 选项。"},
    {156, 15, 1, "关键字 '{1}' 附近有语法错误。"},
    {159, 15, 1, "对于 DROP INDEX，必须同时给出表名和索引名，格式为 tablename.indexname。"},
    {168, 15, 1, "浮点值 '{1}' 超出了计算机表示范围({2} 个字节)。", kOurs},
    {174, 15, 1, "{1} 函数要求有 {2} 个参数。"},
    {178, 15, 1, "在此上下文中不能使用带有返回值的 RETURN 语句。"},
    {189, 15, 1, "{1} 函数要求有 {2} 到 {3} 个参数。"},
    {191, 15, 1, "SQL 语句的某些部分嵌套过深。请重写查询或将其分解为若干较小的查询。"},
    {195, 15, 10, "'{1}' 不是可以识别的 内置函数名称。"},
    {201, 16, 4, "过程或函数 '{1}' 需要参数 '{2}'，但未提供该参数。"},
    {205, 16, 1, "使用 UNION、INTERSECT 或 EXCEPT 运算符合并的所有查询必须在其目标列表中有相同数目的表达式。"},
    {206, 16, 2, "操作数类型冲突: {1} 与 {2} 不兼容"},
    {207, 16, 1, "列名 '{1}' 无效。"},
    {208, 16, 1, "对象名 '{1}' 无效。"},
    {209, 16, 1, "列名 '{1}' 不明确。"},
    {213, 16, 1, "列名或所提供值的数目与表定义不匹配。"},
    {215, 16, 1, "为对象 '{1}' 提供了参数，而该对象不是函数。如果这些参数是表提示，则需要 WITH 关键字。", kOurs},
    {217, 16, 1, "超出了存储过程、函数、触发器或视图的最大嵌套层数(最大层数为 32)。"},
    {220, 16, 2, "数据类型 {1} 出现算术溢出错误，值 = {2}。"},
    {232, 16, 3, "类型 {1} 出现算术溢出错误，值 = {2}。"},
    {241, 16, 1, "从字符串转换日期和/或时间时，转换失败。"},
    {242, 16, 3, "从 {1} 数据类型到 {2} 数据类型的转换产生一个超出范围的值。"},
    {244, 16, 2, "转换 {1} 值 '{2}' 时溢出了 {3} 列。请使用更大的整数列。"},
    {245, 16, 1, "在将 {1} 值 '{2}' 转换成数据类型 {3} 时失败。"},
    {248, 16, 1, "转换 {1} 值 '{2}' 时溢出了 {3} 列。"},
    {263, 16, 1, "必须指定要从中进行选择的表。"},
    {264, 16, 1, "在 SET 子句或 INSERT 的列列表中多次指定了列名 '{1}'。同一子句中不允许为一列分配多个值。"},
    {266, 16, 2, "EXECUTE 后的事务计数指示 BEGIN 和 COMMIT 语句的数目不匹配。上一计数 = {1}，当前计数 = {2}。"},
    {271, 16, 1, "无法修改列 \"{1}\"，因为它是计算列，或者是 UNION 运算符的结果。", kOurs},
    {286, 16, 1, "逻辑表 INSERTED 和 DELETED 不能更新。"},
    {313, 16, 1, "为过程或函数 {1} 提供的参数数目不足。"},
    {340, 16, 1, "无法对视图 \"{2}\" 创建触发器 \"{1}\"。不能对视图创建 AFTER 触发器。"},
    {402, 16, 1, "数据类型 {1} 和 {2} 在 {3} 运算符中不兼容。"},
    {443, 16, 14, "在函数内对带副作用的运算符 '{1}' 的使用无效。", kOurs},
    {444, 16, 2, "函数中包含的 Select 语句不能向客户端返回数据。", kOurs},
    {447, 16, 1, "表达式类型 {1} 对于 COLLATE 子句无效。"},
    {448, 16, 1, "排序规则 '{1}' 无效。"},
    {455, 16, 2, "函数中包含的最后一条语句必须是返回语句。", kOurs},
    {512, 16, 1, "子查询返回的值不止一个。当子查询跟随在 =、!=、<、<=、>、>= 之后，或子查询用作表达式时，这种情况是不允许的。"},
    {515, 16, 2, "不能将值 NULL 插入列 '{1}'，表 '{2}'；列不允许有 Null 值。{3} 失败。"},
    {517, 16, 1, "将值添加到 'datetime' 列导致溢出。"},
    {530, 16, 1, "语句被终止。完成执行语句前已用完最大递归 {1}。"},
    {535, 16, 0, "datediff 函数导致了溢出。用于分隔两个日期/时间实例的日期部分数过大。请尝试使用精度较低的日期部分的 datediff。"},
    {536, 16, 1, "传递给 {1} 函数的长度参数无效。"},
    {537, 16, 3, "传递给 LEFT 或 SUBSTRING 函数的长度参数无效。"},
    {544, 16, 1, "当 IDENTITY_INSERT 设置为 OFF 时，不能为表 '{1}' 中的标识列插入显式值。"},
    {545, 16, 1, "当 IDENTITY_INSERT 设置为 ON 时，必须为表 '{1}' 中的标识列指定显式值。"},
    {547, 16, 0, "{1} 语句与 {2} 约束\"{3}\"冲突。该冲突发生于数据库\"{4}\"，表\"{5}\"{6}。"},
    {550, 16, 1, "试图进行的插入或更新已失败，原因是目标视图或者目标视图所跨越的某一视图指定了 WITH CHECK OPTION，而该操作的一个或多个结果行又不符合 CHECK OPTION 约束。"},
    {557, 16, 2, "只有函数和某些扩展存储过程才能从函数内部执行。", kOurs},
    {628, 16, 1, "当没有活动的事务时，不能发出 SAVE TRANSACTION。"},
    {701, 17, 123, "资源池 'default' 没有足够的系统内存来运行此查询。", kOurs},
    {911, 16, 1, "数据库 '{1}' 不存在。请确保正确地输入了该名称。"},
    {1014, 15, 1, "TOP N 或 FETCH 行计数值不能为负。"},
    {1031, 15, 1, "百分比值必须介于 0 和 100 之间。", kOurs},
    {1033, 15, 1, "除非另外还指定了 TOP、OFFSET 或 FOR XML，否则，ORDER BY 子句在视图、内联函数、派生表、子查询和公用表表达式中无效。"},
    {1034, 15, 1, "语法错误: 在触发器声明中重复指定了操作 \"{1}\"。"},
    {1038, 16, 1, "对象名或列名缺失或为空。对于 SELECT INTO 语句，请确保每列均具有名称。"},
    {1062, 16, 1, "不允许在没有相应 ORDER BY 子句的情况下使用 TOP N WITH TIES 子句。", kOurs},
    {1087, 15, 1, "必须声明表变量 \"{1}\"。"},
    {1088, 16, 1, "找不到对象 \"{1}\"，因为它不存在或者您没有所需的权限。"},
    {1205, 13, 51, "事务(进程 ID {1})与另一个进程被死锁在 锁 资源上，并且已被选作死锁牺牲品。请重新运行该事务。"},
    {1222, 16, 56, "已超过了锁请求超时时段。另一个程序正在使用该数据库，请稍后重试。"},
    {1505, 16, 1, "因为发现对象名称 '{1}'{?2: 和索引名称 '{2}'} 有重复的键，所以 CREATE UNIQUE INDEX 语句终止。"},
    {1750, 16, 0, "无法创建约束或索引。请参阅前面的错误。"},
    {1759, 16, 0, "表 '{2}' 中的计算列 '{1}' 不能用于另一个计算列的定义。", kOurs},
    {1767, 16, 1, "外键 '{1}' 引用了无效的表 '{2}'。"},
    {1776, 16, 1, "在被引用表 '{1}' 中没有与外键 '{2}' 中的引用列列表匹配的主键或候选键。"},
    {1779, 16, 1, "表 '{1}' 已有主键。"},
    {1801, 16, 3, "数据库 '{1}' 已存在。请选择其他数据库名称。"},
    {1911, 16, 1, "列名 '{1}' 在目标表或语句中不存在。"},
    {1913, 16, 1, "操作失败，因为在表 '{2}' 上已存在名称为 '{1}' 的索引或统计信息。"},
    {2010, 16, 1, "无法对 '{1}' 执行更改，因为它是不兼容的对象类型。", kOurs},
    {2111, 16, 1, "无法对 {1} '{2}' 执行 CREATE TRIGGER，因为该对象上已存在 INSTEAD OF 触发器。"},
    {2601, 14, 1, "不能在具有唯一索引“{2}”的对象“{1}”中插入重复键的行。{?3:重复键值为 {3}。}"},
    {2627, 14, 1, "违反了 {1} 约束 '{2}'。不能在对象 '{3}' 中插入重复键。{?4:重复键值为 {4}。}"},
    {2705, 16, 3, "各表中的列名必须唯一。在表 '{1}' 中多次指定了列名 '{2}'。"},
    {2714, 16, 6, "数据库中已存在名为 '{1}' 的对象。"},
    {2715, 16, 1, "列、参数或变量 #1: 找不到数据类型 {1}。"},
    {2741, 16, 1, "SET DATEFORMAT 日期顺序 '{1}' 无效。"},
    {2750, 16, 1, "列或参数 #1: 指定的列精度 {1} 大于最大精度 38。", kOurs},
    {2812, 16, 62, "找不到存储过程 '{1}'。"},
    {3609, 16, 1, "事务在触发器中结束。批处理已中止。"},
    {3617, 16, 1, "操作已被用户取消。"},
    {3621, 0, 0, "语句已终止。"},
    {3623, 16, 1, "出现了无效的浮点操作。"},
    {3701, 11, 5, "无法对 {1} '{2}' 执行 删除，因为它不存在，或者您没有所需的权限。"},
    {3702, 16, 1, "无法删除数据库“{1}”，因为该数据库当前正在使用。"},
    {3726, 16, 1, "无法删除对象 '{1}'，因为该对象正由一个 FOREIGN KEY 约束 '{2}' 引用。"},
    {3728, 16, 1, "'{1}' 不是约束。"},
    {3902, 16, 1, "COMMIT TRANSACTION 请求没有对应的 BEGIN TRANSACTION。"},
    {3903, 16, 1, "ROLLBACK TRANSACTION 请求没有对应的 BEGIN TRANSACTION。"},
    {4060, 11, 1, "无法打开登录所请求的数据库 \"{1}\"。登录失败。"},
    {4104, 16, 1, "无法绑定由多个部分组成的标识符 \"{1}\"。"},
    {4113, 15, 1, "函数 '{1}' 不是有效的开窗函数，不能与 OVER 子句一起使用。", kOurs},
    {4121, 16, 1, "找不到列 \"{1}\" 或用户定义的函数或聚合 \"{2}\"，或者名称不明确。", kOurs},
    {4403, 16, 1, "无法更新视图或函数 '{1}'，因为它包含聚合、DISTINCT 或 GROUP BY 子句或者 PIVOT 或 UNPIVOT 运算符。"},
    {4405, 16, 1, "视图或函数 '{1}' 不可更新，因为修改会影响多个基表。"},
    {4406, 16, 1, "对视图或函数 '{1}' 的更新或插入失败，因为其中包含派生域或常量域。"},
    {4421, 16, 1, "无法更新 '{1}'。"},
    {4506, 16, 1, "视图或函数中的列名必须唯一。在视图或函数 '{2}' 中多次指定了列名 '{1}'。"},
    {4511, 16, 1, "创建视图或函数失败，因为没有为列 {1} 指定列名。"},
    {4701, 16, 1, "找不到对象 \"{1}\"，因为它不存在或者您没有所需的权限。"},
    {4712, 16, 1, "无法截断表 '{1}'，因为该表正由 FOREIGN KEY 约束引用。"},
    {4901, 16, 1, "ALTER TABLE 只允许添加满足下述条件的列: 列可以包含 Null 值；或者列指定了 DEFAULT 定义；或者要添加的列是标识列或时间戳列；或者，如果前几个条件均不满足，则表必须为空以允许添加此列。不能将列 '{1}' 添加到非空表 '{2}' 中，因为它不满足上述条件。", kOurs},
    {4902, 16, 1, "找不到对象 \"{1}\"，因为它不存在或者您没有所需的权限。"},
    {4924, 16, 1, "ALTER TABLE DROP COLUMN 失败，因为表 '{2}' 中不存在列 '{1}'。"},
    {5074, 16, 1, "对象依赖于列 '{1}'。"},
    {5701, 0, 2, "已将数据库上下文更改为 '{1}'。"},
    {8102, 16, 1, "无法更新标识列 '{1}'。"},
    {8106, 16, 1, "表 '{1}' 没有标识属性。无法执行 SET 操作。"},
    {8110, 16, 0, "不能向表 '{1}' 添加多个 PRIMARY KEY 约束。", kOurs},
    {8114, 16, 5, "从数据类型 {1} 转换为 {2} 时出错。"},
    {8115, 16, 2, "将 {1} 转换为数据类型 {2} 时出现算术溢出错误。"},
    {8116, 16, 1, "参数数据类型 {1} 对于 {2} 函数的参数 {3} 无效。"},
    {8117, 16, 1, "操作数数据类型 {1} 对于 {2} 运算符无效。"},
    {8120, 16, 1, "选择列表中的列 '{1}' 无效，因为该列没有包含在聚合函数或 GROUP BY 子句中。"},
    {8134, 16, 1, "遇到以零作除数错误。"},
    {8139, 16, 1, "外键中引用列的数目与被引用表中的主键或候选键的列数不同。"},
    {8144, 16, 2, "为过程或函数 {1} 指定了过多的参数。"},
    {8145, 16, 2, "{1} 不是过程 {2} 的参数。"},
    {8152, 16, 14, "将截断字符串或二进制数据。"},
    {8153, 10, 1, "警告: 聚合或其他 SET 操作消除了 Null 值。"},
    {8155, 16, 2, "没有为 '{2}' 的列 {1} 指定任何列名称。", kOurs},
    {8156, 16, 1, "多次为 '{2}' 指定了列 '{1}'。"},
    {8158, 16, 1, "'{1}' 包含的列多于在列列表中指定的列。", kOurs},
    {8159, 16, 1, "为视图或函数指定的列名与定义中的列数不同。"},
    {8162, 16, 2, "形参 \"{1}\" 未声明为 OUTPUT 参数，但传入的实参请求输出。", kOurs},
    {8167, 16, 1, "列 \"{1}\" 的类型与 UNPIVOT 列表中指定的其他列的类型冲突。", kOurs},
    {8169, 16, 2, "从字符串转换为 uniqueidentifier 时失败。"},
    {8178, 16, 1, "参数化查询 '{1}' 需要参数 '{2}'，但未提供该参数。", kOurs},
    {8197, 16, 1, "对象 '{1}' 不存在或对此操作无效。"},
    {8623, 16, 1, "查询处理器耗尽了内部资源，无法生成查询计划。这种情况很少出现，只有在查询极其复杂或引用了大量表或分区时才会出现。请简化查询。如果您认为该消息的出现是错误的，请与客户支持服务部门联系，以获取详细信息。", kOurs},
    {8672, 16, 1, "MERGE 语句多次尝试 UPDATE 或 DELETE 同一行。当目标行匹配多个源行时，就会发生这种情况。MERGE 语句不能多次 UPDATE/DELETE 目标表的同一行。请细化 ON 子句以确保目标行最多与一个源行匹配，或者使用 GROUP BY 子句对源行进行分组。", kOurs},
    {9818, 16, 1, "函数调用中提供的区域性参数 '{1}' 不受支持。", kOurs},
    {9829, 16, 1, "STRING_AGG 聚合结果超出了 {1} 字节的限制。请使用 LOB 类型以避免结果被截断。", kOurs},
    {10704, 16, 1, "要重新引发错误，THROW 语句必须在 CATCH 块内使用。"},
    {10709, 15, 1, "表值构造函数中每行的列数必须相同。", kOurs},
    {10710, 15, 1, "MERGE 语句的“{2}”子句中不允许使用“{1}”类型的操作。", kOurs},
    {10711, 15, 1, "MERGE 语句的“{2}”子句中不允许使用“{1}”类型的操作。", kOurs},
    {10712, 15, 1, "MERGE 语句中有两个“{1}”子句时，第一个子句必须指定 AND <search_condition> 子句。", kOurs},
    {10713, 15, 1, "MERGE 语句必须以分号(;)结尾。", kOurs},
    {10714, 15, 1, "“{1}”类型的操作在 MERGE 语句的“{2}”子句中不能出现多次。", kOurs},
    {10738, 15, 1, "INSERT 语句中行值表达式的数目超出了允许的最大行值数 1000。", kOurs},
    {10742, 15, 1, "OFFSET 子句中指定的偏移量不能为负数。", kOurs},
    {10744, 15, 1, "为 FETCH 子句提供的行数必须大于零。", kOurs},
    {10759, 15, 1, "不允许将 DISTINCT 与 OVER 子句一起使用。", kOurs},
    {15009, 16, 1, "对象 '{1}' 不存在于数据库 '{2}' 中，或者对此操作无效。"},
    {16905, 16, 1, "游标已打开。"},
    {16911, 16, 1, "fetch: 提取类型 {1} 不能与只进游标一起使用。", kOurs},
    {16915, 16, 1, "名为 '{1}' 的游标已存在。"},
    {16916, 16, 1, "名为 '{1}' 的游标不存在。"},
    {16917, 16, 1, "游标未打开。"},
    {16924, 16, 1, "游标提取: INTO 列表中声明的变量数目必须与所选列的数目匹配。"},
    {16929, 16, 1, "游标是只读的。", kOurs},
    {16930, 16, 1, "请求的行不在提取缓冲区中。", kOurs},
    {16932, 16, 1, "游标有一个 FOR UPDATE 列表，请求更新的列不在此列表中。", kOurs},
    {16933, 16, 1, "游标不包含正在修改的表，或者该表不能通过此游标更新。", kOurs},
    {16950, 16, 2, "变量 '{1}' 当前未分配游标。", kOurs},
    {40517, 16, 1, "此版本的 SQL Server 不支持关键字或语句选项“{1}”。"},
    {50000, 16, 1, "内部错误：{1}"},
};

// The details of an internal error (50000), by reason.
constexpr const char* kInternal[] = {
    "{1}",                                          // InternalReason::Detail
    "未选择数据库：请先执行 CREATE DATABASE 或 USE。",  // NoDatabase
    "GOTO 跳转超过了 {1} 次，批处理已中止。",          // GotoLimit
    "WHILE 循环超过了 {1} 次，批处理已中止。",         // WhileLimit
    "无法创建数据库文件 {1}",                          // CreateFile
    "未知的数据类型 {1}",                              // UnknownType
    "磁盘已满，无法写入数据库文件。",                  // DiskFull
    "嵌入式引擎无法执行此语句。",                      // CannotRun
    "不支持的语句",                                    // UnsupportedStatement
    "未知的异常",                                      // UnknownException
};
static_assert(std::size(kInternal) == static_cast<std::size_t>(InternalReason::UnknownException) + 1);

constexpr bool sortedByNumber() {
    for (std::size_t i = 1; i < std::size(kCatalogue); ++i)
        if (kCatalogue[i - 1].number >= kCatalogue[i].number) return false;
    return true;
}
static_assert(sortedByNumber(), "the catalogue is kept sorted by number, each number once");

const Entry* find(int number) {
    auto it = std::lower_bound(std::begin(kCatalogue), std::end(kCatalogue), number,
                               [](const Entry& e, int n) { return e.number < n; });
    return it != std::end(kCatalogue) && it->number == number ? it : nullptr;
}

std::string_view argument(const std::vector<std::string_view>& args, char digit) {
    std::size_t i = static_cast<std::size_t>(digit - '1');
    return i < args.size() ? args[i] : std::string_view();
}

bool isPlaceholder(std::string_view t, std::size_t i) {
    return i + 2 < t.size() && t[i] == '{' && t[i + 1] >= '1' && t[i + 1] <= '9' && t[i + 2] == '}';
}

bool isOptional(std::string_view t, std::size_t i) {
    return i + 4 < t.size() && t[i] == '{' && t[i + 1] == '?' && t[i + 2] >= '1' && t[i + 2] <= '9' && t[i + 3] == ':';
}

// Where the optional part that opens at i ends (at its closing brace).
std::size_t optionalEnd(std::string_view t, std::size_t i) {
    int depth = 0;
    for (std::size_t j = i; j < t.size(); ++j) {
        if (t[j] == '{') ++depth;
        else if (t[j] == '}' && --depth == 0) return j;
    }
    return t.size();
}

void substitute(std::string_view t, const std::vector<std::string_view>& args, std::string& out) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (isPlaceholder(t, i)) {
            out.append(argument(args, t[i + 1]));
            i += 2;
        } else if (isOptional(t, i)) {
            std::size_t end = optionalEnd(t, i);
            if (!argument(args, t[i + 2]).empty()) substitute(t.substr(i + 4, end - (i + 4)), args, out);
            i = end;
        } else {
            out += t[i];
        }
    }
}

std::string wordMessage(std::string_view tmpl, std::initializer_list<std::string_view> arguments) {
    std::string out;
    substitute(tmpl, std::vector<std::string_view>(arguments), out);
    return out;
}

}  // namespace

Message makeError(int number, std::initializer_list<std::string_view> arguments) {
    Message m;
    m.number = number;
    if (const Entry* e = find(number)) {
        m.severity = e->severity;
        m.state = e->state;
        m.text = wordMessage(e->text, arguments);
    } else {
        m.severity = 16;
        m.state = 1;
        m.text = "错误 " + std::to_string(number) + "。";
        for (auto a : arguments) {
            m.text += ' ';
            m.text.append(a);
        }
    }
    return m;
}

bool hasOwnWording(int number) {
    const Entry* e = find(number);
    return e && e->ours;
}

Message statementTerminated() { return makeError(3621); }

ErrorScope errorScope(int number) {
    switch (number) {
    case 241: case 244: case 245: case 248: case 206: case 402:
    case 217: case 1205: case 3609: case 8169: case 701: case 8623:
    case 137:  // an undeclared variable: the server refuses the batch when it compiles it
        return ErrorScope::Batch;
    default:
        return ErrorScope::Statement;
    }
}

Message internalError(std::string_view detail) { return makeError(50000, {detail}); }

Message internalError(InternalReason reason, std::initializer_list<std::string_view> arguments) {
    return internalError(wordMessage(kInternal[static_cast<std::size_t>(reason)], arguments));
}

}  // namespace quillmere::engine
