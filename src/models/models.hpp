#pragma once

// The interface of the models module: records, roles, timestamps, JSON forms, flattening.

#include "models/config_entry.hpp"
#include "models/flatten.hpp"
#include "models/json_io.hpp"
#include "models/records.hpp"
#include "models/result.hpp"
#include "models/role.hpp"
#include "models/timestamp.hpp"
