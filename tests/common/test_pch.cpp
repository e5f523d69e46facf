// The owner of a test area's precompiled header: nothing of its own.
