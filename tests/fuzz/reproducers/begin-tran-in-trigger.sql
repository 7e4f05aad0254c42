create table t (a int)
GO
create trigger tr on t instead of insert as begin tran
GO
insert t values (1)
GO
rollback
select @@trancount
