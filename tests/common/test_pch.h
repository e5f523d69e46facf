// Headers that nearly every test file reads, parsed once per test area.
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#ifdef QT_WIDGETS_LIB
#include <QtWidgets/QtWidgets>
#endif
