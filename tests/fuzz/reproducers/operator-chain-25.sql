select 1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1
GO
select top 1 gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark+gmark from score
