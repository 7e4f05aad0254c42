create table vt (v int)
GO
create trigger t_veto on vt after insert as if exists (select * from inserted where v < 0) begin rollback; raiserror('negative', 16, 1); select count(*) from inserted end
GO
insert vt values (1); insert vt values (-1); print 'after'
GO
select count(*), @@trancount from vt
