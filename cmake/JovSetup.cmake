# Builds setup executables around a payload.
