SELECT CONVERT(datetime, '1/1/2000' + REPLICATE(CAST('x' AS varchar(max)), 30000), 103)
