# missing_tool.cmake: the test that stands in for tests whose tool was not found; it fails.
message(FATAL_ERROR "Not run: the Debian package ${package} was missing when the build was "
                    "configured. tests/run installs it and configures again.")
