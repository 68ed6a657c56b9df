#pragma once
// Reads the exposed schema from pg_catalog into a catalogue snapshot.
#include <string>

#include "common/result.hpp"
#include "db/connection.hpp"
#include "rest/catalogue.hpp"

namespace nerith::rest {

common::result<catalogue, std::string> load_catalogue(db::connection& conn);

}  // namespace nerith::rest
