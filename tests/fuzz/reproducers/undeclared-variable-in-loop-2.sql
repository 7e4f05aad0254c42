declare @i int = 0; while @i < 3 begin set @numerici = @i + 1; print @i end
