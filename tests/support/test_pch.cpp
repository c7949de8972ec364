// Compiles nothing of its own: tm_test_pch only hosts the tests' precompiled header.
