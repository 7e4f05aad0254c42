create table t (a int)
GO
create trigger tr on t after insert as rollback
GO
begin tran
insert into score select top 1 * from score where 1 = 0
insert t values (1)
GO
insert t values (2)
select @@trancount
