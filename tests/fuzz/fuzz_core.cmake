# fuzz_core.cmake: how the core is built for the fuzz target, by the fuzzer's build and by the
# tests' replay of its corpus alike: checkpoints every 64 bytes or more, in a table of eight,
# so that inputs of a few KiB have some, and thin them out. (The fuzzer checks the scans'
# invariants too, as the debug and sanitize presets do for the replay.)
set(fuzz_core_definitions FIRST_CHECKPOINT_SPACING=64 HOST_CHECKPOINTS=8)
