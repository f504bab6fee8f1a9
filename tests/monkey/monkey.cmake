# The random user: the editor in-process over the demo saves (ZRS_MONKEY_STEPS and
# ZRS_MONKEY_SEED choose the run).
zrs_test_binary(monkey_tests tests/monkey zrs_app)
if(TARGET monkey_tests)
  add_dependencies(monkey_tests make_demo_saves)
endif()
