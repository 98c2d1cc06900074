# rq_add_bench(...) lines for this area
