select avg(gmark) from score
select avg(ccredit), sum(ccredit) from course
