# rq_add_bench(...) lines for this area
rq_add_bench(bench_dialogues LIBS rq_mail rq_net SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DialoguesBench.cpp)
rq_add_bench(bench_dialogue_ratios LIBS rq_mail rq_net SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DialogueRatios.cpp)
