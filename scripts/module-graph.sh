#!/usr/bin/env bash
# Writes docs/modules.dot: the module libraries and what each links, as CMake sees them (cmake --graphviz).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-graph
mkdir -p "$dir"
cat >"$dir/CMakeGraphVizOptions.cmake" <<'OPTIONS'
set(GRAPHVIZ_GRAPH_NAME "vortixa_modules")
set(GRAPHVIZ_EXTERNAL_LIBS FALSE)
set(GRAPHVIZ_EXECUTABLES FALSE)
set(GRAPHVIZ_INTERFACE_LIBS FALSE)
set(GRAPHVIZ_OBJECT_LIBS FALSE)
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
set(GRAPHVIZ_IGNORE_TARGETS "vortixa_test_support;vortixa_integration_harness;vortixa_pages;vortixa_warnings;vortixa_sanitizers")
OPTIONS
cmake -S . -B "$dir" -G Ninja -DVORTIXA_TESTS=OFF -DVORTIXA_BENCHMARKS=OFF --graphviz="$dir/modules.dot" >/dev/null
# CMake numbers its nodes in a run-dependent order; sorting the lines keeps the file stable between runs.
{ echo 'digraph "vortixa_modules" {'; grep -E '^\s+"node' "$dir/modules.dot" | sort; echo '}'; } >docs/modules.dot
echo "docs/modules.dot: $(grep -c -- '->' docs/modules.dot) links between $(grep -c 'label' docs/modules.dot) libraries"
