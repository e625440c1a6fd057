// The targets that hold the tests' precompiled headers (TestPch.h, TestQtPch.h).
