declare @v int set @v = 1 while @v < 3 begin set @v = @^ + check1 end select @v
