create table t (a int)
GO
create trigger tr on t after insert as begin try commit end try begin catch end catch
GO
begin tran
insert t values (1)
GO
select @@trancount
