// Precompiled for every target: the standard library and the boost headers that most units use.
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/signals2.hpp>

#include "tarsel/com/ModuleTypeInfo.h"
