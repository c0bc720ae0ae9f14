# fuzz_core.cmake: how the core is built for the fuzz target, by the fuzzer's build and by the
# tests' replay of its corpus alike. Checkpoints every 64 bytes or more, in a table of eight,
# so that inputs of a few KiB have some, and thin them out; and the scans' invariants checked
# as they run.
set(fuzz_core_definitions FIRST_CHECKPOINT_SPACING=64 HOST_CHECKPOINTS=8 CHECK_INVARIANTS)
